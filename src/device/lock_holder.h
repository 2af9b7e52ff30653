// Who holds a file lock, as far as /proc tells: for the message of a program that waits for the mouse.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace qm4::device {

// A process that holds a lock.
struct LockHolder {
  pid_t pid = 0;
  // Its name from /proc/PID/comm, control characters shown as '?'; empty when it cannot be read.
  std::string program;
};

// The pid of the process holding an flock on the file with these device and inode numbers, found in `locks` (the text
// of /proc/locks); waiters and other kinds of lock are passed over. nullopt when none shows, or when its pid is not
// known in this pid namespace.
std::optional<pid_t> FlockHolderPid(std::string_view locks, dev_t device, ino_t inode);

// The holder of an flock on the file with these device and inode numbers, from PROC/locks and PROC/PID/comm (proc is
// "/proc" but in tests). nullopt when it cannot be known. The one reader of /proc/locks.
std::optional<LockHolder> FindFlockHolder(const std::string& proc, dev_t device, ino_t inode);

// The same for the file open as fd, from /proc.
std::optional<LockHolder> FindFlockHolder(int fd);

// "cat (pid 12)", "another program (pid 12)" when the name is hidden, or "another program".
std::string DescribeLockHolder(const std::optional<LockHolder>& holder);

}  // namespace qm4::device
