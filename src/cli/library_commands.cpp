// The profile library and the focus rules from a terminal: names checked before the mouse is touched, `use` written
// through the same path as import, and a broken rules file reported and never overwritten.
#include "cli/library_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <clocale>
#include <cwchar>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "cli/mouse_session.h"
#include "cli/qm4ctl.h"
#include "cli/rule_apps.h"
#include "cli/write_path.h"
#include "session/focus_rules.h"
#include "session/profile_library.h"
#include "session/rule_texts.h"

namespace qm4::cli {

namespace {

using session::FocusRule;
using session::FocusRules;
using session::LibraryEntry;
using session::ProfileLibrary;

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

void CheckName(const std::string& name) {
  if (auto problem = session::ValidateProfileName(name)) throw CommandError(kExitUsage, *problem);
}

// A file name from the folder may hold anything but '/'; control characters (terminal escapes) are shown as '?'.
std::string Printable(std::string_view view) {
  std::string text(view);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// The columns a terminal gives the text: wide (East Asian) characters take two, combining marks none, the rest one.
// Read as UTF-8 whatever the user's locale; a byte that is no UTF-8 counts one, as a terminal shows one mark for it.
std::size_t DisplayWidth(std::string_view text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return text.size();
  const locale_t previous = uselocale(utf8);
  std::size_t width = 0;
  std::mbstate_t state{};
  while (!text.empty()) {
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, text.data(), text.size(), &state);
    if (used == 0 || used > text.size()) {
      state = {};
      ++width;
      text.remove_prefix(1);
      continue;
    }
    width += static_cast<std::size_t>(std::max(wcwidth(wide), 0));
    text.remove_prefix(used);
  }
  uselocale(previous);
  return width;
}

void PrintColumns(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows)
    width = std::max(width, DisplayWidth(Printable(row.first)));
  for (const auto& [left, right] : rows) {
    const std::string shown = Printable(left);
    if (right.empty()) {
      out << shown << '\n';
    } else {
      out << shown << std::string(width - DisplayWidth(shown) + 2, ' ') << Printable(right) << '\n';
    }
  }
}

// The rules file as it is; a broken one stops the command, so nothing is ever written over it.
FocusRules LoadRules(const std::string& path) {
  FocusRules rules;
  if (auto problem = session::LoadFocusRules(path, rules)) {
    throw CommandError(kExitUsage,
                       "the rules file is broken, so it is left as it is: " + session::RulesFileProblemText(*problem));
  }
  return rules;
}

void SaveRules(const std::string& path, const FocusRules& rules) {
  if (auto problem = session::RulesProblemText(rules)) throw CommandError(kExitUsage, *problem);
  if (auto problem = session::SaveFocusRules(path, rules)) {
    throw CommandError(kExitUsage, "cannot save the rules: " + *problem);
  }
}

bool SameWithoutCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Why a rule may not name this profile: it must be a valid profile of the library.
std::optional<std::string> ProfileProblem(const ProfileLibrary& library, const std::string& name) {
  for (const LibraryEntry& entry : library.List()) {
    if (entry.name != name) continue;
    if (entry.valid) return std::nullopt;
    return "profile " + Quoted(name) + " is broken: " + entry.reason;
  }
  return "no profile named " + Quoted(name) + " (`qm4ctl profile save " + name + "` stores the mouse's settings)";
}

}  // namespace

LibraryCommands::LibraryCommands(CLI::App& app) {
  profile_ = app.add_subcommand("profile", "Named profiles kept in the user's configuration folder");
  profile_->require_subcommand(1);
  profileList_ = profile_->add_subcommand("list", "List the profiles; broken ones with their reason");
  profileSave_ = profile_->add_subcommand("save", "Store the mouse's settings as a named profile");
  profileSave_->add_option("NAME", name_, "The profile's name")->required();
  profileSave_->add_flag("--force", force_, "Replace a profile of that name");
  profileUse_ = profile_->add_subcommand("use", "Write a named profile to the mouse");
  profileUse_->add_option("NAME", name_, "The profile's name")->required();
  profileUse_->add_flag("--dry-run", dryRun_, "Print what would change and write nothing");
  profileRename_ = profile_->add_subcommand("rename", "Rename a profile, and the rules that name it");
  profileRename_->add_option("NAME", name_, "The profile's name")->required();
  profileRename_->add_option("NEW", newName_, "Its new name")->required();
  profileDelete_ = profile_->add_subcommand("delete", "Delete a named profile");
  profileDelete_->add_option("NAME", name_, "The profile's name")->required();

  rule_ = app.add_subcommand("rule", "Rules: while an application has focus, the mouse holds a profile");
  rule_->require_subcommand(1);
  ruleList_ = rule_->add_subcommand("list", "List the rules and the default profile");
  ruleList_->add_flag("--json", json_, "Print the rules file instead");
  ruleAdd_ = rule_->add_subcommand("add", "Use PROFILE while APP has focus (replaces APP's rule)");
  ruleAdd_->add_option("APP", app_, "WM_CLASS on X11 or app_id on Wayland, compared without regard to case")
      ->required();
  ruleAdd_->add_option("PROFILE", profileName_, "A profile of the library")->required();
  ruleRemove_ = rule_->add_subcommand("remove", "Remove APP's rule");
  ruleRemove_->add_option("APP", app_, "The application of the rule")->required();
  ruleDefault_ = rule_->add_subcommand("default", "Use PROFILE when no rule applies; without PROFILE, none");
  ruleDefault_->add_option("PROFILE", profileName_, "A profile of the library");
  ruleApps_ = rule_->add_subcommand("apps", "List the applications a rule can name: recently focused, installed");
  ruleApps_->add_flag("--json", json_, "Print them as JSON");
}

std::string LibraryCommands::Parsed() const {
  if (profile_->parsed()) return "profile";
  if (rule_->parsed()) return "rule";
  return {};
}

void LibraryCommands::Run(MouseSession& session, const Environment& env) const {
  if (profile_->parsed()) RunProfile(session, env);
  if (rule_->parsed()) RunRule(env);
}

void LibraryCommands::RunProfile(MouseSession& session, const Environment& env) const {
  ProfileLibrary library;
  if (library.Dir().empty()) {
    throw CommandError(kExitUsage, "no folder for profiles: neither XDG_CONFIG_HOME nor HOME is set");
  }

  if (profileList_->parsed()) {
    const std::vector<LibraryEntry> entries = library.List();
    if (entries.empty()) {
      env.err << "no profiles in " << library.Dir() << '\n';
      return;
    }
    std::vector<std::string> held;
    try {
      session.Open(false, true);
      held = library.HeldBy(ReadConfig(session));
    } catch (const CommandError& error) {
      env.err << "qm4ctl: " << error.what() << "; the profile the mouse holds is not marked\n";
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const LibraryEntry& entry : entries) {
      std::string note;
      if (!entry.valid) {
        note = "broken: " + entry.reason;
      } else if (std::find(held.begin(), held.end(), entry.name) != held.end()) {
        note = "the mouse holds it";
      }
      rows.emplace_back(entry.name, note);
    }
    PrintColumns(env.out, rows);
    return;
  }

  CheckName(name_);
  if (profileSave_->parsed()) {
    if (!force_ && library.Exists(name_)) {
      throw CommandError(kExitUsage, "a profile named " + Quoted(name_) + " exists already (--force replaces it)");
    }
    session.Open(false, true);
    const MouseConfig config = ReadConfig(session);
    // The profile file is written once the mouse is free again.
    WhenLetGo(env, [library, name = name_, config](const Environment& outside) mutable {
      if (auto problem = library.Save(name, config)) throw CommandError(kExitUsage, *problem);
      outside.out << "the mouse's settings saved as profile " << Quoted(name) << '\n';
    });
  } else if (profileUse_->parsed()) {
    session.Open(false, true);
    const MouseConfig before = ReadConfig(session);
    MouseConfig after = before;
    if (auto problem = library.Load(name_, after)) {
      throw CommandError(kExitUsage, "profile " + Quoted(name_) + ": " + *problem + "; nothing written");
    }
    Commit(session, before, after, dryRun_, env);
  } else if (profileRename_->parsed()) {
    CheckName(newName_);
    // The rules are checked before the profile moves, so a broken rules file stops the rename with nothing changed.
    const std::string rulesPath = session::FocusRulesPath();
    FocusRules rules = LoadRules(rulesPath);
    if (auto problem = library.Rename(name_, newName_)) throw CommandError(kExitUsage, *problem);
    env.out << "profile " << Quoted(name_) << " renamed to " << Quoted(newName_) << '\n';
    if (session::RenameProfileInRules(rules, name_, newName_) > 0) {
      SaveRules(rulesPath, rules);
      env.out << "the rules that named it now name " << Quoted(newName_) << '\n';
    }
  } else if (profileDelete_->parsed()) {
    if (auto problem = library.Remove(name_)) throw CommandError(kExitUsage, *problem);
    env.out << "profile " << Quoted(name_) << " deleted\n";
    FocusRules rules;
    if (!session::LoadFocusRules(session::FocusRulesPath(), rules)) {
      std::vector<std::string> users;
      for (const FocusRule& rule : rules.rules) {
        if (rule.profile == name_) users.push_back(rule.app);
      }
      if (rules.defaultProfile == name_) users.emplace_back("the default");
      if (!users.empty()) {
        std::string list;
        for (const std::string& user : users)
          list += (list.empty() ? "" : ", ") + user;
        env.err << "qm4ctl: rules still name it (" << list << "); `qm4ctl rule` changes them\n";
      }
    }
  }
}

void LibraryCommands::RunRule(const Environment& env) const {
  if (ruleApps_->parsed()) {
    // Needs neither the rules file nor the library.
    PrintRuleApps(RuleApps(AgentRecentApps(),
                           session::InstalledApps(session::SessionAppIndexPlaces(), session::SessionWindowSystem())),
                  json_, env.out);
    return;
  }
  const std::string path = session::FocusRulesPath();
  if (path.empty()) throw CommandError(kExitUsage, "no folder for the rules: neither XDG_CONFIG_HOME nor HOME is set");
  FocusRules rules = LoadRules(path);
  const ProfileLibrary library;

  if (ruleList_->parsed()) {
    if (json_) {
      env.out << session::FocusRulesText(rules);
      return;
    }
    if (rules.rules.empty() && rules.defaultProfile.empty()) {
      env.err << "no rules in " << path << '\n';
      return;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<LibraryEntry> entries = library.List();
    const auto row = [&](const std::string& left, const std::string& profile) {
      const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == profile; });
      const char* note = entry == entries.end() ? "  (no such profile)" : entry->valid ? "" : "  (broken)";
      rows.emplace_back(left, profile + note);
    };
    for (const FocusRule& rule : rules.rules)
      row(rule.app, rule.profile);
    if (!rules.defaultProfile.empty()) row("(otherwise)", rules.defaultProfile);
    PrintColumns(env.out, rows);
    return;
  }

  if (ruleAdd_->parsed()) {
    if (app_.empty()) {
      throw CommandError(kExitUsage, "name the application for this rule (`qm4ctl rule apps` lists them)");
    }
    if (auto problem = session::ValidateAppName(app_)) {
      throw CommandError(kExitUsage, "the application cannot be used: " + *problem);
    }
    CheckName(profileName_);
    if (auto problem = ProfileProblem(library, profileName_)) throw CommandError(kExitUsage, *problem);
    if (session::IsOwnWindow(app_)) {
      env.err << "qm4ctl: " << app_ << " is this tool's own window, whose focus never switches the profile\n";
    }
    const auto it = std::find_if(rules.rules.begin(), rules.rules.end(),
                                 [&](const FocusRule& rule) { return SameWithoutCase(rule.app, app_); });
    if (it == rules.rules.end()) {
      rules.rules.push_back({app_, profileName_});
    } else {
      *it = {app_, profileName_};
    }
    SaveRules(path, rules);
    env.out << "while " << app_ << " has focus, the mouse holds profile " << Quoted(profileName_) << '\n';
  } else if (ruleRemove_->parsed()) {
    const auto it = std::find_if(rules.rules.begin(), rules.rules.end(),
                                 [&](const FocusRule& rule) { return SameWithoutCase(rule.app, app_); });
    if (it == rules.rules.end()) throw CommandError(kExitUsage, "no rule for " + app_);
    const std::string removed = it->app;
    rules.rules.erase(it);
    SaveRules(path, rules);
    env.out << "rule for " << removed << " removed\n";
  } else if (ruleDefault_->parsed()) {
    if (!profileName_.empty()) {
      CheckName(profileName_);
      if (auto problem = ProfileProblem(library, profileName_)) throw CommandError(kExitUsage, *problem);
    }
    rules.defaultProfile = profileName_;
    SaveRules(path, rules);
    if (profileName_.empty()) {
      env.out << "no default profile: where no rule applies, the mouse keeps what it holds\n";
    } else {
      env.out << "where no rule applies, the mouse holds profile " << Quoted(profileName_) << '\n';
    }
  }
}

}  // namespace qm4::cli
