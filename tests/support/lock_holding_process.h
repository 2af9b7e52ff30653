// Another program that holds the mouse: a child process holding an flock on a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qm4::testing {

// Forks a child named `name` (what /proc/PID/comm shows) that opens path, takes an exclusive flock on it and keeps it
// until Release. The constructor returns once the child holds the lock, or has failed to take it (holding() says).
// The child keeps no descriptor of the parent's, so it shares no lock the parent holds.
class LockHoldingProcess {
 public:
  explicit LockHoldingProcess(const std::string& path, const char* name = "qm4-holder") {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe after fork() in a process with threads.
      close(ready[0]);
      close_range(3, static_cast<unsigned int>(ready[1] - 1), 0);
      close_range(static_cast<unsigned int>(ready[1] + 1), ~0U, 0);
      prctl(PR_SET_NAME, name, 0, 0, 0);
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const char held = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (write(ready[1], &held, 1) != 1 || held != 'y') _exit(1);
      for (;;)
        pause();
    }
    close(ready[1]);
    char held = 'n';
    if (pid_ > 0 && read(ready[0], &held, 1) == 1) holding_ = held == 'y';
    close(ready[0]);
  }
  ~LockHoldingProcess() { Release(); }
  LockHoldingProcess(const LockHoldingProcess&) = delete;
  LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;

  bool holding() const { return holding_; }
  pid_t pid() const { return pid_; }

  // Ends the child; its lock is gone when this returns.
  void Release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

}  // namespace qm4::testing
