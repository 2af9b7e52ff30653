// The device operations of every front end as whole sequences of commands, waits and retries. Each runs on the
// device worker (or inline, in qm4ctl and the agent) with the device lock held, touches only the device link (never
// g_config or g_appliedConfig) and returns what it found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/mouse_config.h"
#include "device/change_stamp.h"
#include "device/commands.h"

namespace qm4::device {

// What reading the mouse found.
struct MouseReading {
  // What the read was to fetch.
  bool infoAsked = true;
  bool blockAsked = true;
  bool opened = false;
  bool accessDenied = false;  // a collection of the mouse exists but this user may not open it
  bool infoRead = false;
  DeviceInfo info{};
  bool blockRead = false;
  ConfigBlock block{};
  // The mouse's change stamp when the block was read, and the file that carries it (see change_stamp.h).
  std::optional<Stamp> stamp;
  std::string stampPath;
  // A transfer failed and the mouse is no longer listed: it has gone.
  bool gone = false;
  // The job was cancelled (the mouse went away) before it touched the mouse: nothing was read.
  bool cancelled = false;
  // A stamp check found the stamp where the reader last saw it, so the block was not read.
  bool unchanged = false;
};

// Start-up, and a read the user asks for: opens the configuration interface, makes up to five attempts at the device
// information, starts the event listener (so no event of the mouse's own buttons is lost meanwhile), then makes up
// to five attempts at the block; attempts are 100 ms apart. Nothing is read from a mouse that did not open. Stops
// early once waits are cancelled (the mouse went away).
MouseReading ReadMouseAtStartUp();

// Arrival: the same after waiting for the mouse to settle.
MouseReading ReadMouseOnArrival();

// A command's read (qm4ctl): opens the configuration interface and makes up to five attempts at what it asks for,
// without the event listener.
MouseReading ReadMouseForCommand(bool info, bool block);

// Reads the block once more, as after a write that the mouse's own buttons may have overtaken.
MouseReading ReadBlockBack();

// After a change notice: reads the block only when the change stamp moved from seen (or cannot be known); otherwise
// returns with unchanged set and nothing sent to the mouse.
MouseReading ReadBlockIfStampMoved(std::optional<Stamp> seen);

// True when the mouse's configuration collection is listed: after a failed transfer, false means it has gone.
bool MousePresent();

// What the writer last knew of the mouse: the change stamp and the block of its last read or write. Without check, the
// writer knows nothing to keep (the mouse's state is unknown, as after an unconfirmed reset) and writes at once.
struct WriteGuard {
  bool check = false;
  std::optional<Stamp> seenStamp;
  ConfigBlock lastKnown{};
};

// True when a and b agree in every byte the tool encodes, except the active level and the polling rate, which the
// mouse's own buttons change: the guard's test for another program's write. The bytes the tool never writes are the
// mouse's own and say nothing of other programs.
bool SameOutsideOwnChanges(const ConfigBlock& a, const ConfigBlock& b);

// What a write or a reset found.
struct WriteOutcome {
  bool opened = false;
  bool accessDenied = false;
  // Another program changed the mouse since the writer last knew it: nothing was written, and block holds what the
  // mouse holds now.
  bool overtaken = false;
  // The mouse accepted the block (its status byte), within the three attempts.
  bool accepted = false;
  // At least one frame reached the mouse: without accepted, it may hold the block or what it held before.
  bool delivered = false;
  // block holds what the mouse holds: when overtaken, or after an accepted write that was to be verified.
  bool blockRead = false;
  ConfigBlock block{};
  std::optional<Stamp> stamp;
  bool gone = false;       // it failed because the mouse is no longer there
  bool cancelled = false;  // the job was cancelled before it touched the mouse
};

// Opens the mouse when none is open and, unless another program wrote since `guard`, writes config with the three
// attempts. The change stamp tells without a transfer whether another program wrote; only when it moved (or cannot
// be known) is the block read first, and compared with SameOutsideOwnChanges. With verify, an accepted block is read
// back (whether the mouse holds config is then the caller's judgement, with BlockHolds).
WriteOutcome WriteMouse(const MouseConfig& config, const WriteGuard& guard, bool verify = false);

// True when the block holds config in every byte the tool writes.
bool BlockHolds(const ConfigBlock& block, const MouseConfig& config);

struct ResetOutcome {
  bool opened = false;
  bool accessDenied = false;
  bool confirmed = false;
  // The block read back from the mouse afterwards, confirmed or not.
  bool blockRead = false;
  ConfigBlock block{};
  std::optional<Stamp> stamp;
  bool gone = false;
  bool cancelled = false;
};

// Opens the mouse when none is open, resets it to its factory settings and reads back what it holds: the factory
// block keeps bytes of the mouse's own that no default can stand for.
ResetOutcome ResetMouse();

// Removal: closes the configuration interface and clears g_deviceFound.
void ForgetMouse();

}  // namespace qm4::device
