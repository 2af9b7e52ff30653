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
#include "cli/printable.h"
#include "cli/qm4ctl.h"
#include "cli/rule_apps.h"
#include "cli/write_path.h"
#include "session/focus_rules.h"
#include "session/profile_library.h"
#include "session/rule_texts.h"
#include "session/translation.h"

namespace qm4::cli {

namespace {

using session::FocusRule;
using session::FocusRules;
using session::LibraryEntry;
using session::ProfileLibrary;
using session::Substitute;
using session::Translate;

// Adds the quotes without escaping anything inside the name.
std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// Throws a usage error carrying ValidateProfileName's text, so the caller never sees an invalid
// name.
void CheckName(const std::string& name) {
  if (auto problem = session::ValidateProfileName(name)) throw CommandError(kExitUsage, *problem);
}

// A file name from the folder may hold anything but '/'; control characters (terminal escapes) are shown as '?'.
std::string Masked(std::string_view view) {
  std::string text(view);
  for (char& c : text) {
    // Only bytes below 0x20 and DEL are replaced; bytes from 0x80 upward are kept, so UTF-8 names
    // survive.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// The left column is as wide as its widest masked entry, and the right column starts two spaces
// after it. With left widths 3 and 7, width is 7 and a 3-wide name gets 6 spaces of padding. A row
// with an empty right side prints only its left text, with no trailing spaces.
void PrintColumns(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::size_t width = 0;
  // Widths are measured on the masked text because that is what gets printed.
  for (const auto& row : rows)
    width = std::max(width, DisplayWidth(Masked(row.first)));
  for (const auto& [left, right] : rows) {
    const std::string shown = Masked(left);
    if (right.empty()) {
      out << shown << '\n';
    } else {
      out << shown << std::string(width - DisplayWidth(shown) + 2, ' ') << Masked(right) << '\n';
    }
  }
}

// The rules file as it is; a broken one stops the command, so nothing is ever written over it.
FocusRules LoadRules(const std::string& path) {
  FocusRules rules;
  if (auto problem = session::LoadFocusRules(path, rules)) {
    // Throwing here means no later step writes the file.
    throw CommandError(kExitUsage, Substitute(Translate("the rules file is broken, so it is left as it is: {problem}"),
                                              {{"problem", session::RulesFileProblemText(*problem)}}));
  }
  return rules;
}

void SaveRules(const std::string& path, const FocusRules& rules) {
  // The rules are validated before anything is written, so an invalid set aborts the command and
  // leaves the file unchanged.
  if (auto problem = session::RulesProblemText(rules)) throw CommandError(kExitUsage, *problem);
  if (auto problem = session::SaveFocusRules(path, rules)) {
    throw CommandError(kExitUsage, Substitute(Translate("cannot save the rules: {problem}"), {{"problem", *problem}}));
  }
}

// Folds only ASCII A–Z, so "Firefox" equals "firefox", while other bytes must match exactly;
// strings of different lengths are never equal.
bool SameWithoutCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Why a rule may not name this profile: it must be a valid profile of the library.
std::optional<std::string> ProfileProblem(const ProfileLibrary& library, const std::string& name) {
  // The first entry with exactly this name decides: valid gives no problem, broken gives its
  // reason, and no match gives a hint on how to create the profile.
  for (const LibraryEntry& entry : library.List()) {
    if (entry.name != name) continue;
    if (entry.valid) return std::nullopt;
    return Substitute(Translate("profile {name} is broken: {reason}"),
                      {{"name", Quoted(name)}, {"reason", entry.reason}});
  }
  return Substitute(Translate("no profile named {name} (`qm4ctl profile save {plain}` stores the mouse's settings)"),
                    {{"name", Quoted(name)}, {"plain", name}});
}

}  // namespace

// name_ is shared by save, use, rename and delete, profileName_ by rule add and default, and json_
// by rule list and apps, since each group requires one subcommand.
LibraryCommands::LibraryCommands(CLI::App& app) {
  profile_ = app.add_subcommand("profile", Translate("Named profiles kept in the user's configuration folder"));
  profile_->require_subcommand(1);
  profileList_ = profile_->add_subcommand("list", Translate("List the profiles; broken ones with their reason"));
  profileSave_ = profile_->add_subcommand("save", Translate("Store the mouse's settings as a named profile"));
  profileSave_->add_option("NAME", name_, Translate("The profile's name"))->required();
  profileSave_->add_flag("--force", force_, Translate("Replace a profile of that name"));
  profileUse_ = profile_->add_subcommand("use", Translate("Write a named profile to the mouse"));
  profileUse_->add_option("NAME", name_, Translate("The profile's name"))->required();
  profileUse_->add_flag("--dry-run", dryRun_, Translate("Print what would change and write nothing"));
  profileRename_ = profile_->add_subcommand("rename", Translate("Rename a profile, and the rules that name it"));
  profileRename_->add_option("NAME", name_, Translate("The profile's name"))->required();
  profileRename_->add_option("NEW", newName_, Translate("Its new name"))->required();
  profileDelete_ = profile_->add_subcommand("delete", Translate("Delete a named profile"));
  profileDelete_->add_option("NAME", name_, Translate("The profile's name"))->required();

  rule_ = app.add_subcommand("rule", Translate("Rules: while an application has focus, the mouse holds a profile"));
  rule_->require_subcommand(1);
  ruleList_ = rule_->add_subcommand("list", Translate("List the rules and the default profile"));
  ruleList_->add_flag("--json", json_, Translate("Print the rules file instead"));
  ruleAdd_ = rule_->add_subcommand("add", Translate("Use PROFILE while APP has focus (replaces APP's rule)"));
  ruleAdd_->add_option("APP", app_, Translate("WM_CLASS on X11 or app_id on Wayland, compared without regard to case"))
      ->required();
  ruleAdd_->add_option("PROFILE", profileName_, Translate("A profile of the library"))->required();
  ruleRemove_ = rule_->add_subcommand("remove", Translate("Remove APP's rule"));
  ruleRemove_->add_option("APP", app_, Translate("The application of the rule"))->required();
  ruleDefault_ = rule_->add_subcommand("default", Translate("Use PROFILE when no rule applies; without PROFILE, none"));
  // Not required: leaving PROFILE out makes profileName_ empty, which clears the default.
  ruleDefault_->add_option("PROFILE", profileName_, Translate("A profile of the library"));
  ruleApps_ =
      rule_->add_subcommand("apps", Translate("List the applications a rule can name: recently focused, installed"));
  ruleApps_->add_flag("--json", json_, Translate("Print them as JSON"));
}

// Gives the name of the parsed group, or an empty string when neither group was parsed.
std::string LibraryCommands::Parsed() const {
  if (profile_->parsed()) return "profile";
  if (rule_->parsed()) return "rule";
  return {};
}

// Only the profile commands receive the mouse session; the rule commands never touch the mouse.
void LibraryCommands::Run(MouseSession& session, const Environment& env) const {
  if (profile_->parsed()) RunProfile(session, env);
  if (rule_->parsed()) RunRule(env);
}

void LibraryCommands::RunProfile(MouseSession& session, const Environment& env) const {
  ProfileLibrary library;
  // An empty Dir means there is nowhere to look for profiles, so every profile subcommand stops
  // here.
  if (library.Dir().empty()) {
    throw CommandError(kExitUsage, Translate("no folder for profiles: neither XDG_CONFIG_HOME nor HOME is set"));
  }

  if (profileList_->parsed()) {
    const std::vector<LibraryEntry> entries = library.List();
    // An empty library is reported on the error stream, and the mouse is never opened.
    if (entries.empty()) {
      env.err << Substitute(Translate("no profiles in {folder}"), {{"folder", library.Dir()}}) << '\n';
      return;
    }
    std::vector<std::string> held;
    // A failure to read the mouse costs only the "holds it" marks: held stays empty and the list
    // still prints.
    try {
      session.Open(false, true);
      held = library.HeldBy(ReadConfig(session));
    } catch (const CommandError& error) {
      env.err << "qm4ctl: "
              << Substitute(Translate("{problem}; the profile the mouse holds is not marked"),
                            {{"problem", error.what()}})
              << '\n';
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const LibraryEntry& entry : entries) {
      std::string note;
      if (!entry.valid) {
        note = Substitute(Translate("broken: {reason}"), {{"reason", entry.reason}});
      } else if (std::find(held.begin(), held.end(), entry.name) != held.end()) {
        note = Translate("the mouse holds it");
      }
      rows.emplace_back(entry.name, note);
    }
    PrintColumns(env.out, rows);
    return;
  }

  // Every remaining profile subcommand takes NAME, so the name is checked before the mouse is
  // opened.
  CheckName(name_);
  if (profileSave_->parsed()) {
    // Checking for an existing profile before opening the mouse means a refused save leaves the
    // mouse untouched.
    if (!force_ && library.Exists(name_)) {
      throw CommandError(kExitUsage,
                         Substitute(Translate("a profile named {name} exists already (--force replaces it)"),
                                    {{"name", Quoted(name_)}}));
    }
    session.Open(false, true);
    const MouseConfig config = ReadConfig(session);
    // The profile file is written once the mouse is free again.
    WhenLetGo(env, [library, name = name_, config](const Environment& outside) mutable {
      if (auto problem = library.Save(name, config)) throw CommandError(kExitUsage, *problem);
      outside.out << Substitute(Translate("the mouse's settings saved as profile {name}"), {{"name", Quoted(name)}})
                  << '\n';
    });
  } else if (profileUse_->parsed()) {
    session.Open(false, true);
    const MouseConfig before = ReadConfig(session);
    // The profile is loaded into a copy of what the mouse holds, and Commit gets both versions so
    // it can compare them or, with --dry-run, only print the differences.
    MouseConfig after = before;
    if (auto problem = library.Load(name_, after)) {
      throw CommandError(kExitUsage, Substitute(Translate("profile {name}: {problem}; nothing written"),
                                                {{"name", Quoted(name_)}, {"problem", *problem}}));
    }
    Commit(session, before, after, dryRun_, env);
  } else if (profileRename_->parsed()) {
    // The new name gets the same validation as the old one.
    CheckName(newName_);
    // The rules are checked before the profile moves, so a broken rules file stops the rename with nothing changed.
    const std::string rulesPath = session::FocusRulesPath();
    // A broken rules file throws here, before Rename, so neither the profile nor the rules change.
    FocusRules rules = LoadRules(rulesPath);
    if (auto problem = library.Rename(name_, newName_)) throw CommandError(kExitUsage, *problem);
    env.out << Substitute(Translate("profile {name} renamed to {new}"),
                          {{"name", Quoted(name_)}, {"new", Quoted(newName_)}})
            << '\n';
    // The rules file is rewritten only when at least one rule or the default named the old
    // profile.
    if (session::RenameProfileInRules(rules, name_, newName_) > 0) {
      SaveRules(rulesPath, rules);
      env.out << Substitute(Translate("the rules that named it now name {new}"), {{"new", Quoted(newName_)}}) << '\n';
    }
  } else if (profileDelete_->parsed()) {
    // The profile is removed first. The rules are never edited here, only reported.
    if (auto problem = library.Remove(name_)) throw CommandError(kExitUsage, *problem);
    env.out << Substitute(Translate("profile {name} deleted"), {{"name", Quoted(name_)}}) << '\n';
    FocusRules rules;
    // A zero result means success. Unlike LoadRules, an unreadable rules file only drops this
    // warning, and the deletion already printed stands.
    if (!session::LoadFocusRules(session::FocusRulesPath(), rules)) {
      std::vector<std::string> users;
      for (const FocusRule& rule : rules.rules) {
        if (rule.profile == name_) users.push_back(rule.app);
      }
      // The default profile counts as a user, so it appears in the list too.
      if (rules.defaultProfile == name_) users.emplace_back(Translate("the default"));
      if (!users.empty()) {
        std::string list;
        for (const std::string& user : users)
          list += (list.empty() ? "" : ", ") + user;
        env.err << "qm4ctl: "
                << Substitute(Translate("rules still name it ({list}); `qm4ctl rule` changes them"), {{"list", list}})
                << '\n';
      }
    }
  }
}

void LibraryCommands::RunRule(const Environment& env) const {
  // The app list combines apps the agent recently saw focused with apps installed for the
  // session's window system.
  if (ruleApps_->parsed()) {
    // Needs neither the rules file nor the library.
    PrintRuleApps(RuleApps(AgentRecentApps(),
                           session::InstalledApps(session::SessionAppIndexPlaces(), session::SessionWindowSystem())),
                  json_, env.out);
    return;
  }
  const std::string path = session::FocusRulesPath();
  if (path.empty())
    throw CommandError(kExitUsage, Translate("no folder for the rules: neither XDG_CONFIG_HOME nor HOME is set"));
  FocusRules rules = LoadRules(path);
  // The library serves only to check profile names and to annotate the listing.
  const ProfileLibrary library;

  if (ruleList_->parsed()) {
    if (json_) {
      env.out << session::FocusRulesText(rules);
      return;
    }
    // A file with no rules and no default is reported on the error stream instead of printing an
    // empty table.
    if (rules.rules.empty() && rules.defaultProfile.empty()) {
      env.err << Substitute(Translate("no rules in {path}"), {{"path", path}}) << '\n';
      return;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<LibraryEntry> entries = library.List();
    // The note is "(no such profile)" when the name is missing from the library, "(broken)" for an
    // invalid entry, and nothing for a valid one; two spaces separate it from the name.
    const auto row = [&](const std::string& left, const std::string& profile) {
      const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == profile; });
      const std::string note = entry == entries.end() ? "  " + std::string(Translate("(no such profile)"))
                               : entry->valid         ? std::string()
                                                      : "  " + std::string(Translate("(broken)"));
      rows.emplace_back(left, profile + note);
    };
    for (const FocusRule& rule : rules.rules)
      row(rule.app, rule.profile);
    // The default row comes last and appears only when a default is set.
    if (!rules.defaultProfile.empty()) row(Translate("(otherwise)"), rules.defaultProfile);
    PrintColumns(env.out, rows);
    return;
  }

  if (ruleAdd_->parsed()) {
    // A required option can still receive an empty argument, so this case is checked separately.
    if (app_.empty()) {
      throw CommandError(kExitUsage, Translate("name the application for this rule (`qm4ctl rule apps` lists them)"));
    }
    if (auto problem = session::ValidateAppName(app_)) {
      throw CommandError(kExitUsage,
                         Substitute(Translate("the application cannot be used: {problem}"), {{"problem", *problem}}));
    }
    CheckName(profileName_);
    if (auto problem = ProfileProblem(library, profileName_)) throw CommandError(kExitUsage, *problem);
    // Only a warning: the rule is still saved.
    if (session::IsOwnWindow(app_)) {
      env.err << "qm4ctl: "
              << Substitute(Translate("{app} is this tool's own window, whose focus never switches the profile"),
                            {{"app", app_}})
              << '\n';
    }
    // The match ignores case, so an existing rule is replaced in place, and takes the new
    // spelling. Adding "firefox" over "Firefox" keeps the rule's position and stores "firefox".
    const auto it = std::find_if(rules.rules.begin(), rules.rules.end(),
                                 [&](const FocusRule& rule) { return SameWithoutCase(rule.app, app_); });
    if (it == rules.rules.end()) {
      rules.rules.push_back({app_, profileName_});
    } else {
      *it = {app_, profileName_};
    }
    SaveRules(path, rules);
    env.out << Substitute(Translate("while {app} has focus, the mouse holds profile {name}"),
                          {{"app", app_}, {"name", Quoted(profileName_)}})
            << '\n';
  } else if (ruleRemove_->parsed()) {
    const auto it = std::find_if(rules.rules.begin(), rules.rules.end(),
                                 [&](const FocusRule& rule) { return SameWithoutCase(rule.app, app_); });
    if (it == rules.rules.end())
      throw CommandError(kExitUsage, Substitute(Translate("no rule for {app}"), {{"app", app_}}));
    // The stored spelling is copied before erase invalidates it, and the message shows that
    // spelling, not the one typed.
    const std::string removed = it->app;
    rules.rules.erase(it);
    SaveRules(path, rules);
    env.out << Substitute(Translate("rule for {app} removed"), {{"app", removed}}) << '\n';
  } else if (ruleDefault_->parsed()) {
    // An empty PROFILE skips both checks and clears the default.
    if (!profileName_.empty()) {
      CheckName(profileName_);
      if (auto problem = ProfileProblem(library, profileName_)) throw CommandError(kExitUsage, *problem);
    }
    rules.defaultProfile = profileName_;
    SaveRules(path, rules);
    if (profileName_.empty()) {
      env.out << Translate("no default profile: where no rule applies, the mouse keeps what it holds") << '\n';
    } else {
      env.out << Substitute(Translate("where no rule applies, the mouse holds profile {name}"),
                            {{"name", Quoted(profileName_)}})
              << '\n';
    }
  }
}

}  // namespace qm4::cli
