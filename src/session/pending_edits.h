// Pending edits carried over onto newer settings of the mouse.
#pragma once

#include "config/mouse_config.h"

namespace qm4::session {

// Every field (each CPI level and each button on its own) in which edited differs from base is set in onto to
// edited's value; the others keep onto's. So the user's edits stay pending on top of what the mouse now holds, and
// what they left alone follows the mouse.
void KeepPendingEdits(const MouseConfig& base, const MouseConfig& edited, MouseConfig& onto);

}  // namespace qm4::session
