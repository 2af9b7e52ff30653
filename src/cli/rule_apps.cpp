// The rule applications from the terminal: the agent asked over the session bus with a short timeout, the desktop
// entries read through the index, and both printed as text or JSON.
#include "cli/rule_apps.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/printable.h"
#include "session/focus_rules.h"

namespace qm4::cli {

namespace {

// The agent answers from memory; a busy or missing one is not waited for.
constexpr std::uint64_t kAgentWaitUsec = 500 * 1000;
// The longest ID and the most applications taken from the agent's reply.
constexpr std::size_t kReplyAppsMax = 64;

// True when text begins with prefix as SameAppName compares names, so an empty prefix matches
// every ID and a prefix longer than the text matches none.
bool StartsWithoutCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && session::SameAppName(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Blocks for at most kAgentWaitUsec; any failure along the way (no session bus, no agent, a reply
// of another shape) yields whatever was read so far, often an empty list.
std::vector<session::KnownApp> AgentRecentApps() {
  std::vector<session::KnownApp> apps;
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return apps;
  // The timeout is in microseconds, so 500 * 1000 is half a second per call.
  sd_bus_set_method_call_timeout(bus, kAgentWaitUsec);
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // The method takes no arguments (empty signature); the reply is read as an array of
  // (application, instance) string pairs.
  if (sd_bus_call_method(bus, "com.tarnwell.Qm4Agent", "/com/tarnwell/Qm4Agent", "com.tarnwell.Qm4Agent",
                         "RecentApplications", &error, &reply, "") >= 0 &&
      sd_bus_message_enter_container(reply, 'a', "(ss)") >= 0) {
    const char* app = nullptr;
    const char* instance = nullptr;
    // sd_bus_message_read gives 0 at the end of the array, which ends the loop; the strings point
    // into the reply, so each is copied into a KnownApp before the reply is released below.
    while (apps.size() < kReplyAppsMax && sd_bus_message_read(reply, "(ss)", &app, &instance) > 0) {
      // A pair whose application ValidateAppName objects to is dropped whole, its instance
      // included.
      if (session::ValidateAppName(app)) continue;
      session::KnownApp known;
      known.id = app;
      known.name = app;
      known.recent = true;
      // The instance is kept only when it is non-empty, differs from the application under
      // SameAppName, and passes the same validation.
      if (instance != nullptr && *instance != '\0' && !session::SameAppName(instance, app) &&
          !session::ValidateAppName(instance)) {
        known.otherIds.emplace_back(instance);
      }
      apps.push_back(std::move(known));
    }
  }
  // The cleanup calls run on every path past the open, including a failed call that left reply
  // null.
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return apps;
}

// Keeps the order of recent, then installed; a recent entry repeating an ID already taken is
// dropped.
std::vector<session::KnownApp> RuleApps(const std::vector<session::KnownApp>& recent,
                                        const std::vector<session::KnownApp>& installed) {
  std::vector<session::KnownApp> apps;
  for (const session::KnownApp& seen : recent) {
    session::KnownApp app = seen;
    // Only the display fields come from the index; the ID and other IDs stay as the agent reported
    // them.
    if (const session::KnownApp* known = session::FindKnownApp(installed, seen.id)) {
      app.name = known->name;
      app.icon = known->icon;
      app.desktopId = known->desktopId;
    }
    app.recent = true;
    if (session::FindKnownApp(apps, app.id) == nullptr) apps.push_back(std::move(app));
  }
  for (const session::KnownApp& app : installed) {
    // A recent application that reports the installed one's ID stands for it.
    const bool listed = std::any_of(recent.begin(), recent.end(), [&](const session::KnownApp& seen) {
      // FindKnownApp over a one-element list asks whether this installed app answers to the recent
      // entry's ID.
      return session::FindKnownApp({app}, seen.id) != nullptr;
    });
    // Installed entries are not checked against each other, so duplicates within installed all
    // pass through.
    if (!listed) apps.push_back(app);
  }
  return apps;
}

// JSON keys keep the order written here through ordered_json.
void PrintRuleApps(const std::vector<session::KnownApp>& apps, bool json, std::ostream& out) {
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const session::KnownApp& app : apps) {
      list.push_back({{"id", app.id},
                      {"name", app.name},
                      {"icon", app.icon},
                      {"desktop_file", app.desktopId},
                      {"other_ids", app.otherIds},
                      {"recent", app.recent}});
    }
    // Indent of two spaces, non-ASCII text left as is, and invalid UTF-8 replaced rather than
    // thrown on.
    out << list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return;
  }
  // The ID column is as wide as the longest printable ID: with "firefox" and "gimp", width is 7
  // and "gimp" is followed by 7 - 4 + 2 = 5 spaces.
  std::size_t width = 0;
  for (const session::KnownApp& app : apps)
    width = std::max(width, Printable(app.id).size());
  for (const session::KnownApp& app : apps) {
    const std::string id = Printable(app.id);
    out << id << std::string(width - id.size() + 2, ' ') << Printable(app.name)
        << (app.recent ? "  (recently focused)" : "") << '\n';
  }
}

// Reads the index, the rules file and the agent on each call, so each completion may wait up to
// the agent's timeout.
std::vector<std::string> CompleteAppIds(std::string_view prefix) {
  const std::vector<session::KnownApp> installed =
      session::InstalledApps(session::SessionAppIndexPlaces(), session::SessionWindowSystem());
  std::vector<std::string> ids;
  const auto add = [&](const std::string& id) {
    if (!StartsWithoutCase(id, prefix)) return;
    // Duplicates are judged with SameAppName, so the first spelling added wins: the rules'
    // applications come before the agent's and the index's IDs.
    if (std::none_of(ids.begin(), ids.end(), [&](const std::string& have) { return session::SameAppName(have, id); })) {
      ids.push_back(id);
    }
  };
  session::FocusRules rules;
  // The rules' applications are added only when LoadFocusRules returns a falsy result; otherwise
  // the rules are skipped and completion still offers the other sources.
  if (!session::LoadFocusRules(session::FocusRulesPath(), rules)) {
    for (const session::FocusRule& rule : rules.rules)
      add(rule.app);
  }
  for (const session::KnownApp& app : RuleApps(AgentRecentApps(), installed))
    add(app.id);
  return ids;
}

}  // namespace qm4::cli
