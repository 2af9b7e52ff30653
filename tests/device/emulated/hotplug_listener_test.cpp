// The real listener and the real udev monitor on the emulated mouse: event reports, removal during a busy wait,
// re-plugging, and what fifty re-plugs leave behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "device/commands.h"
#include "device/event_listener.h"
#include "emulated_fixture.h"

namespace qm4::testing {
namespace {

using device::DeviceNotice;
using Event = std::pair<std::uint8_t, std::uint8_t>;

// Collects what the listener dispatches, from its thread.
class EventLog {
 public:
  device::EventDispatcher Dispatcher() {
    return [this](std::uint8_t code, std::uint8_t payload) {
      std::lock_guard lock(mutex_);
      events_.push_back({code, payload});
    };
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t size() const { return events().size(); }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

bool AllOfKind(const std::vector<DeviceNotice>& notices, DeviceNotice::Kind kind) {
  return std::all_of(notices.begin(), notices.end(), [kind](const auto& n) { return n.kind == kind; });
}

class EmulatedHotplugTest : public EmulatedDeviceTest {
 protected:
  void SetUp() override {
    EmulatedDeviceTest::SetUp();
    ASSERT_TRUE(hotplug->Start());
    device::SetEventDispatcher(log.Dispatcher());
  }

  // What the window does on arrival: find the configuration collection, read from it, listen to the events.
  void Arrive() {
    ASSERT_EQ(device::OpenConfigInterface(device::kProductId), 1);
    device::DeviceInfo info;
    ASSERT_EQ(device::ReadDeviceInfo(info), device::kDone);
    ASSERT_EQ(device::StartEventListener(), device::kListenerStarted);
  }

  // Created after the bus, so its monitor is the testbed's.
  std::unique_ptr<device::HotplugSource> hotplug = device::MakeUdevHotplugSource();
  EventLog log;
};

TEST_F(EmulatedHotplugTest, EventReportsReachTheDispatcherInOrder) {
  ConfigBlock block = mouse.model().StoredBlock();
  block[13] = 0;  // active level
  block[14] = 4;  // level count
  mouse.model().SetStoredBlock(block);
  Arrive();

  mouse.model().PressCpiButton();
  mouse.model().SendInputReport({3, 0x07, 9, 0, 0, 0, 0, 0});  // a code the tool does not handle
  mouse.model().SendInputReport({3, device::kEventIgnored, 1, 0, 0, 0, 0, 0});
  mouse.model().SetPollingDivisor(4);
  ASSERT_TRUE(WaitFor([&] { return log.size() >= 3; }));
  EXPECT_EQ(log.events(), (std::vector<Event>{{2, 1}, {device::kEventIgnored, 1}, {6, 4}}));
}

TEST_F(EmulatedHotplugTest, UnplugDuringABusyWaitEndsTheExchangeAndTheListenerAndReplugArrivesOnce) {
  Arrive();
  const std::string devpath = mouse.VendorDevpath();
  char hidId[32];
  std::snprintf(hidId, sizeof hidId, "/0003:%04X:%04X.", device::kVendorId, device::kProductId);
  ASSERT_NE(devpath.find(hidId), std::string::npos) << devpath;

  // The mouse answers busy; it is pulled out during the first pause between polls.
  class UnplugOnFirstPoll final : public device::Sleeper {
   public:
    explicit UnplugOnFirstPoll(EmulatedMouse& m) : mouse_(m) {}
    void Sleep(int ms) override {
      if (ms == 100 && mouse_.Plugged()) mouse_.Unplug();
    }

   private:
    EmulatedMouse& mouse_;
  } unplugging(mouse);
  device::SetSleeper(&unplugging);
  mouse.model().SetStuckBusy(true);
  const ConfigBlock before = g_receivedBlock;
  EXPECT_EQ(device::ReadConfigBlock(), device::kNotDelivered);
  EXPECT_FALSE(mouse.Plugged());
  EXPECT_EQ(g_receivedBlock, before);
  EXPECT_TRUE(WaitFor([] { return !device::EventListenerRunning(); })) << "the listener did not end on removal";

  // One removal per hidraw node, the vendor node's by its DEVPATH.
  auto notices = TakeNotices(*hotplug, 2);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_TRUE(AllOfKind(notices, DeviceNotice::Kind::removal));
  EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.path == devpath; }));

  device::SetSleeper(&sleeper);
  mouse.model().SetStuckBusy(false);
  mouse.Plug();
  notices = TakeNotices(*hotplug, 3, 300);  // waits a while for a third one, which must not come
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_TRUE(AllOfKind(notices, DeviceNotice::Kind::arrival));
  EXPECT_TRUE(
      std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.path == mouse.VendorDevpath(); }));
  EXPECT_NE(mouse.VendorDevpath(), devpath);  // a new HID id

  Arrive();
  ASSERT_EQ(device::ReadConfigBlock(), device::kDone);
  EXPECT_EQ(g_receivedBlock, mouse.model().StoredBlock());
  mouse.model().SetPollingDivisor(2);
  ASSERT_TRUE(WaitFor([&] { return log.size() == 1; }));
  EXPECT_EQ(log.events()[0], (Event{6, 2}));
}

TEST_F(EmulatedHotplugTest, FiftyReplugsLeaveNoThreadOrDescriptorBehind) {
  const auto replug = [&] {
    mouse.Unplug();
    ASSERT_TRUE(AllOfKind(TakeNotices(*hotplug, 2), DeviceNotice::Kind::removal));
    ASSERT_TRUE(WaitFor([] { return !device::EventListenerRunning(); }));
    mouse.Plug();
    const auto arrivals = TakeNotices(*hotplug, 2);
    ASSERT_EQ(arrivals.size(), 2u);
    ASSERT_TRUE(AllOfKind(arrivals, DeviceNotice::Kind::arrival));
    Arrive();
    const std::size_t seen = log.size();
    mouse.model().PressCpiButton();
    ASSERT_TRUE(WaitFor([&] { return log.size() == seen + 1; }));
  };
  Arrive();
  replug();  // the first round starts what stays for the process's life (umockdev's and the library's own)
  const int threads = CountThreads();
  const int descriptors = CountDescriptorsButSockets();
  for (int round = 0; round < 50 && !HasFatalFailure(); ++round) {
    SCOPED_TRACE(round);
    replug();
  }
  // A descriptor of a closed handle may go a moment later (umockdev's end of it closes on its own thread); a leak
  // never goes.
  EXPECT_TRUE(WaitFor([&] { return CountThreads() == threads && CountDescriptorsButSockets() == descriptors; }))
      << "threads " << CountThreads() << " (were " << threads << "), descriptors " << CountDescriptorsButSockets()
      << " (were " << descriptors << ")";
  RecordProperty("threads", threads);
  RecordProperty("descriptors_but_sockets", descriptors);
  EXPECT_EQ(log.size(), 51u);
}

}  // namespace
}  // namespace qm4::testing
