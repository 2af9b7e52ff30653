// Shell completion scripts for qm4ctl (bash, zsh, fish), generated from the program's own CLI11 command table and the
// profile codec's tables of keys, values, button functions and key names.
#pragma once

#include <iosfwd>
#include <string_view>

namespace CLI {
class App;
}

namespace qm4::cli {

// The hidden first argument that makes qm4ctl print a completion script instead of running a command: the build runs
// `qm4ctl --completion-script=SHELL` to write the installed scripts.
inline constexpr std::string_view kCompletionScriptOption = "--completion-script=";

// Writes the completion script for shell ("bash", "zsh" or "fish") of the command table app to out; false for a
// shell it does not know.
//
// What a positional or an option's value completes to follows from its name: "KEY=VALUE" takes setting keys and then
// their values, "FILE" file names, "PROFILE" (or "NAME" under the profile command) the names of the profiles in
// $XDG_CONFIG_HOME/qm4-config/profiles, read when completing.
bool WriteCompletionScript(const CLI::App& app, std::string_view shell, std::ostream& out);

}  // namespace qm4::cli
