// qm4ctl's commands and their arguments (CLI11), on top of MouseSession and the profile codec.
#include "cli/qm4ctl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.h"
#include "cli/completion.h"
#include "cli/doctor.h"
#include "cli/library_commands.h"
#include "cli/mouse_session.h"
#include "cli/printable.h"
#include "cli/write_path.h"
#include "config/profile.h"
#include "device/event_listener.h"
#include "session/files.h"
#include "session/session_texts.h"
#include "session/translation.h"

namespace qm4::cli {

namespace {

using session::Substitute;
using session::Translate;
using Settings = std::vector<std::pair<std::string, std::string>>;

// The write end of the pipe that ends a watch; -1 while none runs.
std::atomic<int> g_watchStopFd{-1};

// Options is filled by the parser. mouse.backend comes from the environment (a test's mouse). json
// serves both show and watch, and dryRun serves set and import. file is the export or import path,
// where "-" means standard output or standard input.
struct Options {
  MouseChoice mouse;
  bool json = false;
  bool dryRun = false;
  bool withCarried = false;
  std::vector<std::string> assignments;
  std::string file;
};

// Searches linearly in ProfileSettings order and returns "" when no key matches. Watch uses it to
// turn a single field into the same text that show prints.
std::string SettingValue(const MouseConfig& config, std::string_view key) {
  for (const auto& [k, value] : ProfileSettings(config)) {
    if (k == key) return value;
  }
  return {};
}

// Width is measured in terminal columns, so values start two columns after the widest key. For
// example, with keys "dpi" (3) and "polling_rate_hz" (15), the width is 15 and "dpi" gets 14
// spaces. An empty list prints nothing.
void PrintAligned(std::ostream& out, const Settings& settings) {
  std::size_t width = 0;
  for (const auto& setting : settings)
    width = std::max(width, DisplayWidth(setting.first));
  for (const auto& [key, value] : settings)
    out << key << std::string(width - DisplayWidth(key) + 2, ' ') << value << '\n';
}

// "key: old -> new".
std::string ChangeLine(const std::string& key, const std::string& was, const std::string& now) {
  std::string line = key;
  line.append(": ").append(was).append(" -> ").append(now);
  return line;
}

// The settings that differ, as "key: old -> new" lines; a key only one side lists shows "(none)" on the other.
std::vector<std::string> Changes(const Settings& before, const Settings& after) {
  std::map<std::string, std::string> old(before.begin(), before.end());
  std::vector<std::string> lines;
  for (const auto& [key, value] : after) {
    const auto it = old.find(key);
    const std::string was = it == old.end() ? std::string(Translate("(none)")) : it->second;
    if (it != old.end()) old.erase(it);
    if (was != value) lines.push_back(ChangeLine(key, was, value));
  }
  for (const auto& [key, value] : before) {
    if (old.count(key)) lines.push_back(ChangeLine(key, value, std::string(Translate("(none)"))));
  }
  return lines;
}

}  // namespace

// Returns what the last Open read; it needs Open(…, true) first.
MouseConfig ReadConfig(MouseSession& session) {
  return session.Settings();
}

// Shows what changes, then (unless a dry run) writes the whole block once and checks it.
void Commit(MouseSession& session, const MouseConfig& before, const MouseConfig& after, bool dryRun,
            const Environment& env) {
  // Only differences that ProfileSettings exposes count. An unchanged result writes nothing and
  // says so, even without a dry run.
  const std::vector<std::string> changes = Changes(ProfileSettings(before), ProfileSettings(after));
  if (changes.empty()) {
    env.out << Translate("nothing to change: the mouse already holds these settings") << '\n';
    return;
  }
  for (const std::string& line : changes)
    env.out << line << '\n';
  if (dryRun) {
    env.out << Translate("dry run: nothing written") << '\n';
    return;
  }
  // WriteAndVerify throws on any result other than held, so the success line prints only after the
  // read-back matched.
  session.WriteAndVerify(after);
  env.out << Translate("written and read back: the mouse holds the new settings") << '\n';
}

namespace {

using session::Substitute;
using session::Translate;

// Reads errno at the moment of the call, so it must come before any other call that may set errno.
std::string ErrnoText() {
  return std::strerror(errno);
}

// How a message names a profile file.
std::string FileName(const std::string& file) {
  // A profile read from standard input is named in words; other names are escaped with Printable.
  return file == "-" ? std::string(Translate("standard input")) : Printable(file);
}

// A profile's text, refused before parsing when it is larger than a profile may be: a regular file by its size, any
// other input (standard input, a pipe) after reading one byte more than the limit.
std::string ReadInput(const std::string& file, const Environment& env) {
  // The buffer is one byte over the limit, so filling it proves the input too large. With limit N,
  // a file of exactly N bytes reads N bytes, then read returns 0, and it passes; N+1 bytes fill
  // the buffer and are refused below.
  std::string text(kProfileMaxBytes + 1, '\0');
  std::size_t done = 0;
  if (file == "-") {
    // A short read sets eofbit and failbit, which is normal here; only badbit counts as a read
    // failure. gcount gives the bytes received.
    env.in.read(text.data(), static_cast<std::streamsize>(text.size()));
    done = static_cast<std::size_t>(env.in.gcount());
    if (env.in.bad()) throw CommandError(kExitUsage, Translate("cannot read standard input"));
  } else {
    const session::Fd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
      throw CommandError(kExitUsage, Substitute(Translate("cannot read {file}: {reason}"),
                                                {{"file", Printable(file)}, {"reason", ErrnoText()}}));
    }
    // open with O_RDONLY succeeds on a directory, so it is refused here with a clearer message
    // than read's error.
    if (S_ISDIR(info.st_mode)) {
      throw CommandError(kExitUsage,
                         Substitute(Translate("cannot read {file}: it is a directory"), {{"file", Printable(file)}}));
    }
    // Only a regular file's size can be trusted before reading. This message carries the size,
    // while the later check covers pipes and files that grew after fstat.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kProfileMaxBytes) {
      throw CommandError(kExitUsage,
                         Printable(file) + ": " + ProfileTooLargeText(static_cast<std::uintmax_t>(info.st_size)));
    }
    while (done < text.size()) {
      const ssize_t n = read(fd.get(), text.data() + done, text.size() - done);
      // A read interrupted by a signal is retried.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        throw CommandError(kExitUsage, Substitute(Translate("cannot read {file}: {reason}"),
                                                  {{"file", Printable(file)}, {"reason", ErrnoText()}}));
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  if (done > kProfileMaxBytes) throw CommandError(kExitUsage, FileName(file) + ": " + ProfileTooLargeText());
  text.resize(done);
  return text;
}

// Writes text to path whole or not at all (see session::WriteOutputFile).
void WriteFileAtomically(const std::string& path, const std::string& text) {
  // Only the text from the first ": " of the problem is kept, escaped. For example, "tmp: No space
  // left on device" becomes "cannot write out.json: No space left on device". A problem without ":
  // " gives just "cannot write out.json".
  if (std::optional<std::string> problem = session::WriteOutputFile(path, text)) {
    const std::size_t colon = problem->find(": ");
    throw CommandError(kExitUsage, Substitute(Translate("cannot write {file}"), {{"file", Printable(path)}}) +
                                       (colon == std::string::npos ? "" : Printable(problem->substr(colon))));
  }
}

// Reads only the device info, not the block. The path comes from enumeration, and a virtual mouse
// adds a third line naming its file or "(in memory)".
void Info(MouseSession& session, const Environment& env) {
  session.Open(true, false);
  const device::DeviceInfo info = session.Info();
  // TRANSLATORS: the labels of `qm4ctl info`, shown in a column before their values.
  Settings lines = {{Translate("firmware"), session::FirmwareVersionText(info.firmwareVersion())},
                    {Translate("path"), session.InterfacePath()}};
  if (session.Virtual()) {
    lines.emplace_back(Translate("virtual"),
                       session.VirtualFile().empty() ? std::string(Translate("(in memory)")) : session.VirtualFile());
  }
  PrintAligned(env.out, lines);
}

void Show(MouseSession& session, const Options& options, const Environment& env) {
  session.Open(false, true);
  const MouseConfig config = session.Settings();
  if (options.json) {
    env.out << ExportProfile(config);
  } else {
    PrintAligned(env.out, ProfileSettings(config));
  }
}

// Every assignment is parsed before Open, so a malformed one fails with exit code 1 without taking
// the lock. The changes are applied to a copy of what the mouse holds, and a refusal leaves the
// mouse untouched.
void Set(MouseSession& session, const Options& options, const Environment& env) {
  std::vector<ProfileAssignment> assignments;
  for (const std::string& text : options.assignments) {
    std::optional<ProfileAssignment> assignment = ParseProfileAssignment(text);
    if (!assignment) {
      throw CommandError(kExitUsage,
                         Substitute(Translate("\"{text}\" is not KEY=VALUE (see `qm4ctl show` for the keys)"),
                                    {{"text", Printable(text)}}));
    }
    assignments.push_back(std::move(*assignment));
  }
  session.Open(false, true);
  const MouseConfig before = session.Settings();
  MouseConfig after = before;
  if (const std::optional<ProfileRefusal> refusal = ApplyProfileSettings(assignments, after)) {
    throw CommandError(kExitUsage,
                       Substitute(Translate("{problem}; nothing written"), {{"problem", Printable(refusal->Text())}}));
  }
  Commit(session, before, after, options.dryRun, env);
}

// With "-" the profile goes to env.out, which RunCommand holds until the session ends. A file is
// written later through WhenLetGo, so the lambda captures copies of file and text that outlive
// this frame.
void Export(MouseSession& session, const Options& options, const Environment& env) {
  session.Open(false, true);
  const std::string text = ExportProfile(session.Settings());
  if (options.file == "-") {
    env.out << text;
    return;
  }
  WhenLetGo(env, [file = options.file, text](const Environment& outside) {
    WriteFileAtomically(file, text);
    outside.out << Substitute(Translate("profile saved to {file}"), {{"file", Printable(file)}}) << '\n';
  });
}

// The profile is read whole before Open. The lock is therefore never held while waiting for input,
// and an unreadable or oversized profile fails before the mouse is touched.
void Import(MouseSession& session, const Options& options, const Environment& env) {
  const std::string text = ReadInput(options.file, env);
  session.Open(false, true);
  const MouseConfig before = session.Settings();
  MouseConfig after = before;
  if (const std::optional<ProfileRefusal> refusal =
          ImportProfile(text, after, ProfileImportOptions{.withCarried = options.withCarried})) {
    throw CommandError(
        kExitUsage, FileName(options.file) + ": " +
                        Substitute(Translate("{problem}; nothing written"), {{"problem", Printable(refusal->Text())}}));
  }
  Commit(session, before, after, options.dryRun, env);
}

void Reset(MouseSession& session, const Environment& env) {
  // A reset needs neither the info nor the block read first.
  session.Open(false, false);
  session.FactoryReset();
  env.out << Translate("factory settings restored") << '\n';
}

// Blocks SIGINT and SIGTERM for one scope, so a thread started meanwhile never receives them.
class BlockStopSignals {
 public:
  // Saves the previous mask in old_ so the destructor can restore it exactly. Watch wraps
  // StartEventListener in this, so the new thread starts with both signals blocked and they reach
  // the thread that has the handlers.
  BlockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockStopSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  BlockStopSignals(const BlockStopSignals&) = delete;
  BlockStopSignals& operator=(const BlockStopSignals&) = delete;

 private:
  sigset_t old_;
};

// SIGINT and SIGTERM end the watch for the scope of one watch; the previous handlers come back afterwards.
class StopOnSignals {
 public:
  // The handler only writes a byte to the stop pipe, which wakes Watch's poll. sa_flags is zero,
  // so no SA_RESTART: an interrupted poll returns early and the loop checks the pipe.
  StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = [](int) { RequestWatchStop(); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopOnSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// The pipe a stop request writes to; the watch waits on its read end.
class StopPipe {
 public:
  // The pipe is non-blocking, so a write from the signal handler to a full pipe returns at once
  // instead of hanging. The write end is published in g_watchStopFd for RequestWatchStop.
  StopPipe() {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) throw CommandError(kExitUsage, Translate("cannot create a pipe"));
    g_watchStopFd = fds_[1];
  }
  ~StopPipe() {
    // g_watchStopFd is cleared before the descriptors close, so a late stop request finds -1
    // rather than a closed or reused descriptor.
    g_watchStopFd = -1;
    close(fds_[0]);
    close(fds_[1]);
  }
  StopPipe(const StopPipe&) = delete;
  StopPipe& operator=(const StopPipe&) = delete;
  int readFd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

// Stops the listener and drops the dispatcher when a watch ends, however it ends, before what they use goes away.
class ListenerScope {
 public:
  ListenerScope() = default;
  // In Watch this is declared after outMutex and before everything else. It is therefore destroyed
  // before the mutex and after the pipe and handlers, so the dispatcher, which uses outMutex,
  // options and env, is gone before they are.
  ~ListenerScope() {
    device::StopEventListener();
    device::SetEventDispatcher(nullptr);
  }
  ListenerScope(const ListenerScope&) = delete;
  ListenerScope& operator=(const ListenerScope&) = delete;
};

// Another program's write, as one event: the settings it changed, in profile order.
void PrintChange(const std::vector<std::pair<std::string, std::string>>& changed, const Options& options,
                 const Environment& env, std::mutex& outMutex) {
  // outMutex is shared with the listener thread's dispatcher, so lines from the two never
  // interleave.
  std::lock_guard lock(outMutex);
  if (options.json) {
    nlohmann::json settings = nlohmann::json::object();
    for (const auto& [key, value] : changed) {
      // A value that parses as JSON is embedded as such, and anything else becomes a JSON string.
      // For example, "1200" becomes the number 1200, while "on" stays the string "on".
      nlohmann::json parsed = nlohmann::json::parse(value, nullptr, false);
      settings[key] = parsed.is_discarded() ? nlohmann::json(value) : parsed;
    }
    nlohmann::json line = nlohmann::json::object();
    line["changed_by"] = "another program";
    line["settings"] = settings;
    // std::endl flushes each event, so a reader of a pipe sees it at once.
    env.out << line.dump() << std::endl;
  } else {
    env.out << Translate("another program changed the mouse's settings:") << std::endl;
    for (const auto& [key, value] : changed)
      env.out << key << "  " << value << std::endl;
  }
}

void Watch(MouseSession& session, const Options& options, const Environment& env) {
  std::mutex outMutex;
  const ListenerScope listener;
  // Only the active level and polling-rate events are shown; other codes return without output.
  // The payload is put into an otherwise blank MouseConfig and read back through SettingValue, so
  // the raw polling divisor prints as the same rate text that show prints.
  device::SetEventDispatcher([&](std::uint8_t code, std::uint8_t payload) {
    MouseConfig event{};
    std::string key;
    if (code == device::kEventActiveLevel) {
      key = "active_cpi_level";
      event.activeCpiLevel = payload;
    } else if (code == device::kEventPollingRate) {
      key = "polling_rate_hz";
      event.pollingDivisor = payload;
    } else {
      return;
    }
    const std::string value = SettingValue(event, key);
    std::lock_guard lock(outMutex);
    if (options.json) {
      nlohmann::json parsed = nlohmann::json::parse(value, nullptr, false);
      nlohmann::json line = nlohmann::json::object();
      line[key] = parsed.is_discarded() ? nlohmann::json(value) : parsed;
      env.out << line.dump() << std::endl;
    } else {
      env.out << key << "  " << value << std::endl;
    }
  });

  // The order of declaration matters: handlers are restored before the pipe closes, since
  // destruction runs in reverse.
  StopPipe stop;
  StopOnSignals handlers;
  int started = 0;
  {
    BlockStopSignals blocked;  // the listener thread inherits the blocked set
    started = device::StartEventListener();
  }
  // If the mouse is not even listed, this is the not-found exit code 2. If it is listed but the
  // event interface will not open, the message gives the access-denied text.
  if (started != device::kListenerStarted) {
    if (!session.MouseListed()) session.ThrowNotOpened(false);
    throw CommandError(kExitNoMouse, Substitute(Translate("cannot open the mouse's event interface; {problem}"),
                                                {{"problem", AccessDeniedText()}}));
  }
  // What the mouse holds now, so that another program's change can be told; the lock is held only for the read.
  session.Follow();
  // Goes to standard error so that standard output carries only events.
  env.err << Translate(
                 "watching the mouse's own level and polling-rate changes and other programs' writes; Ctrl+C ends")
          << std::endl;

  // Entry 0 is the stop pipe and entry 1 is the change stamp watch that Follow created.
  std::array<pollfd, 2> wait{{{stop.readFd(), POLLIN, 0}, {session.ChangeFd(), POLLIN, 0}}};
  while (true) {
    for (pollfd& entry : wait)
      entry.revents = 0;
    // The 200 ms timeout bounds how long an unplugged mouse goes unnoticed. The stop pipe is
    // checked first, so a stop wins over a pending change. A poll error such as EINTR just loops
    // again.
    if (poll(wait.data(), wait.size(), 200) > 0) {
      if (wait[0].revents != 0) break;
      if (wait[1].revents != 0) {
        const auto changed = session.TakeChange();
        if (!changed.empty()) PrintChange(changed, options, env, outMutex);
      }
    }
    // The listener ends by itself only when its device is gone.
    if (!device::EventListenerRunning()) throw CommandError(kExitNoMouse, Translate("the mouse was unplugged"));
  }
}

// Shows the flag with an optional value as "--virtual[=FILE]" rather than with CLI11's empty default "{}".
class HelpFormatter final : public CLI::Formatter {
 public:
  // Only the first "{}" is replaced. For example, "--virtual{}" shows in help as
  // "--virtual[=FILE]".
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    if (const std::size_t braces = name.find("{}"); braces != std::string::npos) name.replace(braces, 2, "[=FILE]");
    return name;
  }
};

// The session lives in the inner block. Its lock is released and the device layer is reset before
// the held output is printed and the deferred file writes run. A CommandError from the
// MouseSession constructor, such as an unreadable virtual file, is not caught here and reaches
// ParseAndRun.
int RunCommand(const std::string& command, const Options& options, const Environment& env,
               const LibraryCommands& library) {
  // While the mouse may be held, standard output is kept here and output files wait: both are written once the
  // session has let go of it. A watch holds nothing and prints as events come.
  std::ostringstream held;
  AfterLetGo later;
  const bool watching = command == "watch";
  // locked swaps standard output for held, except during a watch, and sends WhenLetGo writes into
  // later.
  const Environment locked{env.in, watching ? env.out : held, env.err, env.backend, &later};
  int code = kExitOk;
  {
    MouseSession session(options.mouse, env.err);
    try {
      if (command == "info") Info(session, locked);
      if (command == "show") Show(session, options, locked);
      if (command == "set") Set(session, options, locked);
      if (command == "export") Export(session, options, locked);
      if (command == "import") Import(session, options, locked);
      if (command == "reset") Reset(session, locked);
      if (command == "watch") Watch(session, options, locked);
      // Parsed() is "" when no library group was chosen, and no command name is empty, so this
      // matches only a parsed library command.
      if (command == library.Parsed()) library.Run(session, locked);
    } catch (const CommandError& error) {
      env.err << "qm4ctl: " << error.what() << std::endl;
      code = error.exitCode;
    }
    // Whatever happened, the virtual mouse keeps what it now holds.
    try {
      // The virtual file is saved even after a failed command. A save error sets the exit code
      // only when the command itself succeeded.
      session.SaveVirtualFile();
    } catch (const CommandError& error) {
      env.err << "qm4ctl: " << error.what() << std::endl;
      if (code == kExitOk) code = error.exitCode;
    }
  }
  // Output is printed even when the command failed, so partial results still appear before the
  // exit code.
  env.out << held.str();
  if (code != kExitOk) return code;
  try {
    // Deferred writes run only after success, with the outer environment. The first one that
    // throws stops the rest.
    for (const auto& write : later)
      write(env);
  } catch (const CommandError& error) {
    env.err << "qm4ctl: " << error.what() << std::endl;
    code = error.exitCode;
  }
  return code;
}

}  // namespace

// With no queue, as outside RunCommand, the write runs at once; otherwise it waits for RunCommand
// to run it after the session ends.
void WhenLetGo(const Environment& env, std::function<void(const Environment&)> write) {
  if (env.afterLetGo == nullptr) {
    write(env);
  } else {
    env.afterLetGo->push_back(std::move(write));
  }
}

// Does nothing while no watch runs. The write's result is ignored, since a full pipe already holds
// a stop byte that poll will see.
void RequestWatchStop() {
  const int fd = g_watchStopFd.load();
  if (fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
}

namespace {

// The whole command table is built on each run, and the completion request is answered from the
// same table before parsing. require_subcommand(1) demands a command. fallthrough passes options
// the command does not know, such as --virtual, to the top level.
int ParseAndRun(int argc, const char* const* argv, const Environment& env) {
  CLI::App app(Translate("Reads and changes the settings of the Tarnwell QM4 mouse."), "qm4ctl");
  app.set_version_flag("--version", "qm4ctl " QM4_TOOL_VERSION_TEXT, Translate("Print the version and exit"));
  app.set_help_flag("-h,--help", Translate("Print this help and exit"));
  app.formatter(std::make_shared<HelpFormatter>());
  app.require_subcommand(1);
  app.fallthrough();
  app.footer(
      Translate("Exit status: 0 success; 1 bad usage or input; 2 mouse absent or not openable; 3 the mouse refused a "
                "command or holds other settings than were written.\nSee qm4ctl(1) and docs/profile-format.md."));

  Options options;
  options.mouse.backend = env.backend;
  std::string virtualFile;
  // The "{}" gives the flag an empty default value. Plain --virtual leaves virtualFile "" for an
  // in-memory mouse, --virtual=FILE sets it, and count() tells whether the flag was given at all.
  CLI::Option* virtualOption =
      app.add_flag("--virtual{}", virtualFile,
                   Translate("Run on the built-in virtual mouse; with =FILE its 1024 stored bytes are loaded from FILE "
                             "(created with the factory contents when missing) and saved back after the command"));

  CLI::App* info = app.add_subcommand("info", Translate("Show the firmware version and the hidraw path"));
  CLI::App* show = app.add_subcommand("show", Translate("Show every setting, as aligned text or as the profile JSON"));
  show->add_flag("--json", options.json, Translate("Print the profile JSON instead"));
  CLI::App* set = app.add_subcommand("set", Translate("Change settings by profile key, e.g. cpi_levels.2.x=1200"));
  set->add_option("KEY=VALUE", options.assignments, Translate("Profile keys (dotted paths into lists) and values"))
      ->required();
  set->add_flag("--dry-run", options.dryRun, Translate("Print what would change and write nothing"));
  CLI::App* exportCommand = app.add_subcommand("export", Translate("Write the mouse's settings as a profile"));
  exportCommand->add_option("FILE", options.file, Translate("The profile file; - is standard output"))->required();
  CLI::App* importCommand = app.add_subcommand("import", Translate("Write a profile to the mouse"));
  importCommand->add_option("FILE", options.file, Translate("The profile file; - is standard input"))->required();
  importCommand->add_flag("--dry-run", options.dryRun, Translate("Print what would change and write nothing"));
  importCommand->add_flag(
      "--with-carried", options.withCarried,
      Translate("Also write the profile's carried bytes, which otherwise stay as the mouse holds them"));
  CLI::App* reset = app.add_subcommand("reset", Translate("Restore the factory settings"));
  CLI::App* watch =
      app.add_subcommand("watch", Translate("Print the mouse's own level and polling changes until interrupted"));
  watch->add_flag("--json", options.json, Translate("Print one JSON object per line"));
  LibraryCommands library(app);
  CLI::App* doctor =
      app.add_subcommand("doctor", Translate("Check step by step whether the mouse can be used, naming each fix"));

  // The shells' completion scripts ask this same table.
  if (argc >= 2 && std::string_view(argv[1]) == kCompleteCommand) {
    const std::vector<std::string> words(argv + 2, argv + argc);
    WriteCompletionAnswer(Complete(app, words), env.out);
    return kExitOk;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // The parser's messages echo the arguments they refuse.
    std::ostringstream messages;
    // Help and version also arrive as ParseError, with exit code 0; app.exit prints them to
    // env.out. Error messages are collected, and each line is escaped before reaching standard
    // error.
    const int code = app.exit(error, env.out, messages);
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);)
      env.err << Printable(line) << '\n';
    return code == 0 ? kExitOk : kExitUsage;
  }

  // doctor runs without a MouseSession and ignores --virtual.
  if (doctor->parsed()) return RunDoctor({}, env.out);
  options.mouse.virtualMouse = virtualOption->count() > 0;
  options.mouse.virtualFile = virtualFile;
  // The built-in commands are tried first and then the library groups. The first parsed one runs
  // and its exit code is returned.
  for (CLI::App* command : {info, show, set, exportCommand, importCommand, reset, watch}) {
    if (command->parsed()) {
      try {
        return RunCommand(command->get_name(), options, env, library);
      } catch (const CommandError& error) {
        env.err << "qm4ctl: " << error.what() << std::endl;
        return error.exitCode;
      }
    }
  }
  if (!library.Parsed().empty()) {
    try {
      return RunCommand(library.Parsed(), options, env, library);
    } catch (const CommandError& error) {
      env.err << "qm4ctl: " << error.what() << std::endl;
      return error.exitCode;
    }
  }
  // Reached only when no known command was parsed; it counts as bad usage.
  return kExitUsage;
}

}  // namespace

int RunQm4ctl(int argc, const char* const* argv, const Environment& env) {
  int code = kExitOk;
  // CommandError is handled further in. Any other exception here becomes exit code 1, with its
  // text escaped.
  try {
    code = ParseAndRun(argc, argv, env);
  } catch (const std::exception& error) {
    env.err << "qm4ctl: " << Substitute(Translate("unexpected error: {what}"), {{"what", Printable(error.what())}})
            << std::endl;
    code = kExitUsage;
  } catch (...) {
    env.err << "qm4ctl: " << Translate("unexpected error") << std::endl;
    code = kExitUsage;
  }
  // Output that did not reach its file (a full disk, /dev/full) is a failure, whatever the command did.
  if (!env.out.flush()) {
    env.err << "qm4ctl: " << Translate("cannot write to standard output") << std::endl;
    if (code == kExitOk) code = kExitUsage;
  }
  return code;
}

}  // namespace qm4::cli
