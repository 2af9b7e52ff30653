// The focused application on GNOME Shell's Wayland session: the shipped Shell extension reports the focused window's
// WM class and app ID; the agent watches the extension's state to say when it is not enabled.
#include <string_view>

#include "agent/focus_source.h"
#include "agent/reported_focus.h"
#include "session/desktop_texts.h"
#include "session/translation.h"

namespace qm4::agent {

namespace {

// The Shell's bus name, object path and extensions interface, used both for the query and for the
// signal match.
constexpr const char* kShell = "org.gnome.Shell";
constexpr const char* kShellPath = "/org/gnome/Shell";
constexpr const char* kExtensions = "org.gnome.Shell.Extensions";
// The extension's states as the Shell numbers them.
constexpr double kEnabled = 1;

// Focus reports come through reports_. Separately, the Shell's view of the extension moves state_
// from unknown to missing, disabled or enabled, and state_ picks the support and description.
class GnomeFocusSource final : public FocusSource {
 public:
  explicit GnomeFocusSource(sd_bus* bus) : bus_(sd_bus_ref(bus)), reports_(bus) {}
  // Dropping the slots cancels any pending GetExtensionInfo call and removes the signal match.
  ~GnomeFocusSource() override {
    sd_bus_slot_unref(call_);
    sd_bus_slot_unref(match_);
    sd_bus_unref(bus_);
  }

  // The match is added before the query, so a state change sent after the query is still seen.
  bool Start() {
    if (!reports_.ok()) return false;
    if (sd_bus_match_signal_async(bus_, &match_, kShell, kShellPath, kExtensions, "ExtensionStateChanged",
                                  &GnomeFocusSource::OnStateChanged, nullptr, this) < 0)
      return false;
    // The answer arrives in OnInfo; call_ holds the pending call until then.
    return sd_bus_call_method_async(bus_, &call_, kShell, kShellPath, kExtensions, "GetExtensionInfo",
                                    &GnomeFocusSource::OnInfo, this, "s", session::kGnomeExtensionUuid) >= 0;
  }

  // A report proves the extension runs, whatever the Shell said before.
  DesktopSupport support() const override { return Enabled() ? DesktopSupport::gnome : DesktopSupport::unavailable; }
  // Readiness, reports and failure all come from reports_.
  int fd() const override { return reports_.fd(); }
  std::optional<FocusedApp> Take() override { return reports_.Take(); }
  bool broken() const override { return false; }
  std::string description() const override {
    using session::Translate;
    // Four texts in all: enabled, still waiting for the Shell, missing, or disabled. The last two
    // tell the user how to enable the extension.
    if (Enabled()) return Translate("GNOME Shell: the agent's Shell extension reports the focused window's WM class");
    if (state_ == State::unknown)
      return Translate("GNOME Shell: waiting for the Shell to tell the state of the agent's extension");
    const char* text = state_ == State::missing
                           ? Translate(
                                 "switching by application is unavailable: the GNOME Shell extension {uuid} is "
                                 "not known to the running Shell. Enable it with: {command} ({login})")
                           : Translate(
                                 "switching by application is unavailable: the GNOME Shell extension {uuid} is "
                                 "not enabled. Enable it with: {command} ({login})");
    return session::Substitute(text, {{"uuid", session::kGnomeExtensionUuid},
                                      {"command", session::kGnomeExtensionEnable},
                                      {"login", Translate(session::kGnomeExtensionLogin)}});
  }

 private:
  enum class State { unknown, missing, disabled, enabled };

  // A report counts as enabled only while the Shell has not yet answered. Once it has answered,
  // its stated state decides.
  bool Enabled() const { return state_ == State::enabled || (state_ == State::unknown && reports_.reported()); }

  // The "state" entry of the extension's a{sv} description; an empty description: the Shell does not know it.
  static State ReadState(sd_bus_message* message) {
    // A body that is not an a{sv} array, or an array with no "state" entry, gives missing.
    if (sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}") < 0) return State::missing;
    State state = State::missing;
    while (sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
      const char* key = nullptr;
      if (sd_bus_message_read(message, "s", &key) < 0) break;
      double value = 0;
      // Only the exact value 1.0 means enabled; any other state number, such as 2.0, gives
      // disabled.
      if (std::string_view(key) == "state" && sd_bus_message_read(message, "v", "d", &value) >= 0) {
        state = value == kEnabled ? State::enabled : State::disabled;
      } else if (sd_bus_message_skip(message, "v") < 0) {
        break;
      }
      sd_bus_message_exit_container(message);
    }
    return state;
  }

  void Set(State state) {
    // A repeated state is ignored; only a real change is passed on through reports_.Restate().
    if (state == state_) return;
    state_ = state;
    reports_.Restate();
  }

  static int OnInfo(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* self = static_cast<GnomeFocusSource*>(userdata);
    // The call has finished, so its slot is released and cleared.
    self->call_ = sd_bus_slot_unref(self->call_);
    // A Shell without the extensions interface cannot run the extension either.
    self->Set(sd_bus_message_is_method_error(reply, nullptr) ? State::missing : ReadState(reply));
    return 0;
  }

  static int OnStateChanged(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    auto* self = static_cast<GnomeFocusSource*>(userdata);
    const char* uuid = nullptr;
    // The signal's first argument is the extension's UUID. Signals about other extensions are
    // ignored, and the rest of the body is read as its a{sv} description.
    if (sd_bus_message_read(signal, "s", &uuid) < 0 || std::string_view(uuid) != session::kGnomeExtensionUuid) return 0;
    self->Set(ReadState(signal));
    return 0;
  }

  sd_bus* bus_;
  ReportedFocus reports_;
  sd_bus_slot* call_ = nullptr;
  sd_bus_slot* match_ = nullptr;
  State state_ = State::unknown;
};

}  // namespace

std::unique_ptr<FocusSource> MakeGnomeFocusSource(sd_bus* bus) {
  // A null bus, or a failed Start, yields null, so the caller can move on to another source.
  if (bus == nullptr) return nullptr;
  auto source = std::make_unique<GnomeFocusSource>(bus);
  if (!source->Start()) return nullptr;
  return source;
}

}  // namespace qm4::agent
