// The cross-process lock: an flock taken without blocking, retried at a short pace that the caller can cut short.
#include "device/process_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "device/lock_holder.h"
#include "device/transport.h"

namespace qm4::device {

namespace {

bool SleepAndGoOn(std::chrono::milliseconds pause) {
  std::this_thread::sleep_for(pause);
  return true;
}

// Waits the pause out in poll() on the stop descriptor: false as soon as it is readable (or broken).
bool PauseUnlessStopped(int stopFd, std::chrono::milliseconds pause) {
  const auto end = std::chrono::steady_clock::now() + pause;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd stop{stopFd, POLLIN, 0};
    const int ready = poll(&stop, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready > 0) return false;
    if (ready == 0) return true;
    if (errno != EINTR) return false;
  }
}

// True when path still names the file open as fd.
bool StillThere(const std::string& path, int fd) {
  struct stat now {};
  struct stat locked {};
  return stat(path.c_str(), &now) == 0 && fstat(fd, &locked) == 0 && now.st_dev == locked.st_dev &&
         now.st_ino == locked.st_ino;
}

}  // namespace

ProcessLock::ProcessLock(const LockWait& wait) {
  Acquire(ConfigInterfaceLockPath(), wait);
  if (held()) GetHidBackend().Locked();
}

ProcessLock::ProcessLock(const std::string& path, const LockWait& wait) {
  Acquire(path, wait);
}

ProcessLock::~ProcessLock() {
  // Closing the only descriptor of the open file releases the flock.
  if (fd_ >= 0) close(fd_);
}

void ProcessLock::Acquire(const std::string& path, const LockWait& wait) {
  if (path.empty()) return;
  std::function<bool(std::chrono::milliseconds)> pause = wait.pause;
  if (!pause && wait.stopFd >= 0) {
    pause = [stopFd = wait.stopFd](std::chrono::milliseconds left) { return PauseUnlessStopped(stopFd, left); };
  }
  if (!pause) pause = SleepAndGoOn;
  const auto begin = std::chrono::steady_clock::now();
  bool reported = false;
  for (;;) {
    // A node that has gone with its mouse has nothing to lock. Asked before the open, since umockdev's preload
    // library, which emulates the mouse in tests, keeps a record of every failed open of a device node and never
    // frees it.
    struct stat there {};
    if (stat(path.c_str(), &there) != 0) return;
    // Read-only is enough for flock, and O_NONBLOCK keeps a FIFO from holding the open up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The holder may have replaced the file before letting go; the lock that counts is the one on the file the
        // path names now.
        if (StillThere(path, fd)) {
          fd_ = fd;
          state_ = State::held;
          return;
        }
        break;
      }
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        close(fd);
        return;
      }
      if (!reported && wait.onLongWait && std::chrono::steady_clock::now() - begin >= wait.reportAfter) {
        reported = true;
        wait.onLongWait(DescribeLockHolder(FindFlockHolder(fd)));
      }
      if (!pause(kLockRetryPause)) {
        close(fd);
        state_ = State::cancelled;
        return;
      }
    }
    close(fd);
  }
}

}  // namespace qm4::device
