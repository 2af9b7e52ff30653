// The virtual mouse's own behaviour that the command tests do not reach: its buttons, events, plugging and opening.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <vector>

#include "device/backends/virtual_mouse.h"
#include "device/commands.h"
#include "device/device_ids.h"
#include "device/event_listener.h"
#include "device/transport.h"
#include "support/reset.h"

namespace qm4::device {
namespace {

using Report = std::array<std::uint8_t, 8>;

// Returns a connection to the first listed collection on the given usage page. It returns null
// when nothing matches, for instance after Unplug, when Enumerate lists nothing.
std::unique_ptr<HidConnection> OpenCollection(VirtualMouse& mouse, std::uint16_t usagePage) {
  for (const auto& entry : mouse.Enumerate(kVendorId, kProductId)) {
    if (entry.usagePage == usagePage) return mouse.Open(entry.path, nullptr);
  }
  return nullptr;
}

// Reads one input report without waiting; an empty optional when none is queued.
std::optional<Report> ReadNow(HidConnection& connection) {
  Report report{};
  std::size_t received = 0;
  // A timeout of 0 makes Read return at once. A failure and a zero-byte read both count as nothing
  // queued, so std::nullopt is how the tests assert that the queue is drained.
  if (connection.Read(report, 0, &received) != HidResult::ok || received == 0) return std::nullopt;
  return report;
}

bool Readable(int fd) {
  // A zero timeout makes poll return immediately. A result of 1 means the one descriptor has data,
  // so pending notices make it readable. POSIX poll ignores a negative fd, so -1 yields false.
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(VirtualMouseTest, ListsItsCollectionsWithUdevStylePaths) {
  VirtualMouse mouse;
  // Passing 0 for both IDs lists every collection here, while a nonzero product that does not
  // match lists none.
  const auto entries = mouse.Enumerate(0, 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].usagePage, kEventUsagePage);
  EXPECT_EQ(entries[2].usagePage, kConfigUsagePage);
  // The prefix "0003:VVVV:PPPP." is 5 + 4 + 1 + 4 + 1 = 15 characters, plus the terminator, which
  // fills the 16 bytes exactly.
  char id[16];
  std::snprintf(id, sizeof id, "0003:%04X:%04X.", kVendorId, kProductId);
  for (const auto& entry : entries) {
    EXPECT_NE(entry.path.find(id), std::string::npos) << entry.path;
    EXPECT_TRUE(std::regex_search(entry.path, std::regex("\\.[0-9A-F]{4}/hidraw/hidraw[0-9]+$"))) << entry.path;
  }
  EXPECT_TRUE(mouse.Enumerate(kVendorId, static_cast<std::uint16_t>(kProductId + 1)).empty());
}

TEST(VirtualMouseTest, OwnButtonsChangeTheBlockAndSendEventsToEveryOpenEventConnection) {
  VirtualMouse mouse;
  ConfigBlock block = VirtualMouse::FactoryBlock();
  block[13] = 1;  // active level
  block[14] = 3;  // level count
  mouse.SetStoredBlock(block);
  auto first = OpenCollection(mouse, kEventUsagePage);
  auto second = OpenCollection(mouse, kEventUsagePage);

  // Starting at level 1 with three levels, each press advances the level and wraps past the last
  // one.
  mouse.PressCpiButton();
  mouse.PressCpiButton();
  // The divisor lands in byte 5 of the stored block, as checked below.
  mouse.SetPollingDivisor(16);

  EXPECT_EQ(mouse.StoredBlock()[13], 0);  // 1 -> 2 -> wraps within three levels
  EXPECT_EQ(mouse.StoredBlock()[5], 16);
  // Each open event connection has its own queue holding every event. The second byte is 2 for the
  // level reports and 6 for the divisor report, and the third byte carries the new value.
  for (HidConnection* connection : {first.get(), second.get()}) {
    EXPECT_EQ(ReadNow(*connection), (Report{3, 2, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadNow(*connection), (Report{3, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadNow(*connection), (Report{3, 6, 16, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadNow(*connection), std::nullopt);
  }
  // The frame log records each input report once, so it holds three frames even though two
  // connections each read three reports.
  const auto frames = mouse.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[2].kind, VirtualMouse::Frame::Kind::inputReport);
  EXPECT_EQ(frames[2].bytes, (std::vector<std::uint8_t>{3, 6, 16, 0, 0, 0, 0, 0}));
}

// One request on the configuration collection and the reply a read of the given report then gets.
struct ExchangeCase {
  const char* name;
  std::vector<std::uint8_t> request;  // zero-padded to requestSize
  // The request is zero-padded to this length. The cases use 64 for 0xA1 requests and 1041 for the
  // 0xA0 block report, and a mismatch is refused.
  std::size_t requestSize;
  // This is written into the read buffer's first byte to say which feature report to fetch.
  std::uint8_t replyId;
  std::size_t replySize;
  // This is the expected second reply byte: 1 where the request was accepted and 2 where it was
  // refused.
  std::uint8_t status;
  bool stored;  // the request's block replaced the stored one
};

TEST(VirtualMouseTest, AnswersEachRequestWithTheProtocolsReplyFrame) {
  // In the write cases byte 16 is set to 0x5A because the block starts at offset 16 of the 0xA0
  // report. The same bytes sent in a 64-byte request are refused with status 2 and change nothing.
  const ExchangeCase cases[] = {
      {"device information", {0xA1, 0x02}, 64, 0xA1, 64, 1, false},
      {"block read", {0xA1, 0x12}, 64, 0xA0, 1041, 1, false},
      {"factory reset", {0xA1, 0x13}, 64, 0xA1, 64, 1, false},
      {"block write", {0xA0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A}, 1041, 0xA1, 64, 1, true},
      {"unknown command", {0xA1, 0x07}, 64, 0xA1, 64, 2, false},
      {"block write of the wrong size",
       {0xA0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A},
       64,
       0xA1,
       64,
       2,
       false},
      {"block report with another command", {0xA0, 0x12}, 1041, 0xA1, 64, 2, false},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh mouse per case keeps one case's block write from changing the next case's stored
    // block.
    VirtualMouse mouse;
    mouse.SetStoredBlock(VirtualMouse::FactoryBlock());
    auto config = OpenCollection(mouse, kConfigUsagePage);
    ASSERT_NE(config, nullptr);
    std::vector<std::uint8_t> request = c.request;
    request.resize(c.requestSize, 0);
    ASSERT_EQ(config->SendFeature(request), HidResult::ok);

    // Read with a buffer larger than any report: the count tells the report's own size.
    std::vector<std::uint8_t> reply(2048, 0);
    reply[0] = c.replyId;
    std::size_t received = 0;
    ASSERT_EQ(config->GetFeature(reply, &received), HidResult::ok);
    EXPECT_EQ(received, c.replySize);
    EXPECT_EQ(reply[0], c.replyId);
    EXPECT_EQ(reply[1], c.status);
    // Only an accepted block write changes byte 0, so every other case must still match the
    // factory block.
    EXPECT_EQ(mouse.StoredBlock()[0], c.stored ? 0x5A : VirtualMouse::FactoryBlock()[0]);
    if (c.replyId == 0xA0) {
      const ConfigBlock stored = mouse.StoredBlock();
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), reply.begin() + 16));
    }
  }
}

TEST(VirtualMouseTest, BusyRepliesKeepTheReportAndCountDownPerRead) {
  VirtualMouse mouse;
  auto config = OpenCollection(mouse, kConfigUsagePage);
  ASSERT_NE(config, nullptr);
  // The next two reads return status 3 while keeping the block report's ID and full 1041-byte
  // size. Each GetFeature counts down one, so the third read gets status 1.
  mouse.SetBusyPolls(2);
  std::vector<std::uint8_t> request(64, 0);
  request[0] = 0xA1;
  request[1] = 0x12;
  ASSERT_EQ(config->SendFeature(request), HidResult::ok);

  for (std::uint8_t expected : {3, 3, 1}) {
    std::vector<std::uint8_t> reply(1041, 0);
    reply[0] = 0xA0;
    std::size_t received = 0;
    ASSERT_EQ(config->GetFeature(reply, &received), HidResult::ok);
    EXPECT_EQ(received, 1041u);
    EXPECT_EQ(reply[0], 0xA0);
    EXPECT_EQ(reply[1], expected);
  }
}

TEST(VirtualMouseTest, UnplugKillsConnectionsAndSendsNoticesForEachNode) {
  VirtualMouse mouse;
  HotplugSource& hotplug = mouse.hotplug();
  // The descriptor stays -1 until Start.
  EXPECT_EQ(hotplug.fd(), -1);
  ASSERT_TRUE(hotplug.Start());
  const auto before = mouse.Enumerate(0, 0);
  auto events = OpenCollection(mouse, kEventUsagePage);
  auto config = OpenCollection(mouse, kConfigUsagePage);
  // Opening connections posts no notice, so only plugging events make the descriptor readable.
  EXPECT_FALSE(Readable(hotplug.fd()));

  mouse.Unplug();
  EXPECT_FALSE(mouse.Plugged());
  EXPECT_TRUE(mouse.Enumerate(0, 0).empty());
  EXPECT_EQ(mouse.Open(before[2].path, nullptr), nullptr);
  ASSERT_TRUE(Readable(hotplug.fd()));
  auto notices = hotplug.TakeNotices();
  // Unplug posts one removal notice per node that was listed, in enumeration order, with the same
  // paths.
  ASSERT_EQ(notices.size(), before.size());
  for (std::size_t i = 0; i < notices.size(); ++i) {
    EXPECT_EQ(notices[i].kind, DeviceNotice::Kind::removal);
    EXPECT_EQ(notices[i].path, before[i].path);
  }
  // TakeNotices drains the descriptor, so it is not readable again until the next notice.
  EXPECT_FALSE(Readable(hotplug.fd()));

  mouse.Plug();
  // Arrival notices are compared with a fresh enumeration because the paths after plugging back in
  // may differ from the earlier ones.
  notices = hotplug.TakeNotices();
  const auto after = mouse.Enumerate(0, 0);
  ASSERT_EQ(notices.size(), after.size());
  for (std::size_t i = 0; i < notices.size(); ++i) {
    EXPECT_EQ(notices[i].kind, DeviceNotice::Kind::arrival);
    EXPECT_EQ(notices[i].path, after[i].path);
  }

  // Connections of the earlier plug-in stay dead; new ones work.
  std::uint8_t request[64] = {0xA1, 0x02};
  std::size_t received = 0;
  Report report{};
  // Old connections report failed rather than reattaching to the new plug-in.
  EXPECT_EQ(config->SendFeature(request), HidResult::failed);
  EXPECT_EQ(config->GetFeature(request, &received), HidResult::failed);
  EXPECT_EQ(events->Read(report, 0, &received), HidResult::failed);
  auto fresh = OpenCollection(mouse, kConfigUsagePage);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->SendFeature(request), HidResult::ok);
}

TEST(VirtualMouseTest, OpenErrorIsReportedToTheSearch) {
  // This clears any backend or connection that earlier tests left in the program state, so the
  // connection count starts from this test alone.
  testing::ResetProgramState();
  VirtualMouse mouse;
  SetHidBackend(&mouse);
  mouse.SetOpenError(OpenError::accessDenied);
  bool accessDenied = false;
  // A denied open makes OpenConfigInterface return 0 and set the flag.
  EXPECT_EQ(OpenConfigInterface(kProductId, &accessDenied), 0);
  EXPECT_TRUE(accessDenied);

  mouse.SetOpenError(OpenError::none);
  // The flag is rewritten on each call, so a later success clears it.
  EXPECT_EQ(OpenConfigInterface(kProductId, &accessDenied), 1);
  EXPECT_FALSE(accessDenied);
  EXPECT_EQ(mouse.OpenConnectionCount(), 1);
  // The program state holds the one open connection, and resetting it closes that connection.
  testing::ResetProgramState();
  EXPECT_EQ(mouse.OpenConnectionCount(), 0);
}

TEST(VirtualMouseTest, TransientFailuresAreRecordedAndRetriedThrough) {
  testing::ResetProgramState();
  VirtualMouse mouse;
  SetHidBackend(&mouse);
  // Sleep does nothing, so the retries run without waiting.
  class NoSleep final : public Sleeper {
    void Sleep(int) override {}
  } noSleep;
  SetSleeper(&noSleep);
  ASSERT_EQ(OpenConfigInterface(kProductId), 1);
  // The next two backend calls fail as transient. ReadDeviceInfo still finishes because it retries
  // the send until one is delivered.
  mouse.FailNextCalls(2, HidResult::transient);

  DeviceInfo info;
  EXPECT_EQ(ReadDeviceInfo(info), kDone);
  const auto frames = mouse.Frames();
  ASSERT_EQ(frames.size(), 4u);  // failed send, failed retry, delivered retry, reply
  EXPECT_EQ(frames[0].result, HidResult::transient);
  EXPECT_EQ(frames[1].result, HidResult::transient);
  EXPECT_EQ(frames[2].result, HidResult::ok);
  // The reply is read only after a send has succeeded, so it is the last frame.
  EXPECT_EQ(frames[3].kind, VirtualMouse::Frame::Kind::getFeature);
  testing::ResetProgramState();
}

}  // namespace
}  // namespace qm4::device
