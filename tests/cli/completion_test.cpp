// Completion: the checked-in scripts driven as each shell drives them (bash through bash-completion's `complete -p`
// function with the words readline would hand it, zsh through compsys on a pseudo-terminal, fish through
// `complete -C`), each asking the built qm4ctl; and the answers of `__complete` for other command tables in process.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/completion.h"

namespace qm4::cli {
namespace {

namespace fs = std::filesystem;

const fs::path kScripts = QM4CTL_COMPLETIONS_DIR;
const fs::path kProgramDir = QM4CTL_DIR;
constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

// Completes the end of a command line in bash: readline's words ("=" and ":" break words, as in the default
// COMP_WORDBREAKS), then the function `complete -p qm4ctl` names. Prints each candidate as the whole word it makes
// once bash has read it: the script's quoting undone as bash undoes it.
constexpr const char* kBashDriver = R"BASH(
source "$1" || exit 90
source "$2" || exit 91
line=$3
compopt() { :; }
fn=$(complete -p qm4ctl | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[[ -n $fn ]] || exit 92
COMP_LINE=$line
COMP_POINT=${#line}
read -ra COMP_WORDS <<<"$(sed 's/[=:]/ & /g' <<<"$line")"
[[ $line == *[[:space:]] || $line == *[=:] ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
"$fn" qm4ctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
token=${line##*[[:space:]]}
base=${token%"${COMP_WORDS[COMP_CWORD]}"}
for reply in "${COMPREPLY[@]}"; do
  eval "word=$reply" || exit 93
  printf '%s\n' "$base$word"
done
)BASH";

// Completes command lines ($3...) in one interactive zsh on a pseudo-terminal (zpty) with compinit and the folder of
// _qm4ctl ($1) first in fpath. compadd is wrapped to write each word it is given that starts with the typed text, as
// the whole word it makes (ignored prefix, word, suffix), to the file $2.N for the Nth line.
constexpr const char* kZshDriver = R"ZSH(
zmodload zsh/zpty || exit 90
zpty z 'PS1="READY> " zsh -f -i'
zpty -r z text '*READY> '
zpty -w z "fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D; unsetopt AUTO_LIST; LISTMAX=100000; PS1='READY> '"
zpty -r z text '*READY> '
zpty -w z 'compadd() {
  builtin compadd "$@"
  local -a suffix array junk words
  local word
  zparseopts -D -E -a junk S:=suffix a=array P: Q J: V: X: x: M: n U 1 2 o f q W: F: r: R: d: l k O: A: D: E: e
  [[ $1 == -- ]] && shift
  if (( $#array )); then
    for word in "$@"; do words+=("${(@P)word}"); done
  else
    words=("$@")
  fi
  for word in $words; do
    [[ $word == ${(b)PREFIX}* ]] && print -r -- "$IPREFIX$word${suffix[2]-}" >> $out
  done
  return 0
}'
zpty -r z text '*READY> '
# Tab completes and then says so on the terminal: what is typed next waits until the completion is done, since zsh
# may flush typeahead while it completes.
zpty -w z 'mark-complete() { zle complete-word; print -rn -- TAB-DONE >/dev/tty }; zle -N mark-complete; bindkey "^I" mark-complete'
zpty -r z text '*READY> '
out=$2
shift 2
integer n=0
for line in "$@"; do
  (( n++ ))
  zpty -w z "out=${(q)out}.$n; : > \$out"
  zpty -r z text '*READY> '
  zpty -n -w z "$line"$'\t'
  zpty -r z text '*TAB-DONE*'
  zpty -w z $'\C-u''print COMPLETION-DONE-'$n
  zpty -r z text "*COMPLETION-DONE-$n*COMPLETION-DONE-$n*"
done
zpty -d z
)ZSH";

// Runs a program in dir with the environment's XDG_CONFIG_HOME set to dir/config; its standard output, or "exit N"
// when it fails.
std::string RunProgram(const std::vector<std::string>& args, const fs::path& dir) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const char* path = std::getenv("PATH");
    setenv("PATH", (kProgramDir.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
  return text;
}

std::set<std::string> Lines(const std::string& text, bool cutAtTab) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.insert(cutAtTab ? line.substr(0, line.find('\t')) : line);
  return lines;
}

std::vector<std::set<std::string>> CompleteInBash(const fs::path& script, const std::vector<std::string>& lines,
                                                  const fs::path& dir) {
  std::vector<std::set<std::string>> offers;
  offers.reserve(lines.size());
  for (const std::string& line : lines) {
    offers.push_back(
        Lines(RunProgram({"bash", "-c", kBashDriver, "bash", kBashCompletion, script.string(), line}, dir), false));
  }
  return offers;
}

std::vector<std::set<std::string>> CompleteInZsh(const fs::path& script, const std::vector<std::string>& lines,
                                                 const fs::path& dir) {
  const fs::path out = dir / "zsh-offers";
  std::vector<std::string> args = {
      "timeout", "60", "zsh", "-f", "-c", kZshDriver, "zsh", script.parent_path().string(), out.string()};
  args.insert(args.end(), lines.begin(), lines.end());
  const std::string status = RunProgram(args, dir);
  std::vector<std::set<std::string>> offers;
  offers.reserve(lines.size());
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    std::ifstream in(out.string() + "." + std::to_string(i));
    std::stringstream text;
    text << in.rdbuf();
    offers.push_back(Lines(status.starts_with("exit ") ? status : text.str(), false));
  }
  return offers;
}

std::vector<std::set<std::string>> CompleteInFish(const fs::path& script, const std::vector<std::string>& lines,
                                                  const fs::path& dir) {
  std::vector<std::set<std::string>> offers;
  offers.reserve(lines.size());
  for (const std::string& line : lines) {
    const std::string command = "source " + script.string() + "; complete -C '" + line + "'";
    offers.push_back(Lines(RunProgram({"fish", "--no-config", "-c", command}, dir), true));
  }
  return offers;
}

// A line, the whole words it must offer, and words it must not.
struct Case {
  std::string line;
  std::vector<std::string> offers;
  std::vector<std::string> never;
};

// qm4ctl's own table: commands, options, setting keys with list indices, named values, button functions, key names
// after modifiers, files.
const Case kQm4ctlCases[] = {
    {"qm4ctl ", {"info", "show", "set", "export", "import", "reset", "watch"}, {"--json", "--dry-run"}},
    {"qm4ctl --v", {"--version", "--virtual", "--virtual="}, {"--json"}},
    {"qm4ctl --virtual=mou", {"--virtual=mouse.bin"}, {}},
    {"qm4ctl --virtual=mouse.bin sh", {"show"}, {"set"}},
    {"qm4ctl show --", {"--json", "--help"}, {"--dry-run", "--version"}},
    {"qm4ctl set --", {"--dry-run"}, {"--json"}},
    {"qm4ctl set pol", {"polling_rate_hz="}, {"polling_rate_hz"}},
    {"qm4ctl set cpi_levels.2.", {"cpi_levels.2.x=", "cpi_levels.2.y=", "cpi_levels.2.flag="}, {"cpi_levels.1.x="}},
    {"qm4ctl set buttons.wheel_",
     {"buttons.wheel_up.function=", "buttons.wheel_down.filter="},
     {"buttons.left.function="}},
    {"qm4ctl set polling_rate_hz=",
     {"polling_rate_hz=125", "polling_rate_hz=1000", "polling_rate_hz=8000"},
     {"polling_rate_hz=100"}},
    {"qm4ctl set polling_rate_hz=10", {"polling_rate_hz=1000"}, {"polling_rate_hz=125"}},
    {"qm4ctl set --dry-run glass_mode=true cpi_level_count=",
     {"cpi_level_count=1", "cpi_level_count=4"},
     {"cpi_level_count=0", "cpi_level_count=5"}},
    {"qm4ctl set motion_sync=", {"motion_sync=true", "motion_sync=false"}, {}},
    {"qm4ctl set active_cpi_level=", {"active_cpi_level=1", "active_cpi_level=4"}, {"active_cpi_level=0"}},
    // The real mouse's glass mode is not known: both lists. The virtual mouse's is, and so is one typed before.
    {"qm4ctl set lift_off_distance_mm=", {"lift_off_distance_mm=0.7", "lift_off_distance_mm=2.0"}, {}},
    {"qm4ctl --virtual=mouse.bin set lift_off_distance_mm=",
     {"lift_off_distance_mm=0.7", "lift_off_distance_mm=1.7"},
     {"lift_off_distance_mm=2.0"}},
    {"qm4ctl --virtual set glass_mode=true lift_off_distance_mm=",
     {"lift_off_distance_mm=2.0"},
     {"lift_off_distance_mm=0.7"}},
    {"qm4ctl set glass_mode=true lift_off_distance_mm=1", {"lift_off_distance_mm=1.0"}, {"lift_off_distance_mm=1.2"}},
    {"qm4ctl set smoothing_tuning=Ripple",
     {"smoothing_tuning=Ripple Control Off", "smoothing_tuning=Ripple Control On"},
     {"smoothing_tuning=Force Off"}},
    {"qm4ctl set buttons.left.filter=Velo",
     {"buttons.left.filter=Velo Speed Mode", "buttons.left.filter=Velo Safe Mode"},
     {}},
    {"qm4ctl set buttons.middle.filter=", {"buttons.middle.filter=0", "buttons.middle.filter=25"}, {}},
    {"qm4ctl set buttons.middle.filter=V", {}, {"buttons.middle.filter=Velo Speed Mode"}},
    {"qm4ctl set buttons.back.function=m",
     {"buttons.back.function=mouse:Left", "buttons.back.function=media:Play/Pause"},
     {"buttons.back.function=cpi-loop"}},
    {"qm4ctl set buttons.back.function=",
     {"buttons.back.function=cpi-loop", "buttons.back.function=disabled",
      "buttons.back.function=fixed-cpi:", "buttons.back.function=key:", "buttons.back.function=launch:Browser"},
     {}},
    {"qm4ctl set buttons.back.function=key:Ctrl+",
     {"buttons.back.function=key:Ctrl+Shift+", "buttons.back.function=key:Ctrl+C",
      "buttons.back.function=key:Ctrl+F12"},
     {"buttons.back.function=key:Ctrl+Ctrl+"}},
    {"qm4ctl set buttons.back.function=key:Alt+Win+Page",
     {"buttons.back.function=key:Alt+Win+PageUp", "buttons.back.function=key:Alt+Win+PageDown"},
     {}},
    {"qm4ctl set buttons.back.function=key:F2",
     {"buttons.back.function=key:F2", "buttons.back.function=key:F20", "buttons.back.function=key:F24"},
     {"buttons.back.function=key:F1"}},
    {"qm4ctl export mou", {"mouse.bin"}, {}},
    {"qm4ctl import --dry-run mou", {"mouse.bin"}, {}},
    // Saved profiles, with names the shell must quote, as qm4ctl finds them.
    {"qm4ctl profile use ", {"work", "game", "My Game", "Tom's"}, {"notes", "notes.txt", "work.json"}},
    {"qm4ctl profile use My", {"My Game"}, {"work"}},
    {"qm4ctl profile use Tom", {"Tom's"}, {}},
    {"qm4ctl rule add firefox ", {"work", "My Game"}, {}},
    {"qm4ctl rule add ", {}, {"work"}},
    {"qm4ctl pro", {"profile"}, {"rule"}},
    {"qm4ctl profile ", {"list", "use", "save", "rename", "delete"}, {"profile", "add"}},
};

// A command table with the shapes qm4ctl grows into: nested commands, profile names, a value option, two positionals.
std::unique_ptr<CLI::App> NestedApp() {
  auto app = std::make_unique<CLI::App>("test", "qm4ctl");
  CLI::App* profile = app->add_subcommand("profile", "");
  profile->add_subcommand("list", "");
  profile->add_subcommand("use", "")->add_option("NAME", "")->required();
  CLI::App* save = profile->add_subcommand("save", "");
  save->add_option("NAME", "");
  save->add_option("--from", "")->type_name("FILE");
  CLI::App* rule = app->add_subcommand("rule", "");
  CLI::App* add = rule->add_subcommand("add", "");
  add->add_option("APP", "");
  add->add_option("PROFILE", "");
  return app;
}

class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qm4-completion-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "config/qm4-config/profiles");
    for (const char* name : {"mouse.bin", "config/qm4-config/profiles/work.json",
                             "config/qm4-config/profiles/game.json", "config/qm4-config/profiles/My Game.json",
                             "config/qm4-config/profiles/Tom's.json", "config/qm4-config/profiles/notes.txt"})
      std::ofstream(dir_ / name) << "{}";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every case in one shell; a failure names the line and the word.
  template <typename Complete>
  void Check(const fs::path& script, std::span<const Case> cases, Complete complete) {
    std::vector<std::string> lines;
    for (const Case& c : cases)
      lines.push_back(c.line);
    const std::vector<std::set<std::string>> offers = complete(script, lines, dir_);
    ASSERT_EQ(offers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const std::set<std::string>& offered = offers[i];
      std::string shown;
      for (const std::string& word : offered)
        shown += " [" + word + "]";
      for (const std::string& word : c.offers)
        EXPECT_TRUE(offered.count(word)) << '"' << c.line << "\" does not offer \"" << word << "\"; offers" << shown;
      for (const std::string& word : c.never)
        EXPECT_FALSE(offered.count(word)) << '"' << c.line << "\" offers \"" << word << '"';
    }
  }

  fs::path dir_;
};

TEST_F(CompletionTest, BashOffersWhatEachLineAllows) {
  if (!fs::exists(kBashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
  ASSERT_EQ(RunProgram({"bash", "-n", (kScripts / "qm4ctl.bash").string()}, dir_), "");
  Check(kScripts / "qm4ctl.bash", kQm4ctlCases, CompleteInBash);
}

TEST_F(CompletionTest, FishOffersWhatEachLineAllows) {
  if (RunProgram({"sh", "-c", "command -v fish"}, dir_).find("fish") == std::string::npos) GTEST_SKIP() << "no fish";
  ASSERT_EQ(RunProgram({"fish", "--no-config", "-n", (kScripts / "qm4ctl.fish").string()}, dir_), "");
  Check(kScripts / "qm4ctl.fish", kQm4ctlCases, CompleteInFish);
}

TEST_F(CompletionTest, ZshOffersWhatEachLineAllows) {
  if (RunProgram({"sh", "-c", "command -v zsh"}, dir_).find("zsh") == std::string::npos) GTEST_SKIP() << "no zsh";
  ASSERT_EQ(RunProgram({"zsh", "-n", (kScripts / "_qm4ctl").string()}, dir_), "");
  Check(kScripts / "_qm4ctl", kQm4ctlCases, CompleteInZsh);
}

// The answers for another command table, in process: nested commands, value options, and what each name offers.
TEST_F(CompletionTest, AnswersFollowTheCommandTable) {
  const std::unique_ptr<CLI::App> app = NestedApp();
  // Private folders, so that no application installed on this machine is offered after "rule add".
  const char* const kEnvironment[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
  std::vector<std::optional<std::string>> saved;
  for (const char* name : kEnvironment) {
    const char* was = std::getenv(name);
    saved.push_back(was != nullptr ? std::optional<std::string>(was) : std::nullopt);
  }
  fs::create_directories(dir_ / "data");
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir_ / "data").c_str(), 1);
  struct AnswerCase {
    std::vector<std::string> words;
    std::vector<std::string> offers;
    bool files = false;
    std::string filePrefix;
  } cases[] = {
      {{""}, {"profile", "rule"}, false, ""},
      {{"profile", ""}, {"list", "use", "save"}, false, ""},
      {{"profile", "use", ""}, {"game", "My Game", "Tom's", "work"}, false, ""},
      {{"profile", "use", "g"}, {"game"}, false, ""},
      {{"profile", "save", "--from", "mou"}, {}, true, ""},
      {{"profile", "save", "--from=mou"}, {}, true, "--from="},
      {{"profile", "save", "--from", "mouse.bin", "w"}, {"work"}, false, ""},
      {{"profile", "save", "--"}, {"--help", "--from"}, false, ""},
      {{"rule", "add", "firefox", "T"}, {"Tom's"}, false, ""},
      {{"rule", "add", ""}, {}, false, ""},
  };
  for (const AnswerCase& c : cases) {
    std::string line;
    for (const std::string& word : c.words)
      line += "[" + word + "]";
    SCOPED_TRACE(line);
    const CompletionAnswer answer = Complete(*app, c.words);
    std::vector<std::string> offered = answer.words;
    std::vector<std::string> wanted = c.offers;
    std::sort(offered.begin(), offered.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(offered, wanted);
    EXPECT_EQ(answer.files, c.files);
    EXPECT_EQ(answer.filePrefix, c.filePrefix);
  }
  std::ostringstream out;
  WriteCompletionAnswer(Complete(*app, std::vector<std::string>{"profile", "save", "--from=x"}), out);
  EXPECT_EQ(out.str(), "files --from=\n");
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i]) {
      setenv(kEnvironment[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(kEnvironment[i]);
    }
  }
}

}  // namespace
}  // namespace qm4::cli
