// The device worker and the dispatch queue: order, cancelled waits, stopping with a job in flight, another program
// holding the mouse, and a queue without its descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "device/backends/virtual_mouse.h"
#include "device/device_worker.h"
#include "device/dispatch_queue.h"
#include "device/sleeper.h"
#include "device/transport.h"
#include "support/lock_holding_process.h"
#include "support/reset.h"
#include "support/temp_dir.h"

namespace qm4::device {
namespace {

using namespace std::chrono_literals;

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1;
}

// Each job compares its thread with the posting thread's id, captured at post time, so a job that
// ran on the caller sets onCaller; order is read only after the block has destroyed the worker.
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
    // Posted after the twenty, so if jobs run in order, this promise being ready means all twenty
    // have run; the 5 s bound keeps a stuck worker from hanging the test.
    worker.Post([&finished] { finished.set_value(); });
    ASSERT_EQ(finished.get_future().wait_for(5s), std::future_status::ready);
  }
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i)
    expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(onCaller);
}

// The first job blocks on goOn, so the second is still queued when CancelPosted is called, and the
// third is posted after it. Expected {true, true, false}: both earlier jobs see their waits
// cancelled, including the one already running, and the later job does not.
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
  // Waiting for entered makes sure the first job is running, not merely queued, when the cancel
  // comes.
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

// The job sleeps 20000 ms twice, so without the cancel it would take about 40 s; the 5 s bound
// shows both waits ended early.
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

// ran adds 1 for the in-flight job, 100 for the queued job, 1000 for a post made while stopping
// and 10000 for a post after the stop. Only a final value of 1 shows that just the in-flight job
// ran.
TEST(DeviceWorkerTest, StopFinishesTheJobInFlightAndDropsTheRest) {
  std::atomic<int> ran{0};
  // Starts true so the check can only pass if the in-flight job reached its Post call and was
  // refused.
  std::atomic<bool> takenDuringStop{true};
  std::promise<void> entered;
  auto worker = std::make_unique<DeviceWorker>();
  worker->Post([&] {
    entered.set_value();
    RealSleeper().Sleep(20000);  // cut short by the stop
    ++ran;
    takenDuringStop = worker->Post([&] { ran += 1000; });
  });
  EXPECT_TRUE(worker->Post([&] { ran += 100; }));
  ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
  const auto begin = std::chrono::steady_clock::now();
  worker->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_FALSE(worker->Post([&] { ran += 10000; })) << "taken after the stop";
  // ran and takenDuringStop are read only after the worker is destroyed.
  worker.reset();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(takenDuringStop) << "taken while the worker stopped";
  // The cancellation that cut the job's sleep short is not seen on the test thread.
  EXPECT_FALSE(WaitsCancelled());
}

// Another program holds the mouse (its node is a temporary file here): a child process holds its lock, and a worker
// runs on a virtual mouse that names that file as its node.
class WorkerLockTest : public ::testing::Test {
 protected:
  // The holder is started last, after the node exists and the backend is set, and the assertion
  // makes sure its lock is taken before any test posts a job.
  void SetUp() override {
    testing::ResetProgramState();
    // Writes one byte so the node file exists for the child to lock and for the test to open.
    std::ofstream(node).put('x');
    mouse.SetLockPath(node);
    SetHidBackend(&mouse);
    holder.emplace(node);
    ASSERT_TRUE(holder->holding());
  }
  void TearDown() override {
    holder.reset();
    testing::ResetProgramState();
  }

  // Records the worker's notices about the lock wait, from its thread.
  struct Notices {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LockWaitNotice> list;

    // Notifies after releasing the mutex, so a woken waiter can take it at once.
    void Add(const LockWaitNotice& notice) {
      {
        std::lock_guard lock(mutex);
        list.push_back(notice);
      }
      changed.notify_all();
    }
    // True once at least count notices have arrived within 10 s; using >= means later extra
    // notices cannot turn a passed wait into a failure.
    bool WaitForCount(std::size_t count) {
      std::unique_lock lock(mutex);
      return changed.wait_for(lock, 10s, [&] { return list.size() >= count; });
    }
    // Returns a copy taken under the mutex, so the test reads the list without racing the worker
    // thread.
    std::vector<LockWaitNotice> Taken() {
      std::lock_guard lock(mutex);
      return list;
    }
  };

  // Must match the holder text the worker reports, which includes the child's pid.
  std::string HolderText() const { return "qm4-holder (pid " + std::to_string(holder->pid()) + ")"; }

  testing::TempDir dir;
  const std::string node = dir / "hidraw3";
  VirtualMouse mouse;
  std::optional<testing::LockHoldingProcess> holder;
  Notices notices;
};

TEST_F(WorkerLockTest, AJobWaitsForTheHolderSaysWhoItIsAndHoldsTheLockThroughout) {
  DeviceWorker worker([this](const LockWaitNotice& notice) { notices.Add(notice); }, 50ms);
  std::promise<bool> lockedDuringJob;
  ASSERT_TRUE(worker.Post([&] {
    // Another open of the node, as another program would make, finds the lock taken.
    const int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
    // True only if the open succeeds and a non-blocking exclusive flock then fails with
    // EWOULDBLOCK. A second open file description conflicts even within this process, and the
    // holder has released by now, so the lock found here is the worker's.
    lockedDuringJob.set_value(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK);
    if (fd >= 0) close(fd);
  }));
  ASSERT_TRUE(notices.WaitForCount(1));
  EXPECT_TRUE(notices.Taken()[0].waiting);
  EXPECT_EQ(notices.Taken()[0].holder, HolderText());
  auto ran = lockedDuringJob.get_future();
  // 100 ms with no result shows the job waits while the child holds the lock.
  EXPECT_EQ(ran.wait_for(100ms), std::future_status::timeout) << "the job ran while another program held the mouse";

  // Releasing the child's lock lets the worker take it and run the job.
  holder->Release();
  ASSERT_EQ(ran.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(ran.get());
  ASSERT_TRUE(notices.WaitForCount(2));
  EXPECT_FALSE(notices.Taken()[1].waiting) << "the wait is said to be over";
}

TEST_F(WorkerLockTest, StoppingEndsTheWaitAtOnceAndDropsTheJob) {
  // Closing the window while, say, a suspended qm4ctl holds the mouse.
  DeviceWorker worker([this](const LockWaitNotice& notice) { notices.Add(notice); }, 0ms);
  std::atomic<bool> ran{false};
  ASSERT_TRUE(worker.Post([&] { ran = true; }));
  ASSERT_TRUE(notices.WaitForCount(1));
  const auto begin = std::chrono::steady_clock::now();
  worker.Stop();
  // Stop must end the lock wait itself, well within 1 s, instead of letting it go on while the
  // child holds.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
  EXPECT_FALSE(ran);
  // The child still holds its lock, so the worker never took it and the job never ran.
  EXPECT_TRUE(holder->holding());
}

TEST_F(WorkerLockTest, CancellingEndsTheWaitAndTheJobRunsWithItsWaitsCancelled) {
  // The mouse went away while a job waited for it: the job reports at once; a job posted afterwards waits again.
  DeviceWorker worker([this](const LockWaitNotice& notice) { notices.Add(notice); }, 0ms);
  std::promise<bool> cancelledJob;
  std::promise<bool> laterJob;
  ASSERT_TRUE(worker.Post([&] { cancelledJob.set_value(WaitsCancelled()); }));
  ASSERT_TRUE(notices.WaitForCount(1));
  worker.CancelPosted();
  auto cancelled = cancelledJob.get_future();
  ASSERT_EQ(cancelled.wait_for(1s), std::future_status::ready);
  EXPECT_TRUE(cancelled.get());

  ASSERT_TRUE(worker.Post([&] { laterJob.set_value(WaitsCancelled()); }));
  ASSERT_TRUE(notices.WaitForCount(3));  // the first wait is over, the second one begins
  auto later = laterJob.get_future();
  // The job posted after the cancel waits for the lock again rather than running at once.
  EXPECT_EQ(later.wait_for(100ms), std::future_status::timeout);
  holder->Release();
  ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
  // WaitsCancelled is false here, so the earlier cancel did not carry over to a job posted after
  // it.
  EXPECT_FALSE(later.get());
}

TEST(DispatchQueueTest, HandsCallsOverInOrderAndSignalsThroughItsDescriptor) {
  DispatchQueue queue;
  // The descriptor starts unreadable, with nothing posted yet.
  ASSERT_GE(queue.fd(), 0);
  EXPECT_FALSE(Readable(queue.fd()));
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i)
      queue.Post([&order, i] { order.push_back(i); });
  });
  // Joining first means all 50 posts are finished before the descriptor and the queue are checked.
  poster.join();
  EXPECT_TRUE(Readable(queue.fd()));
  // Acknowledge clears the signal while the calls are still queued, so the descriptor's readiness
  // and the queue's contents are separate.
  queue.Acknowledge();
  EXPECT_FALSE(Readable(queue.fd()));
  // TakeOne returns an empty function once the queue is drained, which ends the loop.
  while (std::function<void()> call = queue.TakeOne())
    call();
  EXPECT_TRUE(queue.Empty());
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(DispatchQueueTest, WithoutItsDescriptorItRefusesToStartAndSaysWhy) {
  try {
    // The descriptor factory fails with errno set to EMFILE; the constructor must throw a
    // system_error that carries that code and whose message has the system's text for it.
    DispatchQueue queue([] {
      errno = EMFILE;
      return -1;
    });
    // Reached only if the constructor returned instead of throwing.
    ADD_FAILURE() << "a queue without a descriptor was made";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::too_many_files_open);
    EXPECT_NE(std::string(error.what()).find("Too many open files"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace qm4::device
