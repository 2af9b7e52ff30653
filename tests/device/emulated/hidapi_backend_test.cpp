// The hidapi backend against the emulated hidraw nodes: enumeration from the report descriptor, report IDs and byte
// counts of feature reports, how errno is sorted into transient and hard failures, and access denied.
#include <poll.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "device/change_stamp.h"
#include "device/commands.h"
#include "device/event_listener.h"
#include "device/operations.h"
#include "device/process_lock.h"
#include "emulated_fixture.h"

namespace qm4::testing {
namespace {

using device::HidResult;
using Kind = device::MouseModel::Frame::Kind;

using Collection = std::tuple<std::string, std::uint16_t, std::uint16_t>;  // path, usage page, usage

std::set<Collection> Collections(const std::vector<device::HidDeviceEntry>& entries) {
  std::set<Collection> collections;
  for (const auto& entry : entries)
    collections.insert({entry.path, entry.usagePage, entry.usage});
  return collections;
}

TEST_F(EmulatedDeviceTest, EnumerationListsEachCollectionOfTheDescriptors) {
  const auto entries = backend->Enumerate(device::kVendorId, device::kProductId);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.vendorId, device::kVendorId);
    EXPECT_EQ(entry.productId, device::kProductId);
  }
  // Both vendor collections live on the vendor interface's node, listed once each; the boot mouse's node lists its
  // own (hidapi 0.13 counts the nested pointer collection too).
  const std::set<Collection> collections = Collections(entries);
  EXPECT_EQ(collections.size(), entries.size());
  EXPECT_TRUE(collections.count({mouse.VendorNode(), device::kConfigUsagePage, device::kConfigUsage}));
  EXPECT_TRUE(collections.count({mouse.VendorNode(), device::kEventUsagePage, device::kEventUsage}));
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.path == mouse.VendorNode(); }),
            2);
  EXPECT_TRUE(std::all_of(entries.begin(), entries.end(),
                          [&](const auto& e) { return e.path == mouse.VendorNode() || e.usagePage == 0x0001; }));
}

TEST_F(EmulatedDeviceTest, DevicesWithOtherIdsOrWithoutTheVendorCollectionsArePassedOver) {
  struct Case {
    const char* name;
    EmulatedMouse::Identity identity;
  };
  const Case cases[] = {
      {"another vendor", {0x046D, device::kProductId, true}},
      {"another product", {device::kVendorId, static_cast<std::uint16_t>(device::kProductId + 1), true}},
      {"our IDs, boot mouse only", {device::kVendorId, device::kProductId, false}},
  };
  mouse.Unplug();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMouse other(bus, c.identity);
    // The device is there for anyone who asks for every device: the filters below are what pass it over.
    const auto all = backend->Enumerate(0, 0);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].vendorId, c.identity.vendorId);
    EXPECT_EQ(
        std::any_of(all.begin(), all.end(), [](const auto& e) { return e.usagePage == device::kConfigUsagePage; }),
        c.identity.vendorCollections);
    bool accessDenied = true;
    EXPECT_EQ(device::OpenConfigInterface(device::kProductId, &accessDenied), 0);
    EXPECT_FALSE(accessDenied);
    EXPECT_EQ(device::g_deviceFound, 0);
    EXPECT_EQ(device::StartEventListener(), device::kListenerNoDevice);
    ResetProgramState();
    device::SetHidBackend(backend.get());
  }
}

TEST_F(EmulatedDeviceTest, TheLockIsOnTheNodeOfTheConfigurationCollection) {
  // Found by enumeration before the mouse is opened, then kept from the open collection; nothing once it is gone.
  EXPECT_EQ(device::ConfigInterfaceLockPath(), mouse.VendorNode());
  {
    const device::ProcessLock lock;
    EXPECT_TRUE(lock.held());
  }
  ASSERT_EQ(device::OpenConfigInterface(device::kProductId), 1);
  EXPECT_EQ(device::ConfigInterfaceLockPath(), mouse.VendorNode());
  device::ForgetMouse();
  mouse.Unplug();
  EXPECT_EQ(device::ConfigInterfaceLockPath(), "");
  const device::ProcessLock none;
  EXPECT_EQ(none.state(), device::ProcessLock::State::nothingToLock);
}

// The change stamp lives on the configuration collection's node: a write frame delivered to the mouse, confirmed or
// not, moves its times, and inotify tells a watch of the node's folder (the kernel's IN_ATTRIB).
TEST_F(EmulatedDeviceTest, EveryDeliveredWriteFrameMovesTheNodesStampAndIsWatched) {
  struct Case {
    const char* name;
    bool refuse;  // the mouse answers status 2: delivered, never confirmed
  } cases[] = {{"confirmed", false}, {"never confirmed", true}};
  ASSERT_EQ(device::OpenConfigInterface(device::kProductId), 1);
  const std::unique_ptr<device::ChangeWatch> watch = device::MakeInotifyChangeWatch();
  ASSERT_GE(watch->fd(), 0);
  watch->Follow(mouse.VendorNode());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mouse.model().SetRefuseWrite(c.refuse);
    watch->TakeChanges();
    const std::optional<device::Stamp> before = device::ReadMouseStamp();
    ASSERT_TRUE(before.has_value());
    const device::ProcessLock lock;
    MouseConfig config;
    LoadDefaultConfig(config);
    bool delivered = false;
    EXPECT_EQ(device::WriteConfigBlockWithAttempts(config, &delivered), !c.refuse);
    EXPECT_TRUE(delivered);
    const std::optional<device::Stamp> after = device::ReadMouseStamp();
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(*after, *before);
    EXPECT_EQ(device::LastOwnStamp(), after);
    pollfd ready{watch->fd(), POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 1000), 1);
    EXPECT_TRUE(watch->TakeChanges());
  }
  mouse.model().SetRefuseWrite(false);
}

TEST_F(EmulatedDeviceTest, FeatureReportsCarryTheReportIdAndCountIt) {
  auto config = backend->Open(mouse.VendorNode(), nullptr);
  ASSERT_NE(config, nullptr);
  std::vector<std::uint8_t> request(device::kShortReportSize, 0);
  request[0] = device::kShortReportId;
  request[1] = device::kCmdReadBlock;
  ASSERT_EQ(config->SendFeature(request), HidResult::ok);
  const auto sent = FramesOf(Kind::setFeature);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, request);

  // A buffer larger than the report: the count is the report's own size, report ID included, and the rest of the
  // buffer keeps what the request had.
  std::vector<std::uint8_t> reply(2048, 0xEE);
  reply[0] = device::kBlockReportId;
  std::size_t received = 0;
  ASSERT_EQ(config->GetFeature(reply, &received), HidResult::ok);
  EXPECT_EQ(received, device::kBlockReportSize);
  EXPECT_EQ(reply[0], device::kBlockReportId);
  EXPECT_EQ(reply[1], device::kStatusDone);
  const ConfigBlock stored = mouse.model().StoredBlock();
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), reply.begin() + device::kBlockOffsetInReport));
  EXPECT_EQ(reply[device::kBlockReportSize], 0xEE);

  // The boot mouse's node has no feature reports: the device stalls, which is worth a retry.
  const auto entries = backend->Enumerate(device::kVendorId, device::kProductId);
  const auto bootMouse = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.usagePage == 1; });
  ASSERT_NE(bootMouse, entries.end());
  auto other = backend->Open(bootMouse->path, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->SendFeature(request), HidResult::transient);
}

// What the transfer operations make of one errno from the feature ioctls: transient errors are retried by the rules,
// anything else fails at once.
TEST_F(EmulatedDeviceTest, ErrnoFromTheFeatureIoctlsIsSortedByTheRetryRules) {
  struct Case {
    int error;
    bool transient;
  };
  const Case cases[] = {
      {EPIPE, true},   {EPROTO, true},  {EIO, true},        {ETIMEDOUT, true}, {EAGAIN, true},
      {ENODEV, false}, {EINVAL, false}, {EBUSY, false},     {ENOENT, false},   {ESHUTDOWN, false},
      {EACCES, false}, {ENOMEM, false}, {EOVERFLOW, false},
  };
  ASSERT_EQ(device::OpenConfigInterface(device::kProductId), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    for (const Kind kind : {Kind::setFeature, Kind::getFeature}) {
      mouse.model().ClearFrames();
      sleeper.clear();
      // Two failures: a transient error is met by retries until the third call gets through.
      mouse.FailNextIoctls(2, c.error);
      std::vector<std::uint8_t> report(device::kShortReportSize, 0);
      report[0] = device::kShortReportId;
      report[1] = device::kCmdDeviceInfo;
      const int result = kind == Kind::setFeature ? device::SendFeatureWithRetry(report.data(), report.size())
                                                  : device::GetFeatureWithRetry(report.data(), report.size());
      mouse.FailNextIoctls(0, 0);
      const auto frames = FramesOf(kind);
      EXPECT_EQ(result, c.transient ? 1 : 0);
      ASSERT_EQ(frames.size(), c.transient ? 3u : 1u);
      EXPECT_EQ(frames[0].error, c.error);
      EXPECT_EQ(frames.back().error, c.transient ? 0 : c.error);
      // A send pauses after its failed retry; a read's retry reads twice back to back.
      const bool pause = c.transient && kind == Kind::setFeature;
      EXPECT_EQ(sleeper.sleeps(), pause ? std::vector<int>{50} : std::vector<int>{});
    }
  }
}

TEST_F(EmulatedDeviceTest, ANodeTheUserMayNotOpenIsToldApartAsAccessDenied) {
  QM4_RERUN_AS_A_USER_WHEN_ROOT();
  ASSERT_TRUE(mouse.SetVendorNodeMode(0));
  bool accessDenied = false;
  EXPECT_EQ(device::OpenConfigInterface(device::kProductId, &accessDenied), 0);
  EXPECT_TRUE(accessDenied);
  EXPECT_EQ(device::StartEventListener(), device::kListenerNoDevice);

  ASSERT_TRUE(mouse.SetVendorNodeMode(0600));
  EXPECT_EQ(device::OpenConfigInterface(device::kProductId, &accessDenied), 1);
  EXPECT_FALSE(accessDenied);
}

}  // namespace
}  // namespace qm4::testing
