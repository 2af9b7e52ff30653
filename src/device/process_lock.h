// The advisory lock that keeps two processes (the window and qm4ctl) from interleaving requests and replies on the
// mouse's configuration interface.
#pragma once

#include <string>

namespace qm4::device {

// The lock file: qm4-config.lock in $XDG_RUNTIME_DIR, or /tmp/qm4-config-<uid>.lock when that is unset or not an
// absolute path.
std::string ProcessLockPath();

// Holds an exclusive flock on the lock file for its lifetime. The constructor blocks while another process holds it.
// When the file cannot be opened or locked (for example a symbolic link or a file of another user in its place) the
// lock is not held and the caller goes on unserialised. A child made by fork() shares the holding descriptor until it
// closes it or calls exec (the descriptor is close-on-exec).
class ProcessLock {
 public:
  explicit ProcessLock(const std::string& path = ProcessLockPath());
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qm4::device
