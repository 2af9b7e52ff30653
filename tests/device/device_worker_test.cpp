// The device worker and the dispatch queue: order, cancelled waits, stopping with a job in flight.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "device/device_worker.h"
#include "device/dispatch_queue.h"
#include "device/sleeper.h"
#include "support/reset.h"

namespace qm4::device {
namespace {

using namespace std::chrono_literals;

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1;
}

TEST(DeviceWorkerTest, RunsJobsOneAtATimeInOrderOffTheCallingThread) {
  std::vector<int> order;
  std::promise<void> finished;
  std::atomic<bool> onCaller{false};
  {
    DeviceWorker worker;
    for (int i = 0; i < 20; ++i) {
      worker.Post([&order, &onCaller, i, caller = std::this_thread::get_id()] {
        if (std::this_thread::get_id() == caller) onCaller = true;
        order.push_back(i);
      });
    }
    worker.Post([&finished] { finished.set_value(); });
    ASSERT_EQ(finished.get_future().wait_for(5s), std::future_status::ready);
  }
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i)
    expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(onCaller);
}

TEST(DeviceWorkerTest, CancelReachesTheJobsPostedBeforeItOnly) {
  DeviceWorker worker;
  std::promise<void> entered;
  std::promise<void> goOn;
  std::vector<bool> cancelledSeen;
  std::promise<void> finished;
  worker.Post([&] {
    entered.set_value();
    goOn.get_future().wait();
    cancelledSeen.push_back(WaitsCancelled());
  });
  worker.Post([&] { cancelledSeen.push_back(WaitsCancelled()); });
  ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);

  worker.CancelPosted();
  worker.Post([&] {
    cancelledSeen.push_back(WaitsCancelled());
    finished.set_value();
  });
  goOn.set_value();
  ASSERT_EQ(finished.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(cancelledSeen, (std::vector<bool>{true, true, false}));
}

TEST(DeviceWorkerTest, ACancelledRealWaitEndsAtOnce) {
  DeviceWorker worker;
  RealSleeper sleeper;
  std::promise<std::chrono::steady_clock::duration> took;
  std::promise<void> entered;
  worker.Post([&] {
    entered.set_value();
    const auto begin = std::chrono::steady_clock::now();
    sleeper.Sleep(20000);
    sleeper.Sleep(20000);  // later waits of the same job end at once too
    took.set_value(std::chrono::steady_clock::now() - begin);
  });
  ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
  worker.CancelPosted();
  auto result = took.get_future();
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
  EXPECT_LT(result.get(), 5s);
}

TEST(DeviceWorkerTest, StopFinishesTheJobInFlightAndDropsTheRest) {
  std::atomic<int> ran{0};
  std::promise<void> entered;
  auto worker = std::make_unique<DeviceWorker>();
  worker->Post([&] {
    entered.set_value();
    RealSleeper().Sleep(20000);  // cut short by the stop
    ++ran;
  });
  worker->Post([&] { ran += 100; });
  ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
  const auto begin = std::chrono::steady_clock::now();
  worker.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(WaitsCancelled());
}

TEST(DispatchQueueTest, HandsCallsOverInOrderAndSignalsThroughItsDescriptor) {
  DispatchQueue queue;
  ASSERT_GE(queue.fd(), 0);
  EXPECT_FALSE(Readable(queue.fd()));
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i)
      queue.Post([&order, i] { order.push_back(i); });
  });
  poster.join();
  EXPECT_TRUE(Readable(queue.fd()));
  queue.Acknowledge();
  EXPECT_FALSE(Readable(queue.fd()));
  while (std::function<void()> call = queue.TakeOne())
    call();
  EXPECT_TRUE(queue.Empty());
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace qm4::device
