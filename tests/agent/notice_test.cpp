// The agent's notices against the notification daemon mock, and its own D-Bus interface, on a private session bus
// (with_notification_daemon.sh). Without the daemon's log the tests skip.
#include <systemd/sd-bus.h>

#include <fstream>
#include <regex>

#include "agent/agent_service.h"
#include "agent_fixture.h"
#include "session/translation.h"

namespace qm4::testing {
namespace {

// One Notify call as the daemon mock logged it.
struct Notice {
  unsigned replaces = 0;
  std::string summary;
  std::string body;
};

std::vector<Notice> LoggedNotices() {
  std::vector<Notice> notices;
  const char* path = std::getenv("QM4_NOTIFY_LOG");
  std::ifstream log(path);
  // TIME Notify "APP" REPLACES "ICON" "SUMMARY" "BODY" [] {} -1
  static const std::regex line(R"re(^\S+ Notify "[^"]*" (\d+) "[^"]*" "([^"]*)" "([^"]*)")re");
  for (std::string text; std::getline(log, text);) {
    std::smatch match;
    if (std::regex_search(text, match, line))
      notices.push_back({static_cast<unsigned>(std::stoul(match[1])), match[2], match[3]});
  }
  return notices;
}

std::vector<Notice> OfKind(const std::vector<Notice>& all, const std::string& prefix) {
  std::vector<Notice> some;
  for (const Notice& notice : all) {
    if (notice.summary.rfind(prefix, 0) == 0) some.push_back(notice);
  }
  return some;
}

class NoticeTest : public AgentFixture {
 protected:
  void SetUp() override {
    if (std::getenv("QM4_NOTIFY_LOG") == nullptr) GTEST_SKIP() << "no notification daemon mock";
    AgentFixture::SetUp();
    ASSERT_GE(sd_bus_open_user(&agentBus_), 0);
    ASSERT_GE(sd_bus_open_user(&testBus_), 0);
  }
  void TearDown() override {
    StopAgent();
    sd_bus_flush_close_unref(agentBus_);
    sd_bus_flush_close_unref(testBus_);
    if (std::getenv("QM4_NOTIFY_LOG") != nullptr) AgentFixture::TearDown();
  }

  ScriptedFocus& Start(const std::string& app) {
    auto focus = std::make_unique<ScriptedFocus>();
    ScriptedFocus& handle = *focus;
    StartAgent(std::move(focus), agentBus_, true);
    handle.Focus(app);
    WaitSettled(1);
    return handle;
  }

  // Waits until the daemon has logged notices of a kind, then a little longer for any that should not come.
  std::vector<Notice> WaitNotices(const std::string& prefix, std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + kWaitCap;
    while (OfKind(LoggedNotices(), prefix).size() < count && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return OfKind(LoggedNotices(), prefix);
  }

  void Call(const char* method) {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    EXPECT_GE(sd_bus_call_method(testBus_, agent::kAgentBusName, agent::kAgentObjectPath, agent::kAgentInterface,
                                 method, &error, nullptr, ""),
              0)
        << method << ": " << (error.message ? error.message : "");
    sd_bus_error_free(&error);
  }

  std::string Property(const char* name) {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    char* value = nullptr;
    EXPECT_GE(sd_bus_get_property_string(testBus_, agent::kAgentBusName, agent::kAgentObjectPath,
                                         agent::kAgentInterface, name, &error, &value),
              0);
    sd_bus_error_free(&error);
    std::string text = value ? value : "";
    std::free(value);
    return text;
  }

  sd_bus* agentBus_ = nullptr;
  sd_bus* testBus_ = nullptr;
};

TEST_F(NoticeTest, TheMousesCpiButtonGivesOneNoticeThatTheNextReplaces) {
  Start("Editor");
  const std::size_t before = OfKind(LoggedNotices(), "CPI level").size();
  const MouseConfig work = WithCpi(kWorkCpi);
  mouse_.PressCpiButton();  // level 1 -> 2
  std::vector<Notice> levels = WaitNotices("CPI level", before + 1);
  ASSERT_EQ(levels.size(), before + 1);
  EXPECT_EQ(levels.back().summary,
            "CPI level 2: " + std::to_string(work.cpi[1].x) + " \u00d7 " + std::to_string(work.cpi[1].y));
  mouse_.PressCpiButton();
  mouse_.PressCpiButton();
  levels = WaitNotices("CPI level", before + 3);
  ASSERT_EQ(levels.size(), before + 3);
  // Each replaces the one before: the same notice on screen, never a stack.
  EXPECT_NE(levels[before + 1].replaces, 0u);
  EXPECT_EQ(levels[before + 2].replaces, levels[before + 1].replaces);
  const std::size_t rates = OfKind(LoggedNotices(), "Polling rate").size();
  mouse_.SetPollingDivisor(8);
  EXPECT_EQ(WaitNotices("Polling rate", rates + 1).back().summary, "Polling rate: 1000 Hz");
}

TEST_F(NoticeTest, ARuleSwitchGivesOneNoticeNamingTheProfile) {
  // The daemon's log holds the notices of every test of this run.
  const std::size_t earlier = OfKind(LoggedNotices(), "Mouse profile").size();
  ScriptedFocus& desktop = Start("Editor");
  const std::size_t before = WaitNotices("Mouse profile", earlier + 1).size();  // the start-up switch to "work"
  desktop.Focus("Game");
  WaitSettled(2);
  const std::vector<Notice> switches = WaitNotices("Mouse profile", before + 1);
  ASSERT_EQ(switches.size(), before + 1);
  EXPECT_EQ(switches.back().summary, "Mouse profile \u201cgame\u201d");
  // Focus that changes nothing on the mouse gives no notice.
  desktop.Focus("game");
  WaitSettled(3);
  EXPECT_EQ(OfKind(LoggedNotices(), "Mouse profile").size(), before + 1);
}

// Under a German locale (the ctest entry qm4_agent_notice_tests_de sets LANGUAGE=de), every kind of notice is German.
TEST_F(NoticeTest, NoticesSpeakTheUsersLanguage) {
  if (std::getenv("QM4_TEST_GERMAN") == nullptr) GTEST_SKIP() << "run by qm4_agent_notice_tests_de";
  session::InitTranslations();
  ScriptedFocus& desktop = Start("Editor");
  WaitNotices("Mausprofil", 1);  // the start-up switch to "work"
  desktop.Focus("Game");
  WaitSettled(2);
  WaitNotices("Mausprofil", 2);
  mouse_.PressCpiButton();  // level 1 -> 2 of "game"
  mouse_.SetPollingDivisor(8);
  const MouseConfig game = WithCpi(kGameCpi);
  struct Case {
    const char* prefix;
    std::string summary;
    std::string body;
  };
  const Case cases[] = {
      {"Mausprofil", "Mausprofil \u201egame\u201c", "F\u00fcr die Anwendung im Vordergrund Game"},
      {"CPI-Stufe", "CPI-Stufe 2: " + std::to_string(game.cpi[1].x) + " \u00d7 " + std::to_string(game.cpi[1].y),
       "An der Maus ge\u00e4ndert"},
      {"Abfragerate", "Abfragerate: 1000 Hz", "An der Maus ge\u00e4ndert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const std::vector<Notice> notices = WaitNotices(c.prefix, c.prefix == std::string("Mausprofil") ? 2 : 1);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().summary, c.summary);
    EXPECT_EQ(notices.back().body, c.body);
  }
}

TEST_F(NoticeTest, BodiesAreEscapedForADaemonThatReadsMarkup) {
  // The daemon mock offers body-markup.
  ASSERT_EQ(session::ProfileLibrary(options_.libraryDir).Save("R&D <i>", WithCpi(kGameCpi)), std::nullopt);
  ASSERT_EQ(session::SaveFocusRules(options_.rulesPath, {{{"Tom&Jerry", "R&D <i>"}}, "work"}), std::nullopt);
  const std::size_t before = OfKind(LoggedNotices(), "Mouse profile").size();
  ScriptedFocus& desktop = Start("Editor");
  desktop.Focus("Tom&Jerry");
  WaitSettled(2);
  const std::vector<Notice> switches = WaitNotices("Mouse profile", before + 2);
  ASSERT_EQ(switches.size(), before + 2);
  // The summary is plain text by definition; the body is markup.
  EXPECT_EQ(switches.back().summary, "Mouse profile \u201cR&D <i>\u201d");
  EXPECT_EQ(switches.back().body, "For the focused application Tom&amp;Jerry");
}

TEST_F(NoticeTest, WithoutAMouseOneProblemNoticeStandsUntilTheStateChanges) {
  mouse_.Unplug();
  const std::size_t problems = OfKind(LoggedNotices(), "Automatic switching").size();
  ScriptedFocus& desktop = Start("Editor");
  ASSERT_EQ(WaitNotices("Automatic switching", problems + 1).size(), problems + 1);
  std::size_t settled = 1;
  for (const char* app : {"Game", "Editor", "Game", "Editor", "Game", "Editor"}) {
    desktop.Focus(app);
    WaitSettled(++settled);
  }
  // The mouse's arrival gives a notice of its own, after any that the focus changes gave.
  const std::size_t switches = OfKind(LoggedNotices(), "Mouse profile").size();
  mouse_.Plug();
  WaitNotices("Mouse profile", switches + 1);
  EXPECT_EQ(OfKind(LoggedNotices(), "Automatic switching").size(), problems + 1);
}

TEST_F(NoticeTest, EachKindCanBeTurnedOff) {
  options_.levelNotices = false;
  options_.profileNotices = false;
  const std::size_t before = LoggedNotices().size();
  ScriptedFocus& desktop = Start("Editor");
  desktop.Focus("Game");
  WaitSettled(2);
  mouse_.PressCpiButton();
  ASSERT_TRUE(WaitStatus([](const agent::AgentStatus& s) { return s.activeProfile.empty(); }));
  // A problem still gives its notice, which also shows that the earlier ones would have been logged by now.
  mouse_.SetRefuseWrite(true);
  desktop.Focus("Editor");
  const std::size_t problems = OfKind(LoggedNotices(), "Automatic switching").size();
  ASSERT_EQ(WaitNotices("Automatic switching", problems + 1).size(), problems + 1);
  EXPECT_EQ(LoggedNotices().size(), before + 1);
}

TEST_F(NoticeTest, PauseResumeAndStatusOverDBus) {
  ScriptedFocus& desktop = Start("Editor");
  EXPECT_EQ(Property("DesktopSupport"), "x11");
  EXPECT_EQ(Property("ActiveProfile"), "work");
  Call("Pause");
  desktop.Focus("Game");
  WaitSettled(2);
  EXPECT_EQ(Property("FocusedApplication"), "Game");
  EXPECT_EQ(StoredCpi(mouse_), kWorkCpi) << "switched while paused";
  EXPECT_EQ(Property("StatusText").rfind("Paused", 0), 0u) << Property("StatusText");
  // The methods answer at once; the mouse is written on the agent's device worker right after.
  Call("Resume");
  EXPECT_TRUE(WaitStatus([](const agent::AgentStatus& s) { return s.activeProfile == "game"; }));
  EXPECT_EQ(StoredCpi(mouse_), kGameCpi);
  EXPECT_EQ(Property("ActiveProfile"), "game");

  // Reload reads the rules again and acts on them at once.
  ASSERT_EQ(session::SaveFocusRules(options_.rulesPath, {{{"Game", "work"}}, ""}), std::nullopt);
  Call("Reload");
  EXPECT_TRUE(WaitStatus([](const agent::AgentStatus& s) { return s.activeProfile == "work"; }));
  EXPECT_EQ(StoredCpi(mouse_), kWorkCpi);
}

}  // namespace
}  // namespace qm4::testing
