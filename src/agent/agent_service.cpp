// The agent's D-Bus object, as an sd-bus vtable.
#include "agent/agent_service.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "agent/agent.h"
#include "session/focus_rules.h"

namespace qm4::agent {

namespace {

// The properties' values, in one string, so that a change of any is seen at once.
std::string Fingerprint(const AgentStatus& s) {
  // The eight properties' inputs joined by newlines, with paused and mousePresent as two adjacent
  // digits: paused with no mouse gives "10". Changed compares this against published_, so any
  // change to one of these fields makes the strings differ.
  return std::string(SupportId(s.support)) + '\n' + s.desktop + '\n' + s.focusedApp + '\n' + s.activeProfile + '\n' +
         (s.paused ? "1" : "0") + (s.mousePresent ? "1" : "0") + '\n' + s.lastProblem;
}

}  // namespace

// One getter serves every property in the vtable. It takes a fresh Status snapshot on each call
// and picks the field by comparing the property name.
int AgentService::GetProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                              void* userdata, sd_bus_error*) {
  const AgentStatus status = static_cast<AgentService*>(userdata)->agent_.Status();
  const auto text = [&](const std::string& value) { return sd_bus_message_append(reply, "s", value.c_str()); };
  // The "b" type reads an int from the variable arguments, so the bool is widened first.
  const auto flag = [&](bool value) { return sd_bus_message_append(reply, "b", static_cast<int>(value)); };
  if (std::strcmp(property, "DesktopSupport") == 0) return text(SupportId(status.support));
  if (std::strcmp(property, "Desktop") == 0) return text(status.desktop);
  if (std::strcmp(property, "FocusedApplication") == 0) return text(status.focusedApp);
  if (std::strcmp(property, "ActiveProfile") == 0) return text(status.activeProfile);
  if (std::strcmp(property, "Paused") == 0) return flag(status.paused);
  if (std::strcmp(property, "MousePresent") == 0) return flag(status.mousePresent);
  if (std::strcmp(property, "LastProblem") == 0) return text(status.lastProblem);
  if (std::strcmp(property, "StatusText") == 0) return text(StatusLine(status));
  // Reached only if the vtable names a property that is missing from this list.
  return -EINVAL;
}

// Pause, Resume, Reload and Quit all follow one pattern: act on the agent at once, then send an
// empty reply.
int AgentService::CallPause(sd_bus_message* call, void* userdata, sd_bus_error*) {
  static_cast<AgentService*>(userdata)->agent_.Pause();
  return sd_bus_reply_method_return(call, "");
}

// Same shape as CallPause, here for Resume.
int AgentService::CallResume(sd_bus_message* call, void* userdata, sd_bus_error*) {
  static_cast<AgentService*>(userdata)->agent_.Resume();
  return sd_bus_reply_method_return(call, "");
}

// Same shape as CallPause, here for Reload.
int AgentService::CallReload(sd_bus_message* call, void* userdata, sd_bus_error*) {
  static_cast<AgentService*>(userdata)->agent_.Reload();
  return sd_bus_reply_method_return(call, "");
}

// Same shape as CallPause; Quit still replies after asking the agent to stop.
int AgentService::CallQuit(sd_bus_message* call, void* userdata, sd_bus_error*) {
  static_cast<AgentService*>(userdata)->agent_.Stop();
  return sd_bus_reply_method_return(call, "");
}

// The reply is built by hand because its array has a variable length. r chains the steps: after
// the first failure, every later step is skipped, but the reply is still released at the end.
int AgentService::CallRecentApplications(sd_bus_message* call, void* userdata, sd_bus_error*) {
  auto* self = static_cast<AgentService*>(userdata);
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(call, &reply);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ss)");
  // An empty recent list still yields a valid empty array.
  for (const FocusedApp& app : self->recent_.List()) {
    if (r >= 0) r = sd_bus_message_append(reply, "(ss)", app.app.c_str(), app.instance.c_str());
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  // A null bus makes sd-bus send on the bus the reply belongs to.
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  // reply is still null if creating it failed; unref accepts null.
  sd_bus_message_unref(reply);
  return r;
}

// The reply is deferred: the call is kept with a reference and answered later. The one exception
// is a desktop without focus support, which gets an Unsupported error straight away, with
// status.desktop as its text.
int AgentService::CallPickApplication(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  auto* self = static_cast<AgentService*>(userdata);
  const AgentStatus status = self->agent_.Status();
  if (status.support == DesktopSupport::unavailable) {
    return sd_bus_error_setf(error, "com.tarnwell.Qm4Agent.Error.Unsupported", "%s", status.desktop.c_str());
  }
  // Stale picks leave first, so they do not count against kPicksMax and push out a live call.
  self->ExpirePicks();
  // picks_ keeps arrival order because calls are appended. With 8 already waiting, a ninth call
  // answers the oldest with TimedOut to make room.
  if (self->picks_.size() >= kPicksMax) {
    sd_bus_reply_method_errorf(self->picks_.front().call, "com.tarnwell.Qm4Agent.Error.TimedOut",
                               "another pick took this one's place");
    sd_bus_message_unref(self->picks_.front().call);
    self->picks_.erase(self->picks_.begin());
  }
  // Answered by FocusChanged, or "timed out" once kPickWait has passed and the agent next hears of the bus or the
  // desktop; the caller waits no longer than kPickWait either.
  self->picks_.push_back({sd_bus_message_ref(call), std::chrono::steady_clock::now() + kPickWait});
  // A positive return without a reply tells sd-bus that the call is handled. FocusChanged or
  // ExpirePicks sends the real answer.
  return 1;
}

// This has no timer of its own. It runs only from CallPickApplication and FocusChanged, so a pick
// can outlive its deadline until one of them runs.
void AgentService::ExpirePicks() {
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(picks_, [&](const Pick& pick) {
    // A deadline exactly equal to now counts as expired.
    if (pick.deadline > now) return false;
    // With kPickWait of 5 seconds, the message reads "within 5 seconds".
    sd_bus_reply_method_errorf(pick.call, "com.tarnwell.Qm4Agent.Error.TimedOut",
                               "no application took the focus within %lld seconds",
                               static_cast<long long>(kPickWait.count()));
    sd_bus_message_unref(pick.call);
    return true;
  });
}

// Every change is recorded, even an empty or own-window one. Expiry runs before answering, so a
// pick past its deadline gets TimedOut rather than this application.
void AgentService::FocusChanged(const FocusedApp& app) {
  recent_.Push(app);
  ExpirePicks();
  // No window, or the tool's own (whose dialog asked): keep waiting for the application.
  if (app.app.empty() || session::IsOwnWindow(app.app) || session::IsOwnWindow(app.instance)) return;
  // Every waiting pick receives the same application, and each stored reference is dropped once it
  // has been answered.
  for (const Pick& pick : picks_) {
    sd_bus_reply_method_return(pick.call, "ss", app.app.c_str(), app.instance.c_str());
    sd_bus_message_unref(pick.call);
  }
  picks_.clear();
}

// The service holds its own reference to the bus, which the destructor releases.
AgentService::AgentService(sd_bus* bus, Agent& agent) : bus_(sd_bus_ref(bus)), agent_(agent) {}

// Waiting picks are released without an answer. The name is released only if Start actually
// claimed it.
AgentService::~AgentService() {
  for (const Pick& pick : picks_)
    sd_bus_message_unref(pick.call);
  if (named_) sd_bus_release_name(bus_, kAgentBusName);
  sd_bus_slot_unref(slot_);
  sd_bus_unref(bus_);
}

// The vtable is static and shared; this is passed as userdata, which every callback casts back.
// The object is published before the name is claimed, so it exists by the time the name does.
bool AgentService::Start(std::string* why) {
  constexpr std::uint64_t kChanges = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("DesktopSupport", "s", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_PROPERTY("Desktop", "s", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_PROPERTY("FocusedApplication", "s", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_PROPERTY("ActiveProfile", "s", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_PROPERTY("Paused", "b", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_PROPERTY("MousePresent", "b", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_PROPERTY("LastProblem", "s", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_PROPERTY("StatusText", "s", &AgentService::GetProperty, 0, kChanges),
      SD_BUS_METHOD("Pause", "", "", &AgentService::CallPause, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Resume", "", "", &AgentService::CallResume, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Reload", "", "", &AgentService::CallReload, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Quit", "", "", &AgentService::CallQuit, SD_BUS_VTABLE_UNPRIVILEGED),
      // Newest first: (the application as the desktop names it, X11's WM_CLASS instance or "").
      SD_BUS_METHOD("RecentApplications", "", "a(ss)", &AgentService::CallRecentApplications,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      // The next application to take the focus, within kPickWait.
      SD_BUS_METHOD("PickApplication", "", "ss", &AgentService::CallPickApplication, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  // On failure slot_ stays null, which the destructor tolerates.
  if (sd_bus_add_object_vtable(bus_, &slot_, kAgentObjectPath, kAgentInterface, kVtable, this) < 0) {
    *why = "the agent's D-Bus object cannot be published";
    return false;
  }
  // No queueing: a second agent in the session leaves at once.
  const int r = sd_bus_request_name(bus_, kAgentBusName, 0);
  // Flags 0 means no queueing, so a name that is already owned fails here; the code reads -EEXIST
  // as that case.
  if (r < 0) {
    *why = r == -EEXIST ? "another qm4-agent already runs in this session"
                        : std::string("the name ") + kAgentBusName + " cannot be claimed on the session bus";
    return false;
  }
  // This is set only after a successful claim, which is the condition the destructor checks.
  named_ = true;
  // The baseline for Changed, so its first call stays quiet unless something moved after Start.
  published_ = Fingerprint(agent_.Status());
  return true;
}

void AgentService::Changed() {
  const std::string now = Fingerprint(agent_.Status());
  // An unchanged fingerprint sends nothing, however often this is called.
  if (now == published_) return;
  published_ = now;
  // Listeners fetch what they need; naming every property keeps this short and always right.
  sd_bus_emit_properties_changed(bus_, kAgentObjectPath, kAgentInterface, "DesktopSupport", "Desktop",
                                 "FocusedApplication", "ActiveProfile", "Paused", "MousePresent", "LastProblem",
                                 "StatusText", nullptr);
}

}  // namespace qm4::agent
