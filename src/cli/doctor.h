// `qm4ctl doctor`: finds out, one check at a time, whether the mouse can be used, and names the fix for each check
// that fails. Checks the USB bus, the hidraw nodes, this user's access to them, the udev rule and whether udev applied
// it, the device lock, and the login session.
#pragma once

#include <sys/types.h>

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qm4::cli {

inline constexpr std::string_view kUdevRuleName = "60-qm4-config.rules";

// What logind says of the session this process belongs to.
struct SeatSession {
  bool found = false;  // the process belongs to a login session
  std::string id;
  std::string seat;  // empty for a session without a seat
  bool remote = false;
  bool active = false;
};

// Where doctor looks. The USB bus, the hidraw nodes and the udev database come from libudev (and so follow a umockdev
// testbed); the rest can be pointed elsewhere by tests.
struct DoctorPlaces {
  // In udev's order of precedence: a file in an earlier folder hides one of the same name in a later folder.
  std::vector<std::string> ruleFolders = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                          "/lib/udev/rules.d"};
  std::string proc = "/proc";
  std::function<SeatSession()> session;  // empty: ask logind about this process
};

// Runs every check in order and prints one line for each: "CHECK: ok (...)" or "CHECK: WHAT IS WRONG; fix: WHAT TO
// DO", then a verdict. Returns kExitOk when the mouse can be used now (present, every hidraw node opens, no other
// program holds it), kExitNoMouse otherwise.
int RunDoctor(const DoctorPlaces& places, std::ostream& out);

// How the file at path may be opened: "crw-rw---- root:input, you are in its group; ACL entry for you: rw-". The ACL
// part is one of "no ACL entries" (none for named users), "no ACL entry for you", "ACL entry for you: PERMS", "no ACL
// support here". Empty when the file cannot be found.
std::string DescribeAccess(const std::string& path);

// The program that holds a flock on the file at (device, inode), read from PROC/locks and PROC/PID/comm, as
// "NAME (pid N)"; "pid N" when its name cannot be read; empty when no holder is listed.
std::string LockHolder(const std::string& proc, dev_t device, ino_t inode);

}  // namespace qm4::cli
