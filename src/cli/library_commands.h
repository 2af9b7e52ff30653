// qm4ctl's commands on the profile library and the focus rules: `profile list|save|use|rename|delete` and
// `rule list|add|remove|default|apps`.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace qm4::cli {

class MouseSession;
struct Environment;

// The two command groups, registered on qm4ctl's parser, and the one a command line chose.
class LibraryCommands {
 public:
  // Adds the `profile` and `rule` commands to app; they stay valid as long as app.
  explicit LibraryCommands(CLI::App& app);

  // "profile" or "rule" when the parsed command line names one of these groups, else "".
  std::string Parsed() const;

  // Runs the parsed command. Commands that need the mouse open the session themselves. Throws CommandError.
  void Run(MouseSession& session, const Environment& env) const;

 private:
  void RunProfile(MouseSession& session, const Environment& env) const;
  void RunRule(const Environment& env) const;

  CLI::App* profile_ = nullptr;
  CLI::App* rule_ = nullptr;
  CLI::App* profileList_ = nullptr;
  CLI::App* profileSave_ = nullptr;
  CLI::App* profileUse_ = nullptr;
  CLI::App* profileRename_ = nullptr;
  CLI::App* profileDelete_ = nullptr;
  CLI::App* ruleList_ = nullptr;
  CLI::App* ruleAdd_ = nullptr;
  CLI::App* ruleRemove_ = nullptr;
  CLI::App* ruleDefault_ = nullptr;
  CLI::App* ruleApps_ = nullptr;

  std::string name_;
  std::string newName_;
  std::string app_;
  std::string profileName_;
  bool force_ = false;
  bool dryRun_ = false;
  bool json_ = false;
};

}  // namespace qm4::cli
