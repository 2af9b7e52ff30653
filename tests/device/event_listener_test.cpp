// The listener thread against the virtual mouse: order, filtering, restart, stop and the device going away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "device/backends/virtual_mouse.h"
#include "device/event_listener.h"
#include "device/transport.h"
#include "support/reset.h"

namespace qm4::device {
namespace {

using namespace std::chrono_literals;
using Event = std::pair<int, int>;

// Gathers the events the listener dispatches, so a test can wait for a number of them.
class Collector {
 public:
  void Add(std::uint8_t code, std::uint8_t payload) {
    {
      std::lock_guard lock(mutex_);
      events_.emplace_back(code, payload);
    }
    cv_.notify_all();
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, 3s, [&] { return events_.size() >= count; });
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// Waits, briefly and boundedly, until the listener thread has ended on its own.
bool WaitUntilStopped() {
  for (int i = 0; i < 300 && EventListenerRunning(); ++i)
    std::this_thread::sleep_for(10ms);
  return !EventListenerRunning();
}

class EventListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetProgramState();
    SetHidBackend(&mouse_);
    SetEventDispatcher([this](std::uint8_t code, std::uint8_t payload) { collector_.Add(code, payload); });
  }
  void TearDown() override { testing::ResetProgramState(); }

  VirtualMouse mouse_;
  Collector collector_;
};

TEST_F(EventListenerTest, DispatchesHandledEventsInOrderAndIgnoresTheRest) {
  ASSERT_EQ(StartEventListener(), kListenerStarted);
  EXPECT_TRUE(EventListenerRunning());

  mouse_.SendInputReport({3, 2, 1, 0, 0, 0, 0, 0});
  mouse_.SendInputReport({4, 2, 1, 0, 0, 0, 0, 0});  // another report ID
  mouse_.SendInputReport({3, 5, 1, 0, 0, 0, 0, 0});  // a code the tool does not handle
  mouse_.SendInputReport({3, 6, 8, 0, 0, 0, 0, 0});
  mouse_.SendInputReport({3, 0xB4, 7, 0, 0, 0, 0, 0});
  mouse_.SetPollingDivisor(3);  // passed on as it is; judging the payload is the handler's business
  mouse_.PressCpiButton();

  ASSERT_TRUE(collector_.WaitFor(5));
  StopEventListener();
  const std::uint8_t level = mouse_.StoredBlock()[13];
  EXPECT_EQ(collector_.events(), (std::vector<Event>{{2, 1}, {6, 8}, {0xB4, 7}, {6, 3}, {2, level}}));
}

TEST_F(EventListenerTest, RestartLeavesExactlyOneReader) {
  ASSERT_EQ(StartEventListener(), kListenerStarted);
  mouse_.SendInputReport({3, 2, 1, 0, 0, 0, 0, 0});
  ASSERT_TRUE(collector_.WaitFor(1));

  ASSERT_EQ(StartEventListener(), kListenerStarted);
  EXPECT_EQ(mouse_.OpenConnectionCount(), 1);  // the earlier connection was closed
  mouse_.SendInputReport({3, 2, 2, 0, 0, 0, 0, 0});
  mouse_.SendInputReport({3, 6, 4, 0, 0, 0, 0, 0});
  ASSERT_TRUE(collector_.WaitFor(3));
  StopEventListener();

  EXPECT_EQ(collector_.events(), (std::vector<Event>{{2, 1}, {2, 2}, {6, 4}}));
}

TEST_F(EventListenerTest, NothingIsDispatchedOnceStopReturns) {
  std::atomic<bool> stopped{false};
  std::atomic<int> lateDispatches{0};
  SetEventDispatcher([&](std::uint8_t, std::uint8_t) {
    if (stopped) ++lateDispatches;
    collector_.Add(0, 0);
  });
  ASSERT_EQ(StartEventListener(), kListenerStarted);

  // A stream of reports keeps the thread busy reading, dispatching and pausing while it is stopped.
  std::atomic<bool> producing{true};
  std::thread producer([&] {
    while (producing) {
      mouse_.SendInputReport({3, 6, 1, 0, 0, 0, 0, 0});
      std::this_thread::sleep_for(5ms);
    }
  });
  ASSERT_TRUE(collector_.WaitFor(2));
  const auto begin = std::chrono::steady_clock::now();
  StopEventListener();
  stopped = true;
  const auto took = std::chrono::steady_clock::now() - begin;
  std::this_thread::sleep_for(50ms);
  producing = false;
  producer.join();

  EXPECT_FALSE(EventListenerRunning());
  EXPECT_EQ(mouse_.OpenConnectionCount(), 0);
  EXPECT_EQ(lateDispatches, 0);
  EXPECT_LT(took, 500ms);
  StopEventListener();  // a second stop is harmless
}

TEST_F(EventListenerTest, EndsWhenTheDeviceIsGoneAndStartsAgainAfterArrival) {
  ASSERT_EQ(StartEventListener(), kListenerStarted);
  mouse_.Unplug();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_TRUE(collector_.events().empty());

  mouse_.Plug();
  ASSERT_EQ(StartEventListener(), kListenerStarted);
  mouse_.PressCpiButton();
  ASSERT_TRUE(collector_.WaitFor(1));
  EXPECT_EQ(collector_.events().front().first, 2);
}

// Qt's display connection and Xlib end a process through exit() when the desktop session goes away; a listener
// still running then must not turn that into an abort.
TEST(EventListenerExitTest, ExitWhileTheListenerRunsKeepsTheExitStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static VirtualMouse mouse;
        SetHidBackend(&mouse);
        if (StartEventListener() != kListenerStarted) std::_Exit(1);
        mouse.PressCpiButton();
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(EventListenerTest, NoThreadWithoutAnOpenableEventCollection) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"mouse absent", [&] { mouse_.Unplug(); }},
      {"open fails", [&] { mouse_.SetOpenError(OpenError::accessDenied); }},
      {"no backend", [] { SetHidBackend(nullptr); }},
  };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    SetUp();
    arrange();
    EXPECT_EQ(StartEventListener(), kListenerNoDevice);
    EXPECT_FALSE(EventListenerRunning());
    mouse_.Plug();
    mouse_.SetOpenError(OpenError::none);
  }
}

}  // namespace
}  // namespace qm4::device
