// What the agent, `qm4ctl doctor` and the window say about the GNOME Shell extension that tells the agent the focus.
#pragma once

#include "config/text_marks.h"

namespace qm4::session {

inline constexpr const char* kGnomeExtensionUuid = "qm4-focus@tarnwell.com";
inline constexpr const char* kGnomeExtensionEnable = "gnome-extensions enable qm4-focus@tarnwell.com";
// Shown translated (session::Translate).
inline constexpr const char* kGnomeExtensionLogin =
    QM4_N_("GNOME finds a newly installed extension only after the next login");

}  // namespace qm4::session
