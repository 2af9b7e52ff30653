// The device worker's thread and queue, and the cancelling of waits for jobs that were overtaken by events.
#include "device/device_worker.h"

#include <utility>

#include "device/process_lock.h"
#include "device/sleeper.h"

namespace qm4::device {

DeviceWorker::DeviceWorker() : thread_([this] { Run(); }) {}

DeviceWorker::~DeviceWorker() {
  Stop();
}

void DeviceWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    queue_.clear();
    ++epoch_;
    if (running_) SetWaitsCancelled(true);
  }
  wake_.notify_all();
  thread_.join();
  SetWaitsCancelled(false);
}

void DeviceWorker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(Entry{std::move(job), epoch_});
  }
  wake_.notify_one();
}

void DeviceWorker::CancelPosted() {
  std::lock_guard lock(mutex_);
  ++epoch_;
  if (running_) SetWaitsCancelled(true);
}

bool DeviceWorker::Idle() const {
  std::lock_guard lock(mutex_);
  return !running_ && queue_.empty();
}

void DeviceWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    // Decided under the lock, so a cancel that comes while the job starts is never lost.
    SetWaitsCancelled(entry.epoch != epoch_);
    lock.unlock();
    {
      // Another process (qm4ctl) may be talking to the mouse: its requests and replies are never interleaved with
      // this job's. Waiting here blocks only this thread.
      const ProcessLock processLock;
      entry.job();
    }
    entry.job = nullptr;  // whatever the job captured is released on this thread, before it reports idle
    lock.lock();
    running_ = false;
  }
}

}  // namespace qm4::device
