// Focus rules: "while APP has focus, use PROFILE; otherwise DEFAULT", kept in one versioned JSON file beside the
// profile library.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm4::session {

inline constexpr std::string_view kRulesFormat = "qm4-rules";
inline constexpr int kRulesVersion = 1;

// The longest application name a rule holds, in bytes of UTF-8.
inline constexpr std::size_t kAppNameMaxBytes = 255;

// What ProfileForApp returns for the tool's own windows: do not switch. It holds a control character, so it can never
// be a profile's name.
inline constexpr std::string_view kKeepCurrent = "\x01keep-current";

// One rule: while the application named `app` has focus, the mouse holds the profile `profile`.
struct FocusRule {
  std::string app;      // WM_CLASS class or instance on X11, app_id on Wayland; compared without regard to case
  std::string profile;  // a profile of the library
  friend bool operator==(const FocusRule&, const FocusRule&) = default;
};

struct FocusRules {
  std::vector<FocusRule> rules;
  std::string defaultProfile;  // "" = no default: leave the mouse as it is
  friend bool operator==(const FocusRules&, const FocusRules&) = default;
};

// $XDG_CONFIG_HOME/qm4-config/rules.json (else under $HOME/.config), beside the profiles folder.
std::string FocusRulesPath();

// Why an application name cannot stand in a rule, or nullopt: not empty, at most kAppNameMaxBytes of valid UTF-8,
// no control character, no space at either end.
std::optional<std::string> ValidateAppName(std::string_view app);

// Why these rules cannot be stored, or nullopt: every app and profile name valid, no application named twice
// (compared without regard to case), the default empty or a valid profile name.
std::optional<std::string> ValidateFocusRules(const FocusRules& rules);

// The rules file's text, indented by two spaces, ending in a newline.
std::string FocusRulesText(const FocusRules& rules);

// Reads rules from the text of a rules file, validated as a whole (format, version, every key and value). On refusal
// returns the reason and leaves `rules` unchanged.
std::optional<std::string> ParseFocusRules(std::string_view text, FocusRules& rules);

// Reads the rules file (bounded, never through a symbolic link). A missing file is no rules and no default. On
// refusal returns the reason and leaves `rules` unchanged; a broken file is reported, never guessed at.
std::optional<std::string> LoadFocusRules(const std::string& path, FocusRules& rules);

// Validates and writes the rules file atomically; its folder is created (0700) when missing.
std::optional<std::string> SaveFocusRules(const std::string& path, const FocusRules& rules);

// Makes the rules and the default that name profile `from` name `to`; returns how many changed.
std::size_t RenameProfileInRules(FocusRules& rules, std::string_view from, std::string_view to);

// True for the names the tool's own windows report ("qm4-config", "qm4-config-demo", and their WM_CLASS classes and
// Wayland app IDs), compared without regard to case.
bool IsOwnWindow(std::string_view app);

// The profile for the focused application: the rule naming `app` (exact match without regard to case), else the
// default; "" when neither applies. The tool's own windows give kKeepCurrent: the caller does not switch.
std::string ProfileForApp(const FocusRules& rules, std::string_view app);

// The same for a window known by several names (X11's WM_CLASS instance and class): the first rule that names any
// of them; kKeepCurrent when any name is the tool's own.
std::string ProfileForApp(const FocusRules& rules, std::span<const std::string_view> names);

}  // namespace qm4::session
