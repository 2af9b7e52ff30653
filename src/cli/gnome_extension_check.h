// The doctor's line about the GNOME Shell extension that tells qm4-agent the focus on GNOME's Wayland session.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace qm4::cli {

// The extension's state as the running Shell tells it: nullopt when no GNOME Shell answers on the session bus.
enum class GnomeExtensionState { unknown, disabled, enabled };
using GnomeExtensionAsk = std::function<std::optional<GnomeExtensionState>()>;

// One line, only on a GNOME Wayland session (XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE): "GNOME Shell extension: ok" or
// what is wrong, the one command that enables it and that GNOME finds a newly installed extension only at the next
// login. ask is empty to ask the Shell on the session bus.
void CheckGnomeExtension(std::ostream& out, const GnomeExtensionAsk& ask = {});

}  // namespace qm4::cli
