// The agent's help for the rule picker, over its D-Bus interface on a private session bus: the recently focused
// applications, newest first, and a pick that answers with the next application to take the focus.
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <string>
#include <utility>
#include <vector>

#include "agent/agent_fixture.h"
#include "agent/agent_service.h"
#include "agent/recent_apps.h"

extern char** environ;

namespace qm4::testing {
namespace {

using Apps = std::vector<std::pair<std::string, std::string>>;

TEST(RecentAppsTest, NewestFirstEachOnceWithoutTheToolsOwnWindowsAndNoMoreThanTwenty) {
  struct Case {
    const char* what;
    std::vector<agent::FocusedApp> focused;
    std::vector<std::string> listed;
  } cases[] = {
      {"newest first", {{"a", ""}, {"b", ""}, {"c", ""}}, {"c", "b", "a"}},
      {"one seen again moves up, its name as last seen", {{"a", ""}, {"b", ""}, {"A", ""}}, {"A", "b"}},
      {"no window and the tool's own are left out",
       {{"a", ""}, {"", ""}, {"qm4-config", ""}, {"x", "qm4-config-demo"}},
       {"a"}},
  };
  for (const Case& c : cases) {
    agent::RecentApps recent;
    for (const agent::FocusedApp& app : c.focused)
      recent.Push(app);
    std::vector<std::string> listed;
    for (const agent::FocusedApp& app : recent.List())
      listed.push_back(app.app);
    EXPECT_EQ(listed, c.listed) << c.what;
  }
  agent::RecentApps many;
  for (int i = 0; i < 25; ++i)
    many.Push({"app" + std::to_string(i), ""});
  ASSERT_EQ(many.List().size(), agent::kRecentAppsMax);
  EXPECT_EQ(many.List().front().app, "app24");
  EXPECT_EQ(many.List().back().app, "app5");
}

// Needs the private bus with_notification_daemon.sh starts.
class AgentPickerTest : public AgentFixture {
 protected:
  void SetUp() override {
    if (std::getenv("QM4_NOTIFY_LOG") == nullptr) GTEST_SKIP() << "no private session bus";
    AgentFixture::SetUp();
    ASSERT_GE(sd_bus_open_user(&agentBus_), 0);
    ASSERT_GE(sd_bus_open_user(&testBus_), 0);
  }
  void StartScripted() {
    auto focus = std::make_unique<ScriptedFocus>();
    desktop_ = focus.get();
    StartAgent(std::move(focus), agentBus_, true);
  }
  void TearDown() override {
    StopAgent();
    sd_bus_flush_close_unref(agentBus_);
    sd_bus_flush_close_unref(testBus_);
    if (std::getenv("QM4_NOTIFY_LOG") != nullptr) AgentFixture::TearDown();
  }

  Apps Recent() {
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    Apps apps;
    EXPECT_GE(sd_bus_call_method(testBus_, agent::kAgentBusName, agent::kAgentObjectPath, agent::kAgentInterface,
                                 "RecentApplications", &error, &reply, ""),
              0)
        << (error.message ? error.message : "");
    if (reply != nullptr && sd_bus_message_enter_container(reply, 'a', "(ss)") >= 0) {
      const char* app = nullptr;
      const char* instance = nullptr;
      while (sd_bus_message_read(reply, "(ss)", &app, &instance) > 0)
        apps.emplace_back(app, instance);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return apps;
  }

  // Focuses app and waits until the agent has heard of it.
  void Focus(const std::string& app, std::size_t settledSoFar) {
    if (desktop_ != nullptr) {
      desktop_->Focus(app);
    } else {
      DesktopFocus(app);
    }
    WaitSettled(settledSoFar);
  }

  // The compositor's own focus command (QM4_FOCUS APP, from the desktop's start-up script), as a user would type it.
  static void DesktopFocus(const std::string& app) {
    const char* command = std::getenv("QM4_FOCUS");
    ASSERT_NE(command, nullptr);
    const char* argv[] = {command, app.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, command, nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << ' ' << app;
  }

  // Asks for a pick, then moves the focus to each of apps in turn; returns what the pick answered ("" for nothing).
  std::string PickWhileFocusing(const std::vector<std::string>& apps) {
    std::string picked;
    int calls = 0;
    const auto answered = [](sd_bus_message* reply, void* userdata, sd_bus_error*) {
      auto* into = static_cast<std::pair<std::string*, int*>*>(userdata);
      const char* app = nullptr;
      const char* instance = nullptr;
      if (sd_bus_message_is_method_error(reply, nullptr) == 0 &&
          sd_bus_message_read(reply, "ss", &app, &instance) > 0) {
        *into->first = app;
      }
      ++*into->second;
      return 0;
    };
    std::pair<std::string*, int*> into{&picked, &calls};
    sd_bus_slot* slot = nullptr;
    EXPECT_GE(sd_bus_call_method_async(testBus_, &slot, agent::kAgentBusName, agent::kAgentObjectPath,
                                       agent::kAgentInterface, "PickApplication", answered, &into, ""),
              0);
    // One connection's calls arrive in order: once this answers, the agent holds the pick.
    Recent();
    EXPECT_EQ(calls, 0) << "answered before the focus moved";
    std::size_t settled = SettledCount();
    for (const std::string& app : apps)
      Focus(app, ++settled);
    for (int i = 0; i < 200 && calls == 0; ++i) {
      sd_bus_process(testBus_, nullptr);
      sd_bus_wait(testBus_, 50 * 1000);
    }
    EXPECT_EQ(calls, 1);
    sd_bus_slot_unref(slot);
    return picked;
  }

  sd_bus* agentBus_ = nullptr;
  sd_bus* testBus_ = nullptr;
  ScriptedFocus* desktop_ = nullptr;
};

TEST_F(AgentPickerTest, RecentApplicationsListsWhatTookTheFocusNewestFirst) {
  StartScripted();
  EXPECT_EQ(Recent(), Apps{});
  Focus("Game", 1);
  Focus("Editor", 2);
  Focus("qm4-config", 3);
  Focus("Game", 4);
  EXPECT_EQ(Recent(), (Apps{{"Game", ""}, {"Editor", ""}}));
}

TEST_F(AgentPickerTest, PickApplicationAnswersWithTheNextApplicationToTakeTheFocus) {
  StartScripted();
  // The tool's own window (the picker's dialog) is passed over.
  EXPECT_EQ(PickWhileFocusing({"qm4-config", "Editor"}), "Editor");
}

// On a real Wayland desktop: sway, started by with_sway.sh with windows whose app_ids are Editor, Game and qm4-config.
TEST_F(AgentPickerTest, OnSwayThePickIsTheApplicationFocusedNext) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || std::getenv("QM4_FOCUS") == nullptr) GTEST_SKIP() << "no sway";
  DesktopFocus("Editor");
  auto focus = agent::MakeWlrootsFocusSource(display);
  ASSERT_NE(focus, nullptr);
  StartAgent(std::move(focus), agentBus_, true);
  WaitSettled(1);
  EXPECT_EQ(PickWhileFocusing({"qm4-config", "Game"}), "Game");
  EXPECT_EQ(Recent(), (Apps{{"Game", ""}, {"Editor", ""}}));
}

}  // namespace
}  // namespace qm4::testing
