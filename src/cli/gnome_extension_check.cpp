// Asks GNOME Shell about the agent's extension (org.gnome.Shell.Extensions GetExtensionInfo) for the doctor.
#include "cli/gnome_extension_check.h"

#include <strings.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <string_view>

#include "session/desktop_texts.h"
#include "session/translation.h"

namespace qm4::cli {

namespace {

// Returns true only when XDG_SESSION_TYPE is exactly "wayland" and one colon-separated entry of
// XDG_CURRENT_DESKTOP is "GNOME" in any case. For example, "ubuntu:GNOME" matches on its second
// entry, while "GNOME-Classic" never matches because the entry must be exactly five characters
// long.
bool GnomeWayland() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (type == nullptr || std::string_view(type) != "wayland" || desktops == nullptr) return false;
  std::string_view list = desktops;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view name = list.substr(0, colon);
    if (name.size() == 5 && strncasecmp(name.data(), "GNOME", 5) == 0) return true;
    // On the last entry find gave npos, substr already took the rest of the list, and nothing
    // follows.
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

// Returns nullopt when the user bus cannot be opened or the method call fails. Otherwise the
// result stays unknown unless an entry keyed "state" reads as a double: a value of 1 gives
// enabled, and any other number gives disabled.
std::optional<GnomeExtensionState> AskShell() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return std::nullopt;
  sd_bus_message* reply = nullptr;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  std::optional<GnomeExtensionState> state;
  if (sd_bus_call_method(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo",
                         &error, &reply, "s", session::kGnomeExtensionUuid) >= 0 &&
      sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "{sv}") >= 0) {
    state = GnomeExtensionState::unknown;  // an empty description: the running Shell does not know it
    // Each dictionary entry holds a string key followed by a variant; the loop stops when entering
    // returns 0 at the end of the array, or on a read error.
    while (sd_bus_message_enter_container(reply, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
      const char* key = nullptr;
      double value = 0;
      if (sd_bus_message_read(reply, "s", &key) < 0) break;
      // A "state" value that does not read as a double goes to the skip branch, like the value of
      // any other key.
      if (std::string_view(key) == "state" && sd_bus_message_read(reply, "v", "d", &value) >= 0) {
        state = value == 1 ? GnomeExtensionState::enabled : GnomeExtensionState::disabled;
      } else if (sd_bus_message_skip(reply, "v") < 0) {
        break;
      }
      // Leaving the entry is needed before the next enter_container can reach the following entry.
      sd_bus_message_exit_container(reply);
    }
  }
  // These calls run on every path out, including when the call failed and reply stayed null.
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return state;
}

}  // namespace

// Prints nothing outside a GNOME Wayland session. Tests pass ask to stand in for the bus, and an
// empty ask queries the running Shell.
void CheckGnomeExtension(std::ostream& out, const GnomeExtensionAsk& ask) {
  if (!GnomeWayland()) return;
  const std::optional<GnomeExtensionState> state = ask ? ask() : AskShell();
  using session::Substitute;
  using session::Translate;
  const std::string check =
      Substitute(Translate("GNOME Shell extension {uuid}"), {{"uuid", session::kGnomeExtensionUuid}});
  if (!state) {
    out << Substitute(Translate("{check}: not checked (GNOME Shell does not answer on the session bus)"),
                      {{"check", check}})
        << '\n';
  } else if (*state == GnomeExtensionState::enabled) {
    out << Substitute(Translate("{check}: ok (it tells qm4-agent the focused application)"), {{"check", check}})
        << '\n';
  } else {
    // The unknown and disabled states print the same fix command and login note, and differ only
    // in how they describe the state.
    const char* text = *state == GnomeExtensionState::unknown
                           ? Translate(
                                 "{check}: not known to the running Shell, so qm4-agent cannot switch by "
                                 "application; fix: {command} ({login})")
                           : Translate(
                                 "{check}: not enabled, so qm4-agent cannot switch by application; fix: "
                                 "{command} ({login})");
    out << Substitute(text, {{"check", check},
                             {"command", session::kGnomeExtensionEnable},
                             {"login", Translate(session::kGnomeExtensionLogin)}})
        << '\n';
  }
}

}  // namespace qm4::cli
