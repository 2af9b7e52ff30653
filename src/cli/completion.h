// Shell completion answered by qm4ctl itself: the hidden `qm4ctl __complete WORD...` command walks qm4ctl's own
// command table and the profile codec's tables, so the bash, zsh and fish scripts (src/cli/completions/) only ask it
// and quote its answers.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace qm4::cli {

// The hidden first argument the completion scripts call qm4ctl with; the words of the command line after "qm4ctl"
// follow, unquoted, the last one being the word under the cursor (empty after a space).
inline constexpr std::string_view kCompleteCommand = "__complete";

// What the word under the cursor may become.
struct CompletionAnswer {
  std::vector<std::string> words;  // whole words, unquoted, in the table's order
  bool files = false;              // the shell's own file names fit too
  std::string filePrefix;          // the part of the word before a file name, such as "--virtual="
};

// The candidates for the last of words, from the command table app. What a positional or an option's value completes
// to follows from its name: "KEY=VALUE" setting keys and then their values, "FILE" file names, "PROFILE" (or "NAME"
// under the profile command) the saved profiles (session::ProfileLibrary), "APP" the application names of
// ApplicationCandidates. A setting's values are those `set` accepts in the mouse's state where completion knows it:
// on `--virtual` (with =FILE, the file's stored bytes) plus the assignments typed before; on the real mouse, the
// values of every state the assignments typed before leave open, since a key press never talks to the mouse (a read
// takes the mouse's lock and over 100 ms of protocol waits).
CompletionAnswer Complete(const CLI::App& app, std::span<const std::string> words);

// The candidates for an application name (`rule add <TAB>`, `rule remove <TAB>`): the rules' own applications, the
// agent's recent ones and the installed ones, as `rule apps` lists them (CompleteAppIds).
std::vector<std::string> ApplicationCandidates(std::string_view typed);

// Writes the answer as the scripts read it: a first line "words", or "files PREFIX" when file names fit too, then
// one candidate per line.
void WriteCompletionAnswer(const CompletionAnswer& answer, std::ostream& out);

}  // namespace qm4::cli
