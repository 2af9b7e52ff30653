// The advisory lock that keeps programs (the window, qm4ctl, of any user) from interleaving requests and replies on
// the mouse's configuration interface: an flock on the mouse itself, whose wait can be cancelled and says who holds it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qm4::device {

// How long a wait for the lock goes on before it says who holds the mouse.
inline constexpr std::chrono::milliseconds kLockWaitReportAfter{2000};
// The pause between attempts while another process holds the lock.
inline constexpr std::chrono::milliseconds kLockRetryPause{20};

// How to wait while another process holds the lock.
struct LockWait {
  // Called between attempts: waits up to the pause and returns false to give the wait up. Unset: waits in poll() on
  // stopFd, or sleeps when there is none.
  std::function<bool(std::chrono::milliseconds pause)> pause;
  // Without pause: a descriptor that becomes readable to give the wait up at once (an eventfd, a pipe's read end, a
  // signalfd); it is only watched, never read. -1 for none.
  int stopFd = -1;
  // Called once, on the waiting thread, when the wait has lasted reportAfter, with DescribeLockHolder's text.
  std::function<void(const std::string& holder)> onLongWait;
  std::chrono::milliseconds reportAfter = kLockWaitReportAfter;
};

// Holds an exclusive flock for its lifetime. The lock is on the file's inode, so every process that opens the same
// file, whatever path or user it comes through, meets the same lock. A child made by fork() shares the holding
// descriptor until it closes it or calls exec (the descriptor is close-on-exec).
class ProcessLock {
 public:
  enum class State {
    held,
    nothingToLock,  // no path, or a file that cannot be opened (a mouse that is absent, or closed to this user)
    cancelled,      // the wait was given up while another process held the lock
  };

  // Locks the mouse: the file the installed backend names for its configuration collection (ConfigInterfaceLockPath).
  // Call it on the thread that owns the configuration interface.
  explicit ProcessLock(const LockWait& wait = {});
  // Locks the file at path. A file replaced while this waited (saved by a rename, a device node made anew) is locked
  // as it is now.
  explicit ProcessLock(const std::string& path, const LockWait& wait = {});
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::held; }

 private:
  void Acquire(const std::string& path, const LockWait& wait);

  int fd_ = -1;
  State state_ = State::nothingToLock;
};

}  // namespace qm4::device
