// Where the agent learns which application has the keyboard focus: X11 (EWMH), sway's IPC socket, or nowhere.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qm4::agent {

// The focused window's application as the desktop names it: app is the name shown (the WM_CLASS class on X11, the
// app_id or X class on sway; "" for no window); instance is X11's WM_CLASS instance, which rules may name too.
struct FocusedApp {
  std::string app;
  std::string instance;
  friend bool operator==(const FocusedApp&, const FocusedApp&) = default;
};

// How far the desktop lets the agent follow the focus.
enum class DesktopSupport { x11, sway, unavailable };

// A desktop's report of the focused application. The agent polls fd() and calls Take() when it is readable; nothing
// here sleeps or polls on its own.
class FocusSource {
 public:
  virtual ~FocusSource() = default;
  virtual DesktopSupport support() const = 0;
  // Readable while news may wait; -1 for a source that never reports.
  virtual int fd() const = 0;
  // Reads what waits without blocking. Returns the focused application when it changed, nothing otherwise.
  virtual std::optional<FocusedApp> Take() = 0;
  // Set once the connection to the desktop is gone for good: the agent then exits.
  virtual bool broken() const = 0;
  // One line for the status: which desktop, or why switching by application is unavailable.
  virtual std::string description() const = 0;
};

// X11: the root window's _NET_ACTIVE_WINDOW and that window's WM_CLASS (its class part), followed through
// PropertyNotify events. display is as for xcb_connect; null when the display cannot be opened.
std::unique_ptr<FocusSource> MakeX11FocusSource(const char* display = nullptr);

// sway: window focus events on its IPC socket. Null when the socket cannot be reached or refuses the subscription.
std::unique_ptr<FocusSource> MakeSwayFocusSource(const std::string& socketPath);

// A desktop that offers the agent no way to learn the focus; reason goes in the status.
std::unique_ptr<FocusSource> MakeUnavailableFocusSource(std::string reason);

// Picks the source for this session from its environment: sway when SWAYSOCK is set, unavailable on any other
// Wayland desktop (WAYLAND_DISPLAY set: an X display there is Xwayland's, which sees only X clients), X11 when
// DISPLAY is set.
std::unique_ptr<FocusSource> MakeSessionFocusSource();

}  // namespace qm4::agent
