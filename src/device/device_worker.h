// The one thread that talks to the mouse's configuration interface.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "device/process_lock.h"

namespace qm4::device {

// What the worker says about a job that waits for another program's hold on the mouse.
struct LockWaitNotice {
  // true: the job has waited long; false: that wait is over (the job goes on, or was cancelled).
  bool waiting = false;
  // While waiting: who holds the mouse (DescribeLockHolder's text).
  std::string holder;
};

// Runs device jobs one at a time, in the order they were posted, on a thread of its own, so that no protocol wait
// ever falls on the user-interface thread. Each job holds the lock on the mouse (ProcessLock) from before it opens
// the mouse to its end. A job hands its result back itself (through a DispatchQueue).
class DeviceWorker {
 public:
  // onLockWait, when given, is called on the worker's thread when a job has waited reportAfter for the lock, and
  // again when that wait is over.
  explicit DeviceWorker(std::function<void(const LockWaitNotice&)> onLockWait = {},
                        std::chrono::milliseconds reportAfter = kLockWaitReportAfter);
  // Stop().
  ~DeviceWorker();
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // Any thread. The job runs after every job posted before it. False, and the job is dropped, once Stop has begun.
  bool Post(std::function<void()> job);
  // Every job posted so far, running or queued, runs with its waits cancelled (WaitsCancelled() is true while it
  // runs); jobs posted afterwards wait normally. For a mouse that has gone away. A job of these that has not started,
  // or that waits for the lock, stops waiting and runs without the lock only to hand back its result: the operations
  // see WaitsCancelled() at their start and touch no mouse (one plugged in meanwhile may be another).
  void CancelPosted();
  // True when no job runs or waits (tests).
  bool Idle() const;
  // Cancels the waits of the job in flight (its transfer in flight still completes; a job still waiting for the lock
  // stops waiting at once and is dropped), drops the queued jobs and joins the thread. Posting afterwards does
  // nothing. Not from a job.
  void Stop();

 private:
  struct Entry {
    std::function<void()> job;
    std::uint64_t epoch = 0;
  };
  void Run();
  // The lock wait's pause: true to go on waiting, false once the job's wait is cancelled.
  bool PauseForLock(std::uint64_t epoch, std::chrono::milliseconds pause);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::uint64_t epoch_ = 0;
  bool running_ = false;
  bool stopping_ = false;
  const std::function<void(const LockWaitNotice&)> onLockWait_;
  const std::chrono::milliseconds reportAfter_;
  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace qm4::device
