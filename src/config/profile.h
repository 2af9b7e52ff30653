// Profile files: every setting of a MouseConfig as JSON, by name and in a person's units, with the bytes that no
// setting names kept as hex, so that a profile written and read back gives the same field bytes of the block.
// The format is described in docs/profile-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/button_functions.h"
#include "config/mouse_config.h"

namespace qm4 {

inline constexpr std::string_view kProfileFormat = "qm4-profile";
inline constexpr int kProfileVersion = 1;

// The largest profile either front end reads, checked before parsing; a real profile is about 1.5 KB.
inline constexpr std::size_t kProfileMaxBytes = 64 * 1024;
// Why a profile of size bytes is refused, as "N bytes, more than a profile may hold (...)"; without a size, for one
// found longer than kProfileMaxBytes while reading.
std::string ProfileTooLargeText(std::optional<std::uintmax_t> size = std::nullopt);

// Why a profile or an assignment was refused: the dotted key it concerns (empty for broken JSON) and what is wrong.
struct ProfileRefusal {
  std::string key;
  std::string reason;
  // "key: reason", or the reason alone when no key applies.
  std::string Text() const;
  friend bool operator==(const ProfileRefusal&, const ProfileRefusal&) = default;
};

// The profile of config as JSON text, indented by two spaces, ending in a newline. Every field is written.
std::string ExportProfile(const MouseConfig& config);

// How an import treats what the profile holds.
struct ProfileImportOptions {
  // Also apply the profile's "carried" bytes. Without it they are checked but config keeps its own: nobody knows
  // what they mean, and they may belong to the unit the profile was saved from.
  bool withCarried = false;
};

// Validates the whole text and only then applies it onto config; settings the text leaves out keep config's values.
// Refuses broken JSON (with its line), a text over kProfileMaxBytes, nesting deeper than a profile has, an object
// with more keys than a profile has, a number beyond a double, an unknown key, a wrong type, a value out of range
// (never clamped), a missing or foreign format and a newer version. On refusal config is unchanged. Never throws;
// the time taken is linear in the text's size.
std::optional<ProfileRefusal> ImportProfile(std::string_view text, MouseConfig& config,
                                            ProfileImportOptions options = {});

// Every setting of config as a dotted key and its value as text, in profile order, for example
// {"cpi_levels.2.x", "800"} or {"buttons.left.function", "mouse:Left"}. List entries are counted from 1.
std::vector<std::pair<std::string, std::string>> ProfileSettings(const MouseConfig& config);

// One change by dotted key, with the value as a person types it: JSON ("1000", "true", "1.2", "[...]") or, when it is
// not JSON, a string ("key:Ctrl+C", "0x5B").
struct ProfileAssignment {
  std::string key;
  std::string value;
};

// "KEY=VALUE" as a person types it, split at the first "="; nullopt without a "=" or with an empty key.
std::optional<ProfileAssignment> ParseProfileAssignment(std::string_view text);

// Applies the assignments to config's profile and validates the result as a whole, as an import does (carried bytes
// included: each was named). On refusal config is unchanged. Never throws.
std::optional<ProfileRefusal> ApplyProfileSettings(std::span<const ProfileAssignment> assignments, MouseConfig& config);

// How a profile writes a button function: "mouse:Left", "key:Ctrl+Shift+A", "fixed-cpi:800x800", "raw:..." and so on.
std::string ProfileFunctionText(const ButtonFunction& function);
// The function a profile text stands for (kind and names compared without regard to case); on failure the reason
// is stored in *why when given.
std::optional<ButtonFunction> ParseProfileFunction(std::string_view text, std::string* why = nullptr);

// One settable key and the values a person may pick from by name, for shell completions: the codec's named values
// in their own spelling (strings unquoted) and every whole number of a range of at most kChoiceRangeLimit numbers.
// Empty for free numbers, texts and button functions.
struct ProfileKeyChoices {
  std::string key;
  std::vector<std::string> values;
};
inline constexpr int kChoiceRangeLimit = 32;

// Every key `ApplyProfileSettings` accepts, in profile order, list entries counted from 1, with its choices. A value
// that depends on another setting (the lift-off distance on glass mode) lists the choices of every case.
std::vector<ProfileKeyChoices> ProfileKeyChoiceTable();
// The same for the mouse in any of states: a value that depends on another setting lists only the choices that
// `ApplyProfileSettings` accepts in one of them.
std::vector<ProfileKeyChoices> ProfileKeyChoiceTable(std::span<const MouseConfig> states);

// The words a button function is built from, for shell completions: whole functions without a value ("mouse:Left",
// "cpi-loop"), the prefixes of those that take one ("fixed-cpi:", "raw:"), the modifier names that may precede a
// key ("Ctrl") and the key names ("A", "F13", "Keypad+"), each in the codec's spelling.
struct ProfileFunctionWords {
  std::vector<std::string> functions;
  std::vector<std::string> valuePrefixes;
  std::vector<std::string> modifiers;
  std::vector<std::string> keys;
};
ProfileFunctionWords ProfileFunctionWordTable();

}  // namespace qm4
