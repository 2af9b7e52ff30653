// The profile library: named profiles kept as profile files NAME.json in one folder of the user's configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/mouse_config.h"

namespace qm4::session {

// The library's folder: $XDG_CONFIG_HOME/qm4-config/profiles, else $HOME/.config/qm4-config/profiles (a relative
// XDG_CONFIG_HOME is ignored, as the XDG base directories say). Empty when neither variable gives a folder.
std::string ProfileLibraryDir();

// The longest profile name, in bytes of UTF-8.
inline constexpr std::size_t kProfileNameMaxBytes = 64;

// Why a name cannot be a profile's, or nullopt when it can: not empty, at most kProfileNameMaxBytes of valid UTF-8,
// no path separator ('/' or '\'), no control character, not "." or "..", no leading dot (those are hidden files),
// no space at either end. Both front ends and the rules file use this one check.
std::optional<std::string> ValidateProfileName(std::string_view name);

// One profile of the library as List() finds it.
struct LibraryEntry {
  std::string name;
  bool valid = false;
  std::string reason;  // why it is broken; empty when valid
};

// Named profiles as profile files NAME.json in one folder. Reads validate the whole file (bounded in size, never
// through a symbolic link) with the profile codec; writes are atomic. No call throws: a refusal comes back as a
// sentence for the user.
class ProfileLibrary {
 public:
  explicit ProfileLibrary(std::string dir = ProfileLibraryDir());

  const std::string& Dir() const { return dir_; }

  // Every NAME.json of the folder, sorted by name, broken ones included with their reason. A missing folder is an
  // empty library.
  std::vector<LibraryEntry> List() const;

  // Validates the whole file, then applies it onto `onto` (the mouse's settings) as an import does: settings the file
  // leaves out keep onto's values. On refusal returns the reason and leaves `onto` unchanged.
  std::optional<std::string> Load(std::string_view name, MouseConfig& onto) const;

  // Stores config as NAME.json, replacing a profile of that name atomically. nullopt = saved.
  std::optional<std::string> Save(std::string_view name, const MouseConfig& config);

  // Renames a profile (broken ones too); refuses to replace another profile.
  std::optional<std::string> Rename(std::string_view from, std::string_view to);

  std::optional<std::string> Remove(std::string_view name);

  bool Exists(std::string_view name) const;

  // The valid profiles that `mouse` holds already: loading one onto it would change nothing. Sorted by name.
  std::vector<std::string> HeldBy(const MouseConfig& mouse) const;

 private:
  std::string dir_;
};

}  // namespace qm4::session
