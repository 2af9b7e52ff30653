// The applications a rule can name: the installed ones from their desktop entries (read with GLib's desktop-entry
// parser), with the name and icon a person knows, each mapped to the ID the desktop's focus source reports. Plain C++
// over GLib; no Qt, so qm4ctl lists the same applications as the window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm4::session {

// What names a focused window: X11 reports the WM_CLASS, Wayland compositors the app_id.
enum class WindowSystem { x11, wayland };

// The window system of this session: Wayland when WAYLAND_DISPLAY is set, else X11.
WindowSystem SessionWindowSystem();

// One application a rule can name.
struct KnownApp {
  std::string id;                     // what the focus source reports and a rule holds
  std::string name;                   // the name a person knows ("Web Browser"); the ID when nothing better is known
  std::string icon;                   // a theme icon name or an absolute file path; "" for none
  std::string desktopId;              // "org.example.Browser.desktop"; "" for an application known only by its window
  std::vector<std::string> otherIds;  // other names the same application may report (the other window system's)
  bool recent = false;                // the agent saw it take the focus lately
  friend bool operator==(const KnownApp&, const KnownApp&) = default;
};

// Where desktop entries are looked for, in order of precedence (the first entry of a desktop ID wins, a hidden one
// hides the ID).
struct AppIndexPlaces {
  std::vector<std::string> dataDirs;  // each holds an applications/ folder
};

// $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share:/usr/share), then the Flatpak and
// Snap export folders of the system and the user when the session's XDG_DATA_DIRS lacks them.
AppIndexPlaces SessionAppIndexPlaces();

// The installed applications that a menu shows (no NoDisplay, Hidden, OnlyShowIn-elsewhere or TryExec-missing
// entries), sorted by name, one per ID. Each file is bounded in size before it is parsed, and the number of files read
// is bounded too; unreadable or broken entries are left out.
//
// The ID for X11 is the entry's StartupWMClass, else its program's name, else the desktop file's name; for Wayland the
// desktop file's name (the app_id convention), else StartupWMClass. A Flatpak export's program is the Flatpak's ID.
std::vector<KnownApp> InstalledApps(const AppIndexPlaces& places, WindowSystem system);

// The application that reports `id` (its ID or one of its other IDs, without regard to case), or null.
const KnownApp* FindKnownApp(const std::vector<KnownApp>& apps, std::string_view id);

// True when two application names are the same for a rule (ASCII letters without regard to case).
bool SameAppName(std::string_view a, std::string_view b);

}  // namespace qm4::session
