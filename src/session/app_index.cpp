// The index of installed applications: the folders walked here, bounded, each entry parsed by GLib (GKeyFile for the
// syntax and the localised names, GDesktopAppInfo for Type, TryExec, Exec, NoDisplay and OnlyShowIn), and mapped to
// the ID a focus source reports.
#include "session/app_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace qm4::session {

namespace {

// A desktop entry is a few kilobytes; anything larger is not read.
constexpr std::size_t kEntryCap = 64 * 1024;
// How many entries one listing reads at most, over all folders.
constexpr std::size_t kEntriesCap = 5000;
// Desktop IDs name subfolders with '-': applications/vendor/app.desktop is vendor-app.desktop.
constexpr int kFolderDepth = 3;

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
struct GUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct KeyFileFree {
  void operator()(GKeyFile* p) const { g_key_file_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// The whole file when it is a plain file of at most kEntryCap bytes (symbolic links are followed: Flatpak's exports
// are links into its installation), else nothing.
std::optional<std::string> ReadEntry(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= kEntryCap) {
    text.resize(kEntryCap + 1);
    std::size_t filled = 0;
    for (;;) {
      const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
      if (filled == text.size()) break;
    }
    text.resize(filled);
    if (filled > kEntryCap) text.clear();
  }
  ::close(fd);
  if (text.empty()) return std::nullopt;
  return text;
}

std::string Basename(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Programs that only start another one: their name says nothing about the window.
bool IsLauncher(const std::string& program) {
  static const std::set<std::string> kLaunchers = {"env", "sh", "bash", "dash", "flatpak", "snap", "sudo", "pkexec"};
  return kLaunchers.count(program) > 0;
}

std::string IconText(GAppInfo* info) {
  GIcon* icon = g_app_info_get_icon(info);
  if (icon == nullptr) return {};
  if (G_IS_THEMED_ICON(icon)) {
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    return names != nullptr && names[0] != nullptr ? names[0] : "";
  }
  if (G_IS_FILE_ICON(icon)) {
    const GText path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
    return path ? path.get() : "";
  }
  return {};
}

// The entry, or nothing when a menu would not show it. Hidden entries still take their desktop ID (the caller marks it
// seen before asking).
std::optional<KnownApp> ReadApp(const std::string& text, const std::string& desktopId, WindowSystem system) {
  const std::unique_ptr<GKeyFile, KeyFileFree> keys(g_key_file_new());
  if (!g_key_file_load_from_data(keys.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  if (!g_key_file_has_group(keys.get(), kGroup)) return std::nullopt;
  if (g_key_file_get_boolean(keys.get(), kGroup, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr)) return std::nullopt;
  // Checks Type=Application, TryExec and that Exec's program is installed.
  const std::unique_ptr<GDesktopAppInfo, GUnref> info(g_desktop_app_info_new_from_keyfile(keys.get()));
  if (!info) return std::nullopt;
  GAppInfo* app = G_APP_INFO(info.get());
  if (!g_app_info_should_show(app)) return std::nullopt;

  const std::string fileName = desktopId.substr(0, desktopId.size() - std::string_view(".desktop").size());
  const char* wmClass = g_desktop_app_info_get_startup_wm_class(info.get());
  const GText flatpak(g_desktop_app_info_get_string(info.get(), "X-Flatpak"));
  std::string program;
  if (flatpak && *flatpak) {
    program = flatpak.get();
  } else if (const char* executable = g_app_info_get_executable(app)) {
    program = Basename(executable);
    if (IsLauncher(program)) program.clear();
  }

  std::vector<std::string> ids;
  const auto add = [&](const std::string& id) {
    if (id.empty()) return;
    if (std::none_of(ids.begin(), ids.end(), [&](const std::string& have) { return SameAppName(have, id); })) {
      ids.push_back(id);
    }
  };
  if (system == WindowSystem::wayland) {
    add(fileName);
    add(wmClass != nullptr ? wmClass : "");
    add(program);
  } else {
    add(wmClass != nullptr ? wmClass : "");
    add(program);
    add(fileName);
  }
  if (ids.empty()) return std::nullopt;

  KnownApp known;
  known.id = ids.front();
  known.otherIds.assign(ids.begin() + 1, ids.end());
  const char* name = g_app_info_get_name(app);
  known.name = name != nullptr && *name != '\0' && g_utf8_validate(name, -1, nullptr) ? name : known.id;
  known.icon = IconText(app);
  known.desktopId = desktopId;
  return known;
}

// Walks one applications/ folder (and its subfolders) in name order.
void Walk(const std::string& path, const std::string& prefix, int depth, WindowSystem system,
          std::set<std::string>& seen, std::size_t& budget, std::vector<KnownApp>& out) {
  if (depth > kFolderDepth) return;
  const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* listing = ::fdopendir(dir);
  if (listing == nullptr) {
    ::close(dir);
    return;
  }
  std::vector<std::pair<std::string, bool>> names;  // name, is a folder
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, 0) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      names.emplace_back(name, true);
    } else if (name.size() > 8 && name.ends_with(".desktop")) {
      names.emplace_back(name, false);
    }
    if (names.size() > kEntriesCap) break;
  }
  std::sort(names.begin(), names.end());
  for (const auto& [name, folder] : names) {
    if (budget == 0) break;
    if (folder) {
      Walk(path + "/" + name, prefix + name + "-", depth + 1, system, seen, budget, out);
      continue;
    }
    const std::string desktopId = prefix + name;
    if (seen.count(desktopId) > 0) continue;
    --budget;
    const std::optional<std::string> text = ReadEntry(dir, name.c_str());
    if (!text) continue;
    seen.insert(desktopId);
    if (std::optional<KnownApp> app = ReadApp(*text, desktopId, system)) out.push_back(std::move(*app));
  }
  ::closedir(listing);
}

}  // namespace

WindowSystem SessionWindowSystem() {
  return Env("WAYLAND_DISPLAY").empty() ? WindowSystem::x11 : WindowSystem::wayland;
}

AppIndexPlaces SessionAppIndexPlaces() {
  AppIndexPlaces places;
  std::string dataHome = Env("XDG_DATA_HOME");
  if (dataHome.empty() || dataHome[0] != '/') {
    const std::string home = Env("HOME");
    dataHome = home.empty() ? std::string() : home + "/.local/share";
  }
  if (!dataHome.empty()) places.dataDirs.push_back(WithoutTrailingSlash(dataHome));
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share/:/usr/share/";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, colon - start);
    if (!dir.empty() && dir[0] == '/') places.dataDirs.push_back(WithoutTrailingSlash(dir));
    start = colon + 1;
  }
  // A session started before Flatpak or Snap was installed lacks their exports in XDG_DATA_DIRS.
  std::vector<std::string> exports;
  if (!dataHome.empty()) exports.push_back(dataHome + "/flatpak/exports/share");
  exports.emplace_back("/var/lib/flatpak/exports/share");
  exports.emplace_back("/var/lib/snapd/desktop");
  for (const std::string& dir : exports) {
    if (std::find(places.dataDirs.begin(), places.dataDirs.end(), dir) == places.dataDirs.end()) {
      places.dataDirs.push_back(dir);
    }
  }
  return places;
}

std::vector<KnownApp> InstalledApps(const AppIndexPlaces& places, WindowSystem system) {
  std::vector<KnownApp> found;
  std::set<std::string> seen;
  std::size_t budget = kEntriesCap;
  for (const std::string& dir : places.dataDirs)
    Walk(dir + "/applications", "", 0, system, seen, budget, found);

  // One row per ID: the entry of higher precedence keeps it.
  std::vector<KnownApp> apps;
  for (KnownApp& app : found) {
    if (FindKnownApp(apps, app.id) == nullptr) apps.push_back(std::move(app));
  }
  const auto key = [](const KnownApp& app) {
    const GText folded(g_utf8_casefold(app.name.c_str(), -1));
    return std::string(folded ? folded.get() : app.name.c_str());
  };
  std::vector<std::pair<std::string, KnownApp>> keyed;
  keyed.reserve(apps.size());
  for (KnownApp& app : apps)
    keyed.emplace_back(key(app), std::move(app));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  apps.clear();
  for (auto& [sortKey, app] : keyed)
    apps.push_back(std::move(app));
  return apps;
}

const KnownApp* FindKnownApp(const std::vector<KnownApp>& apps, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const KnownApp& app : apps) {
    if (SameAppName(app.id, id)) return &app;
  }
  for (const KnownApp& app : apps) {
    for (const std::string& other : app.otherIds) {
      if (SameAppName(other, id)) return &app;
    }
  }
  return nullptr;
}

bool SameAppName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace qm4::session
