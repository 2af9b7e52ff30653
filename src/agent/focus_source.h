// Where the agent learns which application has the keyboard focus: X11 (EWMH), the wlroots compositors'
// foreign-toplevel protocol, a KWin script or a GNOME Shell extension, or nowhere.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sd_bus;

namespace qm4::agent {

// The focused window's application as the desktop names it: app is the name shown (the WM_CLASS class on X11, the
// app_id or X class on Wayland, the resource class on KWin; "" for no window); instance is a second name rules may
// name too (X11's WM_CLASS instance, KWin's desktop file name, GNOME's app ID).
struct FocusedApp {
  std::string app;
  std::string instance;
  friend bool operator==(const FocusedApp&, const FocusedApp&) = default;
};

// How far the desktop lets the agent follow the focus, and through what.
enum class DesktopSupport { x11, wlroots, kwin, gnome, unavailable };

// The source's name in the status ("X11", "KWin", ...).
const char* SupportName(DesktopSupport support);
// Its identifier on the agent's D-Bus interface ("x11", "kwin", ...).
const char* SupportId(DesktopSupport support);

// A name as a desktop reported it, made fit for the bus and for notices: valid UTF-8 (bytes that are not are read as
// Latin-1, the encoding of X11's STRING properties) and at most kMaxAppNameBytes long.
constexpr std::size_t kMaxAppNameBytes = 256;
std::string DesktopName(std::string_view raw);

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

// A desktop that offers the agent no way to learn the focus; reason goes in the status.
std::unique_ptr<FocusSource> MakeUnavailableFocusSource(std::string reason);

// The wlroots compositors (sway, labwc, Wayfire, river, Hyprland, phoc): zwlr_foreign_toplevel_manager_v1, the
// activated toplevel's app_id. display is as for wl_display_connect; null when the display cannot be reached or does
// not offer the protocol.
std::unique_ptr<FocusSource> MakeWlrootsFocusSource(const char* display = nullptr);

// KWin: the shipped script (found as qm4-config/kwin/focus-report.js in the XDG data folders), loaded through
// org.kde.KWin's /Scripting, reports each activation to the agent's object on bus; unloaded when the source goes.
// Null when KWin does not answer or the script is not installed.
std::unique_ptr<FocusSource> MakeKWinFocusSource(sd_bus* bus);

// GNOME Shell: the shipped extension (session::kGnomeExtensionUuid) reports each focus change to the agent's object
// on bus. While the extension is not enabled the source is unavailable and says how to enable it.
std::unique_ptr<FocusSource> MakeGnomeFocusSource(sd_bus* bus);

// Picks the source for this session from XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE and what answers: KWin's script on
// KDE, the Shell extension on GNOME's Wayland session, the foreign-toplevel protocol on any other Wayland compositor
// that offers it, X11 on an X session; unavailable otherwise. bus may be
// null (no KWin or GNOME source then).
std::unique_ptr<FocusSource> MakeSessionFocusSource(sd_bus* bus = nullptr);

}  // namespace qm4::agent
