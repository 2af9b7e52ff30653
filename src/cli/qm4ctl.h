// qm4ctl, the command line on the config and device layers: parses its arguments, runs one command on the mouse (or
// the virtual mouse) and returns the exit code.
#pragma once

#include <iosfwd>

namespace qm4::device {
class HidBackend;
}

namespace qm4::cli {

// Exit codes, as the manual page documents them.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;    // bad usage or input: arguments, files, refused profiles and values
constexpr int kExitNoMouse = 2;  // the mouse is absent, or this user may not open it
constexpr int kExitDevice = 3;   // the mouse refused a command, or holds other settings than were written

// Where a run reads and writes. Tests may hand in a mouse of their own, used (without the protocol's waits) unless
// --virtual is given.
struct Environment {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  device::HidBackend* backend = nullptr;
};

// Runs one command line. Leaves the device layer's program-wide state as it found it at program start.
int RunQm4ctl(int argc, const char* const* argv, const Environment& env);

// Ends a running `watch`. Async-signal-safe: watch calls it from its SIGINT and SIGTERM handlers; tests call it too.
void RequestWatchStop();

}  // namespace qm4::cli
