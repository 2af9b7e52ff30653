// The four device commands against the virtual mouse: frames byte for byte, fixed waits and every result code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/backends/virtual_mouse.h"
#include "device/commands.h"
#include "device/device_ids.h"
#include "device/transport.h"
#include "support/recording_sleeper.h"
#include "support/reset.h"

namespace qm4::device {
namespace {

using Frame = VirtualMouse::Frame;

// Records each wait and, on the first one, runs an action: the mouse can be pulled out in the middle of an exchange.
class ActingSleeper final : public Sleeper {
 public:
  std::function<void()> onFirstSleep;
  std::vector<int> sleeps;
  void Sleep(int ms) override {
    sleeps.push_back(ms);
    // std::exchange clears the action before calling it, so it runs on the first wait only, even
    // if it leads to further sleeps.
    if (onFirstSleep) std::exchange(onFirstSleep, nullptr)();
  }
};

// A virtual mouse with its configuration collection open.
class CommandsTest : public ::testing::Test {
 protected:
  // Runs once per TEST_F and again for each case of the failure table, so it resets all program
  // state and replaces the mouse each time. Backend and sleeper are installed before the
  // collection is opened, and the opening frames are cleared so tests see only their own command's
  // frames.
  void SetUp() override {
    testing::ResetProgramState();
    mouse_ = std::make_unique<VirtualMouse>();
    SetHidBackend(mouse_.get());
    SetSleeper(&sleeper_);
    ASSERT_EQ(OpenConfigInterface(kProductId), 1);
    mouse_->ClearFrames();
  }
  void TearDown() override { testing::ResetProgramState(); }

  // A zero-filled short report with its first two bytes set: ShortFrame(0xA1, 0x02) is the
  // expected device-info request.
  std::vector<std::uint8_t> ShortFrame(std::uint8_t first, std::uint8_t second) {
    std::vector<std::uint8_t> frame(kShortReportSize, 0);
    frame[0] = first;
    frame[1] = second;
    return frame;
  }

  std::unique_ptr<VirtualMouse> mouse_;
  ActingSleeper sleeper_;
};

MouseConfig DefaultConfig() {
  MouseConfig config;
  LoadDefaultConfig(config);
  return config;
}

// Firmware 0x0210 shows up as raw[1] == 0x10 and raw[2] == 0x02, low byte first, because raw is
// the reply from byte 16 on, i.e. reply bytes 17 and 18.
TEST_F(CommandsTest, ReadDeviceInfoCopiesReplyBytes16To29) {
  mouse_->SetFirmwareVersion(0x0210);
  DeviceInfo info;

  ASSERT_EQ(ReadDeviceInfo(info), kDone);
  const auto frames = mouse_->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].kind, Frame::Kind::setFeature);
  EXPECT_EQ(frames[0].bytes, ShortFrame(0xA1, 0x02));
  EXPECT_EQ(frames[1].kind, Frame::Kind::getFeature);
  ASSERT_EQ(frames[1].bytes.size(), kShortReportSize);
  EXPECT_EQ(sleeper_.sleeps, std::vector<int>{50});
  EXPECT_TRUE(std::equal(info.raw.begin(), info.raw.end(), frames[1].bytes.begin() + 16));
  EXPECT_EQ(info.raw[1], 0x10);
  EXPECT_EQ(info.raw[2], 0x02);
  EXPECT_EQ(info.firmwareVersion(), 0x0210);
}

// Reading fills g_receivedBlock and decodes it into g_config, but must leave g_appliedConfig as it
// was.
TEST_F(CommandsTest, ReadConfigBlockStoresAndDecodesTheMouseBlock) {
  const MouseConfig appliedBefore = g_appliedConfig;

  ASSERT_EQ(ReadConfigBlock(), kDone);
  const auto frames = mouse_->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].bytes, ShortFrame(0xA1, 0x12));
  ASSERT_EQ(frames[1].bytes.size(), kBlockReportSize);
  EXPECT_EQ(frames[1].bytes[0], 0xA0);
  EXPECT_EQ(sleeper_.sleeps, std::vector<int>{80});
  EXPECT_EQ(g_receivedBlock, mouse_->StoredBlock());
  MouseConfig expected;
  DecodeConfigFrom(mouse_->StoredBlock(), expected);
  EXPECT_EQ(g_config, expected);
  EXPECT_EQ(g_appliedConfig, appliedBefore);
}

// The write frame is 0xA0 0x11, zeros, then the encoded block from byte 16. The only wait is the
// caller's 350 ms before the one status read.
TEST_F(CommandsTest, WriteConfigBlockSendsTheEncodedBlockAndReadsOneStatus) {
  const MouseConfig config = DefaultConfig();
  ConfigBlock encoded{};
  EncodeConfig(config, encoded);

  ASSERT_EQ(WriteConfigBlock(config, 350), kDone);
  const auto frames = mouse_->Frames();
  ASSERT_EQ(frames.size(), 2u);
  std::vector<std::uint8_t> expected(kBlockReportSize, 0);
  expected[0] = 0xA0;
  expected[1] = 0x11;
  std::copy(encoded.begin(), encoded.end(), expected.begin() + 16);
  EXPECT_EQ(frames[0].bytes, expected);
  EXPECT_EQ(frames[1].kind, Frame::Kind::getFeature);
  EXPECT_EQ(frames[1].bytes[0], 0xA1);
  EXPECT_EQ(sleeper_.sleeps, std::vector<int>{350});
  EXPECT_EQ(mouse_->StoredBlock(), encoded);
}

TEST_F(CommandsTest, FactoryResetWaits1100AndRestoresTheFactoryBlock) {
  ASSERT_EQ(FactoryReset(), kDone);
  const auto frames = mouse_->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].bytes, ShortFrame(0xA1, 0x13));
  EXPECT_EQ(sleeper_.sleeps, std::vector<int>{1100});
  EXPECT_EQ(mouse_->StoredBlock(), VirtualMouse::FactoryBlock());
}

// With two busy polls the read waits follow the BusyRead pattern cut short: 80, then 100, 0, 100.
// A write reads its status once, so one busy poll makes it return kStatusBusy with no polling. The
// next write succeeds because the busy spell is used up.
TEST_F(CommandsTest, ShortBusySpellIsPolledThroughButAWriteStatusIsReadOnce) {
  mouse_->SetBusyPolls(2);
  EXPECT_EQ(ReadConfigBlock(), kDone);
  EXPECT_EQ(sleeper_.sleeps, (std::vector<int>{80, 100, 0, 100}));

  sleeper_.sleeps.clear();
  mouse_->SetBusyPolls(1);
  EXPECT_EQ(WriteConfigBlock(g_config, 300), kStatusBusy);
  EXPECT_EQ(sleeper_.sleeps, std::vector<int>{300});
  EXPECT_EQ(WriteConfigBlock(g_config, 350), kDone);
}

enum class Op { info, read, write, reset };

struct FailureCase {
  const char* name;
  std::function<void(VirtualMouse&, ActingSleeper&)> arrange;
  Op op;
  int result;
  std::vector<int> sleeps;
  bool mouseTookRequest = false;  // the request reached the mouse, so its block changed
};

// Each arrange function prepares one failure on the fresh mouse or sleeper before the command
// runs.
void Unplug(VirtualMouse& mouse, ActingSleeper&) {
  mouse.Unplug();
}
// The mouse vanishes at the command's first wait, after its request went out. That is why write
// and reset count as having reached the mouse.
void UnplugDuringWait(VirtualMouse& mouse, ActingSleeper& sleeper) {
  sleeper.onFirstSleep = [&mouse] { mouse.Unplug(); };
}
void NotDelivered(VirtualMouse& mouse, ActingSleeper&) {
  // Four transient failures in a row: the three extra 50 ms waits in the expected sleeps come
  // before the command's own wait.
  mouse.FailNextCalls(4, HidResult::transient);
}
void Rejected(VirtualMouse& mouse, ActingSleeper&) {
  mouse.FailNextCalls(1, HidResult::failed);
}
void StuckBusy(VirtualMouse& mouse, ActingSleeper&) {
  mouse.SetStuckBusy(true);
}
void RefuseWrite(VirtualMouse& mouse, ActingSleeper&) {
  mouse.SetRefuseWrite(true);
}
void NoHandle(VirtualMouse&, ActingSleeper&) {
  g_deviceHandle.reset();
}

// The waits of a read that stays busy: the initial wait, then a 100 and a counter wait for each
// counter from 0 to 900. BusyRead(50) gives {50, 100, 0, 100, 100, …, 100, 900}, 21 entries.
std::vector<int> BusyRead(int wait) {
  std::vector<int> sleeps = {wait};
  for (int counter = 0; counter < 1000; counter += 100)
    sleeps.insert(sleeps.end(), {100, counter});
  return sleeps;
}

// Each row gives a failure, a command, the result code expected, the exact waits, and whether the
// mouse's stored block may change.
TEST_F(CommandsTest, EveryFailureYieldsItsResultCode) {
  const FailureCase cases[] = {
      {"not delivered after retries", NotDelivered, Op::info, kNotDelivered, {50, 50, 50, 50}},
      {"not delivered after retries", NotDelivered, Op::read, kNotDelivered, {50, 50, 50, 80}},
      {"not delivered after retries", NotDelivered, Op::write, kNotDelivered, {50, 50, 50, 300}},
      {"not delivered after retries", NotDelivered, Op::reset, kNoReply, {50, 50, 50}},
      {"send rejected", Rejected, Op::info, kNotDelivered, {50}},
      {"send rejected", Rejected, Op::reset, kNoReply, {}},
      {"no handle", NoHandle, Op::info, kNotDelivered, {50}},
      {"no handle", NoHandle, Op::read, kNotDelivered, {80}},
      {"no handle", NoHandle, Op::write, kNotDelivered, {300}},
      {"no handle", NoHandle, Op::reset, kNoReply, {}},
      {"unplugged", Unplug, Op::write, kNotDelivered, {300}},
      {"busy throughout", StuckBusy, Op::info, kNoReply, BusyRead(50)},
      {"busy throughout", StuckBusy, Op::read, kNotDelivered, BusyRead(80)},
      {"busy throughout", StuckBusy, Op::write, kStatusBusy, {300}, true},
      {"busy throughout", StuckBusy, Op::reset, kNoReply, BusyRead(1100), true},
      {"write refused", RefuseWrite, Op::write, 2, {300}},
      {"unplugged during the wait", UnplugDuringWait, Op::info, kNoReply, {50}},
      {"unplugged during the wait", UnplugDuringWait, Op::read, kNotDelivered, {80}},
      {"unplugged during the wait", UnplugDuringWait, Op::write, kWriteNoReply, {300}, true},
      {"unplugged during the wait", UnplugDuringWait, Op::reset, kNoReply, {1100}, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / op " + std::to_string(static_cast<int>(c.op)));
    // SetUp is called by hand so every case starts from a new mouse and cleared globals. TearDown
    // at the end of the loop matches it.
    SetUp();
    const ConfigBlock storedBefore = mouse_->StoredBlock();
    // Sentinel values (0xCC, 0x77, 0xDD) that a failed command must leave in place, showing it
    // wrote nothing back.
    g_receivedBlock.fill(0xCC);
    g_config.pollingDivisor = 0x77;
    const MouseConfig configBefore = g_config;
    DeviceInfo info;
    info.raw.fill(0xDD);
    c.arrange(*mouse_, sleeper_);

    int result = -1;
    switch (c.op) {
      case Op::info:
        result = ReadDeviceInfo(info);
        break;
      case Op::read:
        result = ReadConfigBlock();
        break;
      case Op::write:
        // Writes always use a 300 ms wait, which is why every write row expects 300 as its last
        // sleep.
        result = WriteConfigBlock(DefaultConfig(), 300);
        break;
      case Op::reset:
        result = FactoryReset();
        break;
    }

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(sleeper_.sleeps, c.sleeps);
    // A failed command leaves the caller's data alone, and the mouse's block unless the request reached it.
    EXPECT_EQ(info.raw[0], 0xDD);
    EXPECT_EQ(g_receivedBlock[0], 0xCC);
    EXPECT_EQ(g_config, configBefore);
    // The stored block changes exactly when the row says the request reached the mouse: a
    // busy-throughout write or reset, or an unplug during the wait.
    EXPECT_EQ(mouse_->StoredBlock() != storedBefore, c.mouseTookRequest);
    // Sleeps are cleared by hand because the sleeper is a member that SetUp does not recreate.
    sleeper_.sleeps.clear();
    TearDown();
  }
}

}  // namespace
}  // namespace qm4::device
