// Every text about the mouse session that the window, qm4ctl and the agent show, in one copy (UTF-8).
#pragma once

#include <cstdint>
#include <string>

namespace qm4::session {

// What the session is doing, or what it knows of the mouse.
enum class Status {
  reading,             // a read of the mouse is under way
  writing,             // a write ("APPLY", the level switch, a profile) is under way
  resetting,           // a factory reset is under way
  connected,           // the pages hold what the mouse holds
  noMouse,             // no mouse is plugged in
  noMouseNoDetection,  // no mouse, and plug-in detection is unavailable
  settingsNotRead,     // the mouse is there, but its settings could not be read
  versionNotRead,      // the mouse is there, but it did not answer the request for its firmware version
  uncertain,           // a reset was not confirmed and could not be read back
  writeUnconfirmed,    // a write reached the mouse but was never confirmed: it holds the new settings or the old
  changedElsewhere,    // another program changed the mouse's settings; the window shows them now
};

// The status line's text.
std::string StatusText(Status status);

// The mouse is there but closed to this user, and how to fix that: a first paragraph, a blank line, the fix.
std::string AccessDeniedText();

// No mouse with the tool's USB IDs is listed.
std::string NotFoundText();

// The firmware version without a prefix: the version's hex digit string read back as a decimal number, in hundredths
// ("1.05" for 0x0105; a letter ends the number, so 0x01A0 gives "0.01").
std::string FirmwareVersionText(std::uint16_t version);

// Another program changed the mouse's settings between this one's read and its write; nothing was written.
std::string OvertakenText();

// The mouse accepted a write but, read back, holds other settings than were written.
std::string NotHeldText();

}  // namespace qm4::session
