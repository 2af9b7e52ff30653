// The session's texts.
#include "session/session_texts.h"

#include <cstdio>

#include "device/device_ids.h"
#include "session/translation.h"

namespace qm4::session {

// Every enumerator has a case that returns its text passed through Translate, so the catalog's
// text is shown when it has one and the English text otherwise.
std::string StatusText(Status status) {
  switch (status) {
    case Status::reading:
      return Translate("Reading the mouse\u2026");
    case Status::writing:
      return Translate("Writing\u2026");
    case Status::resetting:
      return Translate("Resetting\u2026");
    case Status::connected:
      return Translate("Mouse connected.");
    case Status::noMouse:
      return Translate("No mouse connected.");
    case Status::noMouseNoDetection:
      return Translate(
          "No mouse connected. Plug-in detection is unavailable: plug the mouse in, then press \u201cRead "
          "Again\u201d.");
    case Status::settingsNotRead:
      return Translate("The mouse's settings could not be read.");
    case Status::versionNotRead:
      return Translate("The mouse did not answer the request for its firmware version.");
    case Status::uncertain:
      return Translate("The reset was not confirmed and the mouse's settings could not be read back.");
    case Status::writeUnconfirmed:
      return Translate(
          "The mouse did not confirm the new settings: it may hold them or the old ones. Press \u201cRead "
          "Again\u201d to see what it holds.");
    case Status::changedElsewhere:
      return Translate(
          "Another program changed the mouse's settings. The window shows what the mouse holds now, with your "
          "changes still to apply on top.");
  }
  // Reached only when status holds a value that names no enumerator, such as one cast from an
  // integer; the status line then gets an empty text.
  return {};
}

std::string AccessDeniedText() {
  // The "\n\n" splits the first paragraph from the fix, the blank line the header promises.
  return Translate(
      "The mouse is plugged in, but this user may not open it.\n\n"
      "To fix this, install the udev rule 60-qm4-config.rules (the tool's package puts it in "
      "/usr/lib/udev/rules.d), then unplug the mouse and plug it back in.");
}

std::string NotFoundText() {
  char id[16];
  // Each ID prints zero-padded to at least four lowercase hex digits, joined by a colon; snprintf
  // cuts the text off rather than overrun the 16 bytes.
  std::snprintf(id, sizeof id, "%04x:%04x", static_cast<unsigned>(device::kVendorId),
                static_cast<unsigned>(device::kProductId));
  // Translation comes first and substitution second, so a translated sentence keeps its {id}
  // placeholder and the ID itself is never looked up in the catalog.
  return Substitute(Translate("No QM4 mouse found (USB ID {id})."), {{"id", id}});
}

std::string FirmwareVersionText(std::uint16_t version) {
  // The version carries decimal digits in hex form; a letter ends the number, as a decimal read would.
  char digits[8];
  // The version is printed as hex, so 0x0105 becomes "105"; a 16-bit value gives at most four
  // digits, which fit in 8 bytes.
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(version));
  unsigned value = 0;
  // The loop stops at the first non-digit or at the terminating NUL: "105" gives 105, while "1a0"
  // stops at 'a' and gives 1.
  for (const char* p = digits; *p >= '0' && *p <= '9'; ++p)
    value = value * 10 + static_cast<unsigned>(*p - '0');
  char text[16];
  // Hundredths with two decimals: 105 gives "1.05", 1 gives "0.01", and the largest value, 9999,
  // gives "99.99".
  std::snprintf(text, sizeof text, "%.2f", value / 100.0);
  return text;
}

std::string OvertakenText() {
  return Translate(
      "Another program changed the mouse's settings since they were read, so nothing was written.\n\n"
      "The window now shows what the mouse holds, with your changes still to apply on top of it. Check them, then "
      "press APPLY again.");
}

std::string NotHeldText() {
  return Translate(
      "The mouse accepted the new settings, but read back it holds other settings than were written. The window "
      "shows what it holds.");
}

}  // namespace qm4::session
