// Picking a window with the mouse on X11, as a person picks one for xprop: the pointer is grabbed with a crosshair, the
// next click chooses the window under it, and its client window's WM_CLASS names the application. Plain C++ over xcb,
// on a connection of its own; no Qt.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qm4::app {

// What a pick ended with.
struct WindowPickResult {
  enum class Kind { picked, cancelled, failed };
  Kind kind = Kind::failed;
  std::string app;       // WM_CLASS class (what the agent reports); "" when the window has none
  std::string instance;  // WM_CLASS instance
  std::string why;       // for failed: a sentence saying what went wrong
};

// One pick. Start() grabs the pointer; the caller watches fd() and calls Take() whenever it is readable, until a
// result comes. A left click picks, any other button or a key cancels. The grab ends with the result or when the
// object goes.
class X11WindowPick {
 public:
  X11WindowPick();
  ~X11WindowPick();
  X11WindowPick(const X11WindowPick&) = delete;
  X11WindowPick& operator=(const X11WindowPick&) = delete;

  // Connects to display (as for xcb_connect; null for $DISPLAY) and grabs the pointer; false with a sentence in why
  // when the display cannot be opened or another program holds the pointer.
  bool Start(const char* display, std::string* why);
  int fd() const;
  // Reads what waits without blocking; the result once the pick has ended.
  std::optional<WindowPickResult> Take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qm4::app
