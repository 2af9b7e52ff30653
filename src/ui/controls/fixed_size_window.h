// KeepFixedSize: a window whose size never changes, whatever its title bar offers.
#pragma once

class QWidget;

namespace qm4::ui {

// Fixes the window at its present size (minimum and maximum size alike), drops the
// maximize hint from its flags, and undoes a maximized or full-screen state the moment one arrives (a client-side title
// bar may still draw a maximize button the flags did not remove; a click on it then changes nothing).
void KeepFixedSize(QWidget* window);

}  // namespace qm4::ui
