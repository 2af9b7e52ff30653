// The doctor's line about the GNOME Shell extension: only on GNOME's Wayland session, and with the one enabling
// command whenever the extension does not run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli/gnome_extension_check.h"

namespace qm4::cli {
namespace {

// Each case sets the desktop and session type, then CheckGnomeExtension gets the extension's state
// through the lambda, where nullopt means the Shell gave no answer; the whole output must equal
// the expected text.
TEST(GnomeExtensionCheckTest, SaysWhatIsWrongAndTheOneCommandThatEnablesIt) {
  using State = std::optional<GnomeExtensionState>;
  struct Case {
    const char* what;
    const char* desktop;
    const char* session;
    State state;
    const char* said;  // "" for no line at all
  };
  // The ubuntu:GNOME case shows that GNOME is recognised inside a colon-separated list; the X11
  // case shows that GNOME alone is not enough.
  const Case cases[] = {
      {"not GNOME", "KDE", "wayland", GnomeExtensionState::disabled, ""},
      {"GNOME on X11", "GNOME", "x11", GnomeExtensionState::disabled, ""},
      {"enabled", "ubuntu:GNOME", "wayland", GnomeExtensionState::enabled,
       "GNOME Shell extension qm4-focus@tarnwell.com: ok (it tells qm4-agent the focused application)\n"},
      {"disabled", "GNOME", "wayland", GnomeExtensionState::disabled,
       "GNOME Shell extension qm4-focus@tarnwell.com: not enabled, so qm4-agent cannot switch by application; fix: "
       "gnome-extensions enable qm4-focus@tarnwell.com (GNOME finds a newly installed extension only after the next "
       "login)\n"},
      {"installed after login", "GNOME", "wayland", GnomeExtensionState::unknown,
       "GNOME Shell extension qm4-focus@tarnwell.com: not known to the running Shell, so qm4-agent cannot switch by "
       "application; fix: gnome-extensions enable qm4-focus@tarnwell.com (GNOME finds a newly installed extension "
       "only after the next login)\n"},
      {"no Shell on the bus", "GNOME", "wayland", std::nullopt,
       "GNOME Shell extension qm4-focus@tarnwell.com: not checked (GNOME Shell does not answer on the session bus)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // setenv overwrites, so each case sees only its own values; both are unset after the loop so
    // later tests inherit neither.
    setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    setenv("XDG_SESSION_TYPE", c.session, 1);
    std::ostringstream out;
    CheckGnomeExtension(out, [&] { return c.state; });
    // Comparing the whole output also checks the trailing newline and that nothing else is
    // written.
    EXPECT_EQ(out.str(), c.said);
  }
  unsetenv("XDG_CURRENT_DESKTOP");
  unsetenv("XDG_SESSION_TYPE");
}

}  // namespace
}  // namespace qm4::cli
