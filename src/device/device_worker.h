// The one thread that talks to the mouse's configuration interface.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qm4::device {

// Runs device jobs one at a time, in the order they were posted, on a thread of its own, so that no protocol wait
// ever falls on the user-interface thread. Each job holds the cross-process device lock while it runs. A job hands
// its result back itself (through a DispatchQueue).
class DeviceWorker {
 public:
  DeviceWorker();
  // Stop().
  ~DeviceWorker();
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // Any thread. The job runs after every job posted before it.
  void Post(std::function<void()> job);
  // Every job posted so far, running or queued, runs with its waits cancelled (WaitsCancelled() is true while it
  // runs); jobs posted afterwards wait normally. For a mouse that has gone away.
  void CancelPosted();
  // True when no job runs or waits (tests).
  bool Idle() const;
  // Cancels the waits of the job in flight (its transfer in flight still completes), drops the queued jobs and joins
  // the thread. Posting afterwards does nothing. Not from a job.
  void Stop();

 private:
  struct Entry {
    std::function<void()> job;
    std::uint64_t epoch = 0;
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::uint64_t epoch_ = 0;
  std::uint64_t runningEpoch_ = 0;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qm4::device
