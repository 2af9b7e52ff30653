// The focused application on KDE Plasma (Wayland and X11): a KWin script that the agent loads through KWin's
// scripting interface reports the active window's resource class and desktop file name.
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "agent/focus_source.h"
#include "agent/reported_focus.h"
#include "session/translation.h"

namespace qm4::agent {

namespace {

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScripting = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
// The script's name in KWin: one per session, so a script left behind by an agent that crashed is replaced.
constexpr const char* kPluginName = "qm4-focus-report";
constexpr std::string_view kScriptPath = "qm4-config/kwin/focus-report.js";

// The first readable copy of a shipped data file in XDG_DATA_HOME, then XDG_DATA_DIRS.
std::string FindDataFile(std::string_view relative) {
  std::string dirs;
  if (const char* home = std::getenv("XDG_DATA_HOME"); home != nullptr && *home != '\0') {
    dirs = home;
  } else if (const char* user = std::getenv("HOME"); user != nullptr && *user != '\0') {
    dirs = std::string(user) + "/.local/share";
  }
  const char* system = std::getenv("XDG_DATA_DIRS");
  dirs += ':';
  dirs += system != nullptr && *system != '\0' ? system : "/usr/local/share:/usr/share";
  std::string_view rest = dirs;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty() && dir.front() == '/') {
      std::string path = std::string(dir) + '/' + std::string(relative);
      if (::access(path.c_str(), R_OK) == 0) return path;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

class KWinFocusSource final : public FocusSource {
 public:
  KWinFocusSource(sd_bus* bus, std::string script) : bus_(sd_bus_ref(bus)), reports_(bus), script_(std::move(script)) {}

  ~KWinFocusSource() override {
    sd_bus_slot_unref(call_);
    // Without waiting: the agent's exit flushes the bus.
    sd_bus_call_method_async(bus_, nullptr, kKWin, kScripting, kScriptingInterface, "unloadScript", nullptr, nullptr,
                             "s", kPluginName);
    sd_bus_flush(bus_);
    sd_bus_unref(bus_);
  }

  // Replaces any script of the same name, loads the shipped one and starts it; each call waits for the one before
  // on the loop, so the script runs only once the agent serves its interface.
  bool Start() {
    if (!reports_.ok()) return false;
    return sd_bus_call_method_async(bus_, &call_, kKWin, kScripting, kScriptingInterface, "unloadScript",
                                    &KWinFocusSource::OnUnloaded, this, "s", kPluginName) >= 0;
  }

  DesktopSupport support() const override {
    return failure_.empty() ? DesktopSupport::kwin : DesktopSupport::unavailable;
  }
  int fd() const override { return reports_.fd(); }
  std::optional<FocusedApp> Take() override { return reports_.Take(); }
  bool broken() const override { return false; }
  std::string description() const override {
    using session::Translate;
    if (!failure_.empty()) {
      return session::Substitute(Translate("switching by application is unavailable: KWin {problem}"),
                                 {{"problem", failure_}});
    }
    return Translate("KWin: the agent's KWin script reports the active window's resource class");
  }

 private:
  static int OnUnloaded(sd_bus_message*, void* userdata, sd_bus_error*) {
    auto* self = static_cast<KWinFocusSource*>(userdata);
    self->call_ = sd_bus_slot_unref(self->call_);
    if (sd_bus_call_method_async(self->bus_, &self->call_, kKWin, kScripting, kScriptingInterface, "loadScript",
                                 &KWinFocusSource::OnLoaded, self, "ss", self->script_.c_str(), kPluginName) < 0)
      self->Fail(session::Translate("did not take the agent's script"));
    return 0;
  }

  static int OnLoaded(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* self = static_cast<KWinFocusSource*>(userdata);
    self->call_ = sd_bus_slot_unref(self->call_);
    std::int32_t id = -1;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "i", &id) < 0 || id < 0) {
      self->Fail(session::Substitute(session::Translate("refused to load the agent's script {script}"),
                                     {{"script", self->script_}}));
      return 0;
    }
    if (sd_bus_call_method_async(self->bus_, &self->call_, kKWin, kScripting, kScriptingInterface, "start",
                                 &KWinFocusSource::OnStarted, self, "") < 0)
      self->Fail(session::Translate("did not start the agent's script"));
    return 0;
  }

  static int OnStarted(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* self = static_cast<KWinFocusSource*>(userdata);
    self->call_ = sd_bus_slot_unref(self->call_);
    if (sd_bus_message_is_method_error(reply, nullptr))
      self->Fail(session::Translate("did not start the agent's script"));
    return 0;
  }

  // The status says so at once: the loop takes the (absent) report and publishes the new description.
  void Fail(std::string why) {
    failure_ = std::move(why);
    reports_.Restate();
  }

  sd_bus* bus_;
  ReportedFocus reports_;
  std::string script_;
  sd_bus_slot* call_ = nullptr;
  std::string failure_;
};

}  // namespace

std::unique_ptr<FocusSource> MakeKWinFocusSource(sd_bus* bus) {
  if (bus == nullptr) return nullptr;
  std::string script = FindDataFile(kScriptPath);
  if (script.empty()) return nullptr;
  auto source = std::make_unique<KWinFocusSource>(bus, std::move(script));
  if (!source->Start()) return nullptr;
  return source;
}

}  // namespace qm4::agent
