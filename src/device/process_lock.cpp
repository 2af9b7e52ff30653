// The cross-process lock: one flock'ed file per user, created private and never reached through a link.
#include "device/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qm4::device {

std::string ProcessLockPath() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeDir != nullptr && runtimeDir[0] == '/') return std::string(runtimeDir) + "/qm4-config.lock";
  return "/tmp/qm4-config-" + std::to_string(getuid()) + ".lock";
}

ProcessLock::ProcessLock(const std::string& path) {
  // O_NOFOLLOW: in a shared directory such as /tmp another user could plant a link to a file of ours.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // A file someone else made could be held by them for ever; only our own regular file serialises anything.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return;
  }
  int result = 0;
  do {
    result = flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

ProcessLock::~ProcessLock() {
  // Closing the only descriptor of the open file releases the flock.
  if (fd_ >= 0) close(fd_);
}

}  // namespace qm4::device
