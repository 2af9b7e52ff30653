// qm4-agent: switches the mouse's profile by focused application and shows notices of the mouse's own changes.
#include <csignal>
#include <cstring>
#include <iostream>

#include <systemd/sd-bus.h>
#include <CLI/CLI.hpp>

#include "agent/agent.h"
#include "build_config.h"
#include "cli/mouse_session.h"
#include "device/hotplug.h"
#include "session/translation.h"

namespace {

using qm4::session::Translate;

// The agent that OnTerminate stops. It points at the agent only while the inner block in Run is
// active, and it is cleared before that agent is destroyed.
qm4::agent::Agent* g_runningAgent = nullptr;

void OnTerminate(int) {
  // Stop() only writes to an eventfd, which a signal handler may do.
  if (g_runningAgent != nullptr) g_runningAgent->Stop();
}

// Shows the flag with an optional value as "--virtual[=FILE]" rather than with CLI11's empty default "{}".
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    // Only the first "{}" is replaced, and names without one pass through unchanged.
    if (const std::size_t braces = name.find("{}"); braces != std::string::npos) name.replace(braces, 2, "[=FILE]");
    return name;
  }
};

int Run(int argc, char** argv) {
  CLI::App app(Translate("Switches the Tarnwell QM4 mouse's profile by focused application, and shows a notice when "
                         "the mouse changes its CPI level or polling rate by itself."),
               "qm4-agent");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", "qm4-agent " QM4_TOOL_VERSION_TEXT, Translate("Print the version and exit"));
  qm4::agent::AgentOptions options;
  bool noLevelNotices = false;
  bool noProfileNotices = false;
  std::string virtualFile;
  // The "{}" suffix lets the flag stand alone. "--virtual" leaves virtualFile empty, while
  // "--virtual=mouse.bin" sets it to "mouse.bin".
  CLI::Option* virtualOption = app.add_flag(
      "--virtual{}", virtualFile,
      Translate("Run on the built-in virtual mouse; with =FILE its 1024 stored bytes are loaded from FILE and saved "
                "after each write"));
  app.add_flag("--no-level-notices", noLevelNotices,
               Translate("No notice when the mouse changes its level or polling rate"));
  app.add_flag("--no-profile-notices", noProfileNotices, Translate("No notice when a rule switches the profile"));
  app.footer(Translate("Rules and profiles: qm4ctl rule, qm4ctl profile. See qm4-agent(1)."));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the error. The help and version requests give 0,
    // and every real parse error is reduced to exit code 1.
    return app.exit(error) == 0 ? 0 : 1;
  }
  options.levelNotices = !noLevelNotices;
  options.profileNotices = !noProfileNotices;

  qm4::cli::MouseChoice choice;
  // The flag given alone leaves virtualFile empty, so whether it was given is read from the
  // option's count, not from the string.
  choice.virtualMouse = virtualOption->count() > 0;
  choice.virtualFile = virtualFile;
  qm4::cli::MouseSession session(choice, std::cerr);

  sd_bus* bus = nullptr;
  // sd-bus returns a negated errno, so -r is what strerror expects. For example, -2 is printed as
  // "No such file or directory".
  if (const int r = sd_bus_open_user(&bus); r < 0) {
    std::cerr << "qm4-agent: "
              << qm4::session::Substitute(Translate("the session bus cannot be reached: {reason}"),
                                          {{"reason", std::strerror(-r)}})
              << std::endl;
    return 1;
  }

  std::unique_ptr<qm4::device::HotplugSource> hotplug;
  // The virtual mouse has no udev events to watch, so hotplug stays null and the agent is given
  // nullptr.
  if (!session.Virtual()) hotplug = qm4::device::MakeUdevHotplugSource();

  qm4::agent::AgentParts parts;
  parts.focus = qm4::agent::MakeSessionFocusSource(bus);
  // This runs after each write that reached the mouse. A failed save is printed and caught here,
  // so it does not escape into the agent's write path.
  parts.mouse = qm4::agent::MakeDeviceMouseLink([&session] {
    try {
      session.SaveVirtualFile();
    } catch (const qm4::cli::CommandError& error) {
      std::cerr << "qm4-agent: " << error.what() << std::endl;
    }
  });
  // This is a non-owning pointer. The unique_ptr above keeps the source alive until after the
  // agent is destroyed at the end of the inner block.
  parts.hotplug = hotplug.get();
  parts.bus = bus;
  int code = 1;
  {
    qm4::agent::Agent agent(std::move(parts), options);
    g_runningAgent = &agent;
    // The handlers are installed only once g_runningAgent points at a live agent.
    std::signal(SIGTERM, OnTerminate);
    std::signal(SIGINT, OnTerminate);
    std::cerr << "qm4-agent: " << agent.Status().desktop << std::endl;
    code = agent.Run();
    // The default handlers come back before the pointer is cleared. A signal after this point ends
    // the process instead of reaching an agent that is being destroyed.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    g_runningAgent = nullptr;
    const qm4::agent::AgentStatus status = agent.Status();
    if (code != 0) {
      // When the agent recorded no problem, a generic line is printed instead, so a nonzero code
      // always comes with a message.
      std::cerr << "qm4-agent: "
                << (status.lastProblem.empty() ? std::string(Translate("the agent stopped")) : status.lastProblem)
                << std::endl;
    }
  }
  // This runs after the agent's block has closed, so nothing built on the bus outlives it when it
  // is flushed and released.
  sd_bus_flush_close_unref(bus);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Notices and messages in the user's language; numbers in every output keep the C form.
  qm4::session::InitTranslations();
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "qm4-agent: " << error.what() << std::endl;
    return 1;
  }
}
