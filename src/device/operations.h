// The window's device operations as whole sequences of commands, waits and retries. Each runs on the device worker,
// touches only the device link (never g_config or g_appliedConfig) and returns what it found.
#pragma once

#include "config/mouse_config.h"
#include "device/commands.h"

namespace qm4::device {

// What reading the mouse found.
struct MouseReading {
  bool opened = false;
  bool accessDenied = false;  // a collection of the mouse exists but this user may not open it
  bool infoRead = false;
  DeviceInfo info{};
  bool blockRead = false;
  ConfigBlock block{};
};

// Start-up: opens the configuration interface, reads the device information and the block, starts the event
// listener.
MouseReading ReadMouseAtStartUp();

// Arrival: waits for the mouse to settle, opens it, makes up to five attempts each at the device information and the
// block, 100 ms apart, and starts the event listener. Stops early once waits are cancelled (the mouse went away).
MouseReading ReadMouseOnArrival();

// What a write or a reset found.
struct WriteOutcome {
  bool opened = false;
  bool accessDenied = false;
  bool written = false;
};

// Opens the mouse when none is open, then writes config with the three attempts.
WriteOutcome WriteMouse(const MouseConfig& config);

struct ResetOutcome {
  bool opened = false;
  bool accessDenied = false;
  bool confirmed = false;
  // When the reset was not confirmed: the block read back from the mouse.
  bool blockRead = false;
  ConfigBlock block{};
};

// Opens the mouse when none is open, resets it to its factory settings and, when the mouse does not confirm, reads
// back what it holds.
ResetOutcome ResetMouse();

// Removal: closes the configuration interface and clears g_deviceFound.
void ForgetMouse();

}  // namespace qm4::device
