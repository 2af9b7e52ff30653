// qm4ctl, the command line on the config and device layers: parses its arguments, runs one command on the mouse (or
// the virtual mouse) and returns the exit code.
#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

namespace qm4::device {
class HidBackend;
}

namespace qm4::cli {

// Exit codes, as the manual page documents them.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;    // bad usage or input: arguments, files, refused profiles and values
constexpr int kExitNoMouse = 2;  // the mouse is absent, or this user may not open it
constexpr int kExitDevice = 3;   // the mouse refused a command, or holds other settings than were written

struct Environment;

// What a command leaves until it has let go of the mouse: writing output files, which may be slow or wait for a
// reader (a FIFO), never happens while another program waits for the mouse. Each runs with the run's own streams.
using AfterLetGo = std::vector<std::function<void(const Environment&)>>;

// Where a run reads and writes. Tests may hand in a mouse of their own, used (without the protocol's waits) unless
// --virtual is given.
struct Environment {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  device::HidBackend* backend = nullptr;
  // While a command may hold the mouse: where it leaves its output files (null: written at once).
  AfterLetGo* afterLetGo = nullptr;
};

// Runs `write` once the command has let go of the mouse, or at once when env has no such list.
void WhenLetGo(const Environment& env, std::function<void(const Environment&)> write);

// Runs one command line. Leaves the device layer's program-wide state as it found it at program start.
int RunQm4ctl(int argc, const char* const* argv, const Environment& env);

// Ends a running `watch`. Async-signal-safe: watch calls it from its SIGINT and SIGTERM handlers; tests call it too.
void RequestWatchStop();

}  // namespace qm4::cli
