// qm4ctl's commands run in process against a virtual mouse with faults switched on: access denied, refused and
// corrupted writes, and watch following the mouse's own buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cli/qm4ctl.h"
#include "device/backends/virtual_mouse.h"
#include "device/commands.h"
#include "support/reset.h"

namespace qm4::cli {
namespace {

using device::HidResult;
using device::VirtualMouse;

// Text that one thread writes and another reads.
class LockedBuffer final : public std::streambuf {
 public:
  // Copies the text under the lock, so the test thread never reads the string while the command's
  // thread is appending to it.
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  // No put area is ever set, so every character the stream writes arrives here or in xsputn.
  // Single characters are handed on to xsputn, so both paths append under the same lock. An eof
  // argument appends nothing.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) xsputn(reinterpret_cast<const char*>(&c), 1);
    return c;
  }
  // Appends the whole run at once and reports all n characters as written, so the stream never
  // sees a short write.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lock(mutex_);
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  // mutable so that text(), which is const, can still take the lock.
  mutable std::mutex mutex_;
  std::string text_;
};

// Hands out the virtual mouse's connections, changing one byte of every block the mouse sends after the first.
class CorruptingBackend final : public device::HidBackend {
 public:
  // The mouse is held by reference, so it must outlive the backend and every connection the
  // backend opens.
  explicit CorruptingBackend(VirtualMouse& mouse) : mouse_(mouse) {}
  std::vector<device::HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    return mouse_.Enumerate(vendorId, productId);
  }
  // Opens through the virtual mouse and wraps the result. A failed open passes the mouse's error
  // through and returns nullptr.
  std::unique_ptr<device::HidConnection> Open(const std::string& path, device::OpenError* error) override {
    auto inner = mouse_.Open(path, error);
    if (!inner) return nullptr;
    // Every connection gets a reference to the backend's one counter, so "after the first" counts
    // block reads across all connections, not per connection.
    return std::make_unique<Connection>(std::move(inner), blockReads_);
  }

 private:
  class Connection final : public device::HidConnection {
   public:
    Connection(std::unique_ptr<device::HidConnection> inner, int& blockReads)
        : inner_(std::move(inner)), blockReads_(blockReads) {}
    device::HidResult SendFeature(std::span<const std::uint8_t> report) override { return inner_->SendFeature(report); }
    device::HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
      const device::HidResult result = inner_->GetFeature(report, received);
      constexpr std::size_t kPollingByte = device::kBlockOffsetInReport + 5;
      // Only successful reads of a block report are counted and altered. The first passes clean,
      // so the command sees the true settings before it writes. Each later read, such as the
      // read-back after a write, has bit 0x40 of that byte flipped.
      if (result == HidResult::ok && report[0] == device::kBlockReportId && ++blockReads_ > 1)
        report[kPollingByte] ^= 0x40;
      return result;
    }
    device::HidResult Read(std::span<std::uint8_t> report, int timeoutMs, std::size_t* received) override {
      return inner_->Read(report, timeoutMs, received);
    }
    void CancelRead() override { inner_->CancelRead(); }

   private:
    std::unique_ptr<device::HidConnection> inner_;
    // A reference into the backend, so the backend must outlive its connections.
    int& blockReads_;
  };

  VirtualMouse& mouse_;
  int blockReads_ = 0;
};

// Counts the write-block feature reports the mouse received, retries included. The size check
// keeps bytes[1] from being read on a one-byte frame.
int BlockWrites(const VirtualMouse& mouse) {
  int writes = 0;
  for (const VirtualMouse::Frame& frame : mouse.Frames()) {
    if (frame.kind == VirtualMouse::Frame::Kind::setFeature && frame.bytes.size() > 1 &&
        frame.bytes[0] == device::kBlockReportId && frame.bytes[1] == device::kCmdWriteBlock) {
      ++writes;
    }
  }
  return writes;
}

// A virtual mouse handed to qm4ctl as the real one.
class Qm4ctlDeviceTest : public ::testing::Test {
 protected:
  // Resetting both before and after keeps state that one RunQm4ctl call leaves in the process from
  // reaching this test or the next one.
  void SetUp() override { testing::ResetProgramState(); }
  void TearDown() override { testing::ResetProgramState(); }

  // args is taken by value so the program name can be put in front. argv points into args and
  // stays valid until RunQm4ctl returns. The empty istringstream gives the command an input
  // already at end of file. Without a backend, the fixture's mouse_ is used.
  int Run(std::vector<std::string> args, device::HidBackend* backend = nullptr) {
    args.insert(args.begin(), "qm4ctl");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
      argv.push_back(arg.c_str());
    std::istringstream in;
    return RunQm4ctl(static_cast<int>(argv.size()), argv.data(), {in, out_, err_, backend ? backend : &mouse_});
  }

  // Each buffer is declared before its stream, so it is built before the stream that points to it
  // and destroyed after it.
  VirtualMouse mouse_;
  LockedBuffer outBuffer_;
  LockedBuffer errBuffer_;
  std::ostream out_{&outBuffer_};
  std::ostream err_{&errBuffer_};
};

TEST_F(Qm4ctlDeviceTest, FaultsOfTheMouseGiveTheirExitCodes) {
  struct Case {
    const char* name;
    std::function<void(VirtualMouse&)> fault;
    std::vector<std::string> args;
    int code;
    std::string says;
    int blockWrites;
  } cases[] = {
      {"access denied names the udev rule",
       [](VirtualMouse& m) { m.SetOpenError(device::OpenError::accessDenied); },
       {"show"},
       2,
       "install the udev rule 60-qm4-config.rules",
       0},
      {"unplugged", [](VirtualMouse& m) { m.Unplug(); }, {"set", "polling_rate_hz=500"}, 2, "no QM4 mouse found", 0},
      {"a write never confirmed is tried three times and said so",
       [](VirtualMouse& m) { m.SetRefuseWrite(true); },
       {"set", "polling_rate_hz=500"},
       3,
       "the mouse did not confirm the new settings (3 attempts): it may hold them or the old ones",
       3},
      {"no device information",
       [](VirtualMouse& m) { m.FailNextCalls(100, HidResult::failed); },
       {"info"},
       3,
       "did not answer the request for its firmware version",
       0},
      {"no block",
       [](VirtualMouse& m) { m.FailNextCalls(100, HidResult::failed); },
       {"show"},
       3,
       "did not send its settings",
       0},
      {"no reset confirmation",
       [](VirtualMouse& m) { m.SetStuckBusy(true); },
       {"reset"},
       3,
       "did not confirm the factory reset",
       0},
      {"a busy mouse is waited for",
       [](VirtualMouse& m) { m.SetBusyPolls(2); },
       {"set", "polling_rate_hz=500"},
       0,
       "written and read back",
       1},
  };
  // Each case builds its own mouse, buffers and streams and resets program state, so the faults
  // and frame counts of one case never reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ResetProgramState();
    VirtualMouse mouse;
    // Taken before the fault is applied, to check afterwards that a failed command left the stored
    // settings alone.
    const ConfigBlock before = mouse.StoredBlock();
    // Faults that hit the open itself apply from the start; the others once the mouse is open.
    c.fault(mouse);
    LockedBuffer out, err;
    std::ostream outStream(&out), errStream(&err);
    std::vector<const char*> argv = {"qm4ctl"};
    for (const std::string& arg : c.args)
      argv.push_back(arg.c_str());
    std::istringstream in;
    // In these cases, 2 goes with a mouse that cannot be opened or found, and 3 with one that was
    // opened but did not answer or confirm. The refused write's three block writes are the three
    // attempts its message names.
    EXPECT_EQ(RunQm4ctl(static_cast<int>(argv.size()), argv.data(), {in, outStream, errStream, &mouse}), c.code)
        << err.text();
    // The message may appear on either stream, so both are searched together.
    EXPECT_NE((out.text() + err.text()).find(c.says), std::string::npos) << out.text() << err.text();
    EXPECT_EQ(BlockWrites(mouse), c.blockWrites);
    // A failed command changes nothing, except a reset the mouse carried out without confirming it.
    if (c.code != 0 && c.args.front() != "reset") {
      EXPECT_EQ(mouse.StoredBlock(), before);
    }
  }
}

TEST_F(Qm4ctlDeviceTest, OnlyASettingsMatchAfterTheWriteCountsAsSuccess) {
  CorruptingBackend corrupting(mouse_);
  // The read-back has bit 0x40 flipped. 0x50 XOR 0x40 is 0x10, the byte written, which fits byte 5
  // holding 8000 divided by the rate (8 for 1000 Hz, 32 for 250 Hz). The mismatch gives exit code
  // 3.
  EXPECT_EQ(Run({"set", "polling_rate_hz=500"}, &corrupting), 3);
  EXPECT_NE(errBuffer_.text().find("the mouse holds other settings than were written:\n  polling_rate_hz: wrote "
                                   "500, holds 0x50"),
            std::string::npos)
      << errBuffer_.text();
  // Only one write is made: a read-back mismatch is reported, not retried.
  EXPECT_EQ(BlockWrites(mouse_), 1);
}

TEST_F(Qm4ctlDeviceTest, SetWritesTheWholeBlockOnce) {
  // Three keys in one set still make a single block write.
  ASSERT_EQ(Run({"set", "polling_rate_hz=1000", "cpi_levels.1.x=500", "angle_snapping=true"}), 0) << errBuffer_.text();
  EXPECT_EQ(BlockWrites(mouse_), 1);
  const ConfigBlock stored = mouse_.StoredBlock();
  // 8 is the byte for 1000 Hz, as in qm4ctl_test.cpp.
  EXPECT_EQ(stored[5], 8);
  EXPECT_EQ(stored[10], 1);
  EXPECT_EQ(stored[35], 1);  // the level's axes now differ
  // x is stored low byte first. 500 is 0x01F4, so byte 36 holds 0xF4 and byte 37 holds 0x01.
  EXPECT_EQ(stored[36] | (stored[37] << 8), 500);
}

// Waits until the text holds part, for up to five seconds.
bool WaitForText(const LockedBuffer& buffer, const std::string& part) {
  // Polls every 5 ms and gives up after five seconds. It then returns false, so the caller's
  // ASSERT fails instead of waiting forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (buffer.text().find(part) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(Qm4ctlDeviceTest, WatchPrintsTheMouseOwnChangesUntilStopped) {
  struct Case {
    std::vector<std::string> args;
    std::string levelLine;
    std::string pollingLine;
  } cases[] = {
      {{"watch"}, "active_cpi_level  4\n", "polling_rate_hz  250\n"},
      {{"watch", "--json"}, "{\"active_cpi_level\":4}\n", "{\"polling_rate_hz\":250}\n"},
  };
  for (const Case& c : cases) {
    testing::ResetProgramState();
    VirtualMouse mouse;  // holds level 3 of 4
    LockedBuffer out, err;
    std::ostream outStream(&out), errStream(&err);
    // Written by the watch thread and read only after join, which orders the write before the
    // read.
    int code = -1;
    std::thread watch([&] {
      std::vector<const char*> argv = {"qm4ctl"};
      for (const std::string& arg : c.args)
        argv.push_back(arg.c_str());
      std::istringstream in;
      code = RunQm4ctl(static_cast<int>(argv.size()), argv.data(), {in, outStream, errStream, &mouse});
    });
    // The mouse is changed only after watch says it is watching, so the change arrives as an event
    // and is not part of the state watch starts from.
    ASSERT_TRUE(WaitForText(err, "watching")) << err.text();
    // Level 3 of 4 plus one press gives the level 4 in levelLine.
    mouse.PressCpiButton();
    ASSERT_TRUE(WaitForText(out, c.levelLine)) << out.text();
    // A divisor of 32 gives the 250 Hz in pollingLine.
    mouse.SetPollingDivisor(32);
    ASSERT_TRUE(WaitForText(out, c.pollingLine)) << out.text();
    // watch runs until asked to stop. join then waits for RunQm4ctl to return.
    RequestWatchStop();
    watch.join();
    EXPECT_EQ(code, 0) << err.text();
    // Standard output must hold exactly the two changes, so watch prints nothing for the state it
    // starts from.
    EXPECT_EQ(out.text(), c.levelLine + c.pollingLine);
  }
}

TEST_F(Qm4ctlDeviceTest, WatchEndsWithTwoWhenTheMouseIsUnplugged) {
  int code = -1;
  std::thread watch([&] { code = Run({"watch"}); });
  ASSERT_TRUE(WaitForText(errBuffer_, "watching")) << errBuffer_.text();
  // Unplugging ends watch by itself with code 2. No stop request is made, and join waits for that
  // end.
  mouse_.Unplug();
  watch.join();
  EXPECT_EQ(code, 2);
  EXPECT_NE(errBuffer_.text().find("the mouse was unplugged"), std::string::npos) << errBuffer_.text();
}

}  // namespace
}  // namespace qm4::cli
