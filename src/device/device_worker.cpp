// The device worker's thread and queue, and the cancelling of waits for jobs that were overtaken by events.
#include "device/device_worker.h"

#include <utility>

#include "device/process_lock.h"
#include "device/sleeper.h"

namespace qm4::device {

DeviceWorker::DeviceWorker(std::function<void(const LockWaitNotice&)> onLockWait, std::chrono::milliseconds reportAfter)
    : onLockWait_(std::move(onLockWait)), reportAfter_(reportAfter), thread_([this] { Run(); }) {}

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

bool DeviceWorker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(Entry{std::move(job), epoch_});
  }
  wake_.notify_one();
  return true;
}

void DeviceWorker::CancelPosted() {
  {
    std::lock_guard lock(mutex_);
    ++epoch_;
    if (running_) SetWaitsCancelled(true);
  }
  // A job waiting for the lock stops waiting now.
  wake_.notify_all();
}

bool DeviceWorker::PauseForLock(std::uint64_t epoch, std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, pause, [&] { return stopping_ || epoch != epoch_; });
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
    const bool cancelled = entry.epoch != epoch_;
    SetWaitsCancelled(cancelled);
    lock.unlock();
    if (cancelled) {
      // A job cancelled before it started runs only to hand back its result, touching no mouse: it takes no lock.
      entry.job();
    } else {
      // Another program (qm4ctl, another user's window) may be talking to the mouse: its requests and replies are
      // never interleaved with this job's. Waiting here blocks only this thread, and a cancel ends the wait.
      bool reported = false;
      LockWait wait;
      wait.pause = [this, epoch = entry.epoch](std::chrono::milliseconds pause) { return PauseForLock(epoch, pause); };
      wait.reportAfter = reportAfter_;
      if (onLockWait_) {
        wait.onLongWait = [this, &reported](const std::string& holder) {
          reported = true;
          onLockWait_(LockWaitNotice{true, holder});
        };
      }
      const ProcessLock mouseLock(wait);
      if (reported) onLockWait_(LockWaitNotice{});
      bool dropped = false;
      if (mouseLock.state() == ProcessLock::State::cancelled) {
        std::lock_guard stateLock(mutex_);
        dropped = stopping_;
      }
      if (!dropped) entry.job();
    }
    entry.job = nullptr;  // whatever the job captured is released on this thread, before it reports idle
    lock.lock();
    running_ = false;
  }
}

}  // namespace qm4::device
