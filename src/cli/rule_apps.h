// The applications a rule can name, for `qm4ctl rule apps` and the completion of `qm4ctl rule add APP`: the ones the
// agent saw take the focus lately (over its D-Bus interface, when it runs), then the installed ones.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "session/app_index.h"

namespace qm4::cli {

// The recently focused applications as the running agent lists them, newest first (the X11 WM_CLASS instance among
// the other IDs); empty when no agent answers within a short wait.
std::vector<session::KnownApp> AgentRecentApps();

// The recently focused applications (named and with icons as installed where the index knows them), then the
// installed ones not already listed.
std::vector<session::KnownApp> RuleApps(const std::vector<session::KnownApp>& recent,
                                        const std::vector<session::KnownApp>& installed);

// `qm4ctl rule apps`: one line per application (ID, then its name; recent ones marked), or with json a list of objects
// {"id", "name", "icon", "desktop_file", "other_ids", "recent"}.
void PrintRuleApps(const std::vector<session::KnownApp>& apps, bool json, std::ostream& out);

// The application IDs that begin with prefix (without regard to case), each once, for the shells' completion of
// `qm4ctl rule add` and `rule remove`: from the same sources as `rule apps` and the rules' own applications.
std::vector<std::string> CompleteAppIds(std::string_view prefix);

}  // namespace qm4::cli
