// Focus rules: the rules file's codec, validated as a whole, and the choice of a profile for the focused application.
#include "session/focus_rules.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <nlohmann/json.hpp>

#include "config/json_reader.h"
#include "session/files.h"
#include "session/profile_library.h"
#include "session/translation.h"

namespace qm4::session {

namespace {

using Json = nlohmann::ordered_json;
using OrderedJson = nlohmann::ordered_json;

// The names the tool's own windows report: the programs' names (WM_CLASS instance; its class is the same name with
// a capital, which the comparison without case covers), the desktop file name Qt gives as Wayland app_id, and the
// tool's application ID.
constexpr std::array<std::string_view, 3> kOwnWindows = {"qm4-config", "qm4-config-demo", "com.tarnwell.qm4config"};

// Compares byte by byte and folds only ASCII A to Z, so "Firefox" matches "firefox", but other
// bytes must be equal. Because both ranges are given, names of different lengths never match.
bool SameWithoutCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// A refusal of the rules file, with the dotted key it concerns.
struct Refused {
  // Already holds the dotted key joined to the sentence, such as "rules.2.app: unknown key", so
  // the catcher returns it as it stands.
  std::string reason;
};

// Leaves by throwing, never by returning. An empty key gives the reason alone, for problems with
// the whole file. Only ParseFocusRules catches the throw and turns it into returned text.
[[noreturn]] void Refuse(const std::string& key, const std::string& reason) {
  throw Refused{key.empty() ? reason : key + ": " + reason};
}

// The bounds of a rules file: a few keys at the top, two in each rule, three levels deep.
constexpr JsonLimits kRulesLimits{
    .maxBytes = kLibraryFileCap, .maxDepth = 16, .maxObjectKeys = 64, .what = QM4_N_("a rules file")};

// Parses the text with the bounded reader; throws Refused.
Json ParseText(std::string_view text) {
  // Size, depth and key-count limits are enforced here, before any key is read. The refusal's own
  // key passes through unchanged.
  Json root;
  if (std::optional<JsonRefusal> refusal = ReadJson(text, kRulesLimits, root)) Refuse(refusal->key, refusal->reason);
  return root;
}

// Builds the dotted key of a sentence: "rules.1" and "app" give "rules.1.app". An empty `where`
// gives the bare key, for top-level keys.
std::string Join(const std::string& where, const std::string& key) {
  if (where.empty()) return key;
  std::string joined = where;
  joined += '.';
  joined += key;
  return joined;
}

// The reference points into `object`, so it is valid only while that JSON lives. A missing key is
// refused at the parent's path, and a wrong type at the key's own path.
const std::string& StringAt(const Json& object, const std::string& key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) Refuse(where, Substitute(Translate("\"{key}\" is missing"), {{"key", key}}));
  if (!it->is_string()) Refuse(Join(where, key), Translate("expected a string"));
  return it->get_ref<const std::string&>();
}

// Refuses at the first key, in file order, that is not in `known`. A misspelt key is reported
// instead of silently ignored.
void RefuseUnknownKeys(const Json& object, std::initializer_list<std::string_view> known, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      Refuse(Join(where, key), Translate("unknown key"));
    }
  }
}

// The format is checked first, then the version, then the keys. A file of another kind or version
// is named as such before its keys are judged unknown.
FocusRules ReadRules(const Json& root) {
  if (!root.is_object()) Refuse("", Translate("expected a JSON object"));
  const auto format = root.find("format");
  if (format == root.end()) Refuse("format", Translate("missing; a rules file begins with \"format\": \"qm4-rules\""));
  if (!format->is_string() || format->get_ref<const std::string&>() != kRulesFormat) {
    Refuse("format", Translate("expected \"qm4-rules\""));
  }
  const auto version = root.find("version");
  if (version == root.end()) Refuse("version", Translate("missing"));
  if (!version->is_number_integer()) Refuse("version", Translate("expected a whole number"));
  // A number above kRulesVersion, such as 2, says the file is too new. Any lower number, such as
  // 0, just says what is expected.
  if (version->get<long long>() != kRulesVersion) {
    Refuse("version", version->get<long long>() > kRulesVersion
                          ? Substitute(Translate("version {version} is newer than this tool reads (1)"),
                                       {{"version", version->dump()}})
                          : std::string(Translate("expected 1")));
  }
  RefuseUnknownKeys(root, {"format", "version", "default", "rules"}, "");

  FocusRules rules;
  // Both "default" and "rules" may be left out. An empty default means no default profile, so the
  // name check is skipped for it.
  if (root.contains("default")) {
    rules.defaultProfile = StringAt(root, "default", "");
    if (!rules.defaultProfile.empty()) {
      if (auto problem = ValidateProfileName(rules.defaultProfile)) Refuse("default", *problem);
    }
  }
  if (root.contains("rules")) {
    const Json& list = root.at("rules");
    if (!list.is_array()) Refuse("rules", Translate("expected a list"));
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Items are counted from 1 in messages: the first item is "rules.1".
      const std::string where = "rules." + std::to_string(i + 1);
      const Json& item = list[i];
      if (!item.is_object()) Refuse(where, Translate("expected an object with \"app\" and \"profile\""));
      RefuseUnknownKeys(item, {"app", "profile"}, where);
      FocusRule rule{StringAt(item, "app", where), StringAt(item, "profile", where)};
      if (auto problem = ValidateAppName(rule.app)) Refuse(where + ".app", *problem);
      if (auto problem = ValidateProfileName(rule.profile)) Refuse(where + ".profile", *problem);
      rules.rules.push_back(std::move(rule));
    }
  }
  // Repeats the per-item checks and adds the duplicate-app check. Its sentence already carries the
  // key, hence the empty key here.
  if (auto problem = ValidateFocusRules(rules)) Refuse("", *problem);
  return rules;
}

}  // namespace

// Empty when ToolConfigDir finds no folder. LoadFocusRules and SaveFocusRules turn an empty path
// into the "no folder" sentence.
std::string FocusRulesPath() {
  const std::string tool = ToolConfigDir();
  return tool.empty() ? std::string() : tool + "/rules.json";
}

std::optional<std::string> ValidateAppName(std::string_view app) {
  return CheckNameText(QM4_N_("an application name"), app, kAppNameMaxBytes);
}

// Returns only the first problem. Each rule is compared with the ones before it, so the later
// duplicate is named: rules 1 "Firefox" and 3 "firefox" give "rules.3.app: "firefox" has a rule
// already (rules.1)".
std::optional<std::string> ValidateFocusRules(const FocusRules& rules) {
  if (!rules.defaultProfile.empty()) {
    if (auto problem = ValidateProfileName(rules.defaultProfile)) return "default: " + *problem;
  }
  for (std::size_t i = 0; i < rules.rules.size(); ++i) {
    const std::string where = "rules." + std::to_string(i + 1);
    const FocusRule& rule = rules.rules[i];
    if (auto problem = ValidateAppName(rule.app)) return where + ".app: " + *problem;
    if (auto problem = ValidateProfileName(rule.profile)) return where + ".profile: " + *problem;
    for (std::size_t j = 0; j < i; ++j) {
      if (SameWithoutCase(rules.rules[j].app, rule.app)) {
        // The keys stay as the file writes them; RulesFileProblemText puts them in words.
        return where + ".app: " +
               Substitute(Translate("\"{app}\" has a rule already ({where})"),
                          {{"app", rule.app}, {"where", "rules." + std::to_string(j + 1)}});
      }
    }
  }
  return std::nullopt;
}

// Writes all four keys every time, the default even when empty. The output therefore has the shape
// ReadRules reads back. It uses two-space indentation and ends with a newline.
std::string FocusRulesText(const FocusRules& rules) {
  OrderedJson root;
  root["format"] = kRulesFormat;
  root["version"] = kRulesVersion;
  root["default"] = rules.defaultProfile;
  root["rules"] = OrderedJson::array();
  for (const FocusRule& rule : rules.rules)
    root["rules"].push_back(OrderedJson{{"app", rule.app}, {"profile", rule.profile}});
  // Invalid UTF-8 never reaches here through ValidateFocusRules; replace it rather than throw if it does.
  return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

// `rules` is assigned only when ReadRules returns. On any failure it keeps what it held, and the
// returned sentence says why.
std::optional<std::string> ParseFocusRules(std::string_view text, FocusRules& rules) {
  try {
    rules = ReadRules(ParseText(text));
    return std::nullopt;
  } catch (const Refused& refused) {
    return refused.reason;
  } catch (const std::bad_alloc&) {
    return Translate("not enough memory to read the rules");
  } catch (const std::exception&) {
    return Translate("the rules could not be read");
  }
}

// A missing file is not an error: it yields empty rules, with no default and no rule. Read errors
// read "PATH is not a plain file", and parse errors read "PATH: key: why".
std::optional<std::string> LoadFocusRules(const std::string& path, FocusRules& rules) {
  if (path.empty()) return Translate("no folder for the tool's settings: neither XDG_CONFIG_HOME nor HOME is set");
  const ReadResult read = ReadBoundedFile(AT_FDCWD, path, kLibraryFileCap);
  if (read.missing) {
    rules = FocusRules{};
    return std::nullopt;
  }
  if (read.error) return path + " " + *read.error;
  if (auto problem = ParseFocusRules(read.text, rules)) return path + ": " + *problem;
  return std::nullopt;
}

// Validation runs before anything is written, so a refused set leaves the old file in place.
// "/rules.json" splits into "/" and "rules.json"; a bare "rules.json" goes into ".". The default
// write options create missing folders as 0700 and the file as 0600.
std::optional<std::string> SaveFocusRules(const std::string& path, const FocusRules& rules) {
  if (path.empty()) return Translate("no folder for the tool's settings: neither XDG_CONFIG_HOME nor HOME is set");
  if (auto problem = ValidateFocusRules(rules)) return problem;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  try {
    return WriteFileAtomic(dir, name, FocusRulesText(rules));
  } catch (const std::exception& error) {
    return error.what();
  }
}

// Profile names are compared exactly, with case. The count includes the default: two rules and a
// default naming "Work" give 3. `to` is not validated here.
std::size_t RenameProfileInRules(FocusRules& rules, std::string_view from, std::string_view to) {
  std::size_t changed = 0;
  for (FocusRule& rule : rules.rules) {
    if (rule.profile == from) {
      rule.profile = to;
      ++changed;
    }
  }
  if (rules.defaultProfile == from) {
    rules.defaultProfile = to;
    ++changed;
  }
  return changed;
}

bool IsOwnWindow(std::string_view app) {
  return std::any_of(kOwnWindows.begin(), kOwnWindows.end(),
                     [&](std::string_view own) { return SameWithoutCase(own, app); });
}

std::string ProfileForApp(const FocusRules& rules, std::string_view app) {
  return ProfileForApp(rules, std::span<const std::string_view>(&app, 1));
}

// If any of the names is one of the tool's own windows, kKeepCurrent is returned, so focusing the
// tool itself never switches profile. Otherwise rule order decides: the first rule matching any
// non-empty name wins, whatever the order of the names. With no match the default is returned,
// which may be empty.
std::string ProfileForApp(const FocusRules& rules, std::span<const std::string_view> names) {
  if (std::any_of(names.begin(), names.end(), IsOwnWindow)) return std::string(kKeepCurrent);
  for (const FocusRule& rule : rules.rules) {
    for (std::string_view name : names) {
      if (!name.empty() && SameWithoutCase(rule.app, name)) return rule.profile;
    }
  }
  return rules.defaultProfile;
}

}  // namespace qm4::session
