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

// Start-up, and a read the user asks for: opens the configuration interface, makes up to five attempts at the device
// information, starts the event listener (so no event of the mouse's own buttons is lost meanwhile), then makes up
// to five attempts at the block; attempts are 100 ms apart. Nothing is read from a mouse that did not open. Stops
// early once waits are cancelled (the mouse went away).
MouseReading ReadMouseAtStartUp();

// Arrival: the same after waiting for the mouse to settle.
MouseReading ReadMouseOnArrival();

// Reads the block once more, as after a write that the mouse's own buttons may have overtaken.
MouseReading ReadBlockBack();

// True when the mouse's configuration collection is listed: after a failed transfer, false means it has gone.
bool MousePresent();

// What a write or a reset found.
struct WriteOutcome {
  bool opened = false;
  bool accessDenied = false;
  bool written = false;
  bool gone = false;  // it failed because the mouse is no longer there
};

// Opens the mouse when none is open, then writes config with the three attempts.
WriteOutcome WriteMouse(const MouseConfig& config);

struct ResetOutcome {
  bool opened = false;
  bool accessDenied = false;
  bool confirmed = false;
  // The block read back from the mouse afterwards, confirmed or not.
  bool blockRead = false;
  ConfigBlock block{};
  bool gone = false;
};

// Opens the mouse when none is open, resets it to its factory settings and reads back what it holds: the factory
// block keeps bytes of the mouse's own that no default can stand for.
ResetOutcome ResetMouse();

// Removal: closes the configuration interface and clears g_deviceFound.
void ForgetMouse();

}  // namespace qm4::device
