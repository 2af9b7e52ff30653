// The agent's decisions on the virtual mouse, with a scripted desktop: when it writes, when it must not, and how it
// reports what went wrong.
#include <atomic>
#include <cstring>
#include <fstream>

#include "agent_fixture.h"

namespace qm4::testing {
namespace {

using agent::AgentStatus;

class AgentTest : public AgentFixture {
 protected:
  // Starts the agent with the scripted desktop and lets the first focus settle on `app`.
  ScriptedFocus& Start(const std::string& app) {
    auto focus = std::make_unique<ScriptedFocus>();
    ScriptedFocus& handle = *focus;
    StartAgent(std::move(focus));
    handle.Focus(app);
    WaitSettled(1);
    return handle;
  }
};

TEST_F(AgentTest, WritesOnlyWhenTheRuleWantsAnotherProfileThanTheMouseHolds) {
  struct Step {
    const char* app;
    int cpi;     // what the mouse holds afterwards
    int writes;  // block writes so far
    const char* active;
  };
  const Step steps[] = {
      {"Editor", kWorkCpi, 1, "work"},      // the factory block is neither profile
      {"Game", kGameCpi, 2, "game"},        // a rule
      {"game", kGameCpi, 2, "game"},        // names compare without regard to case; the mouse holds it already
      {"qm4-config", kGameCpi, 2, "game"},  // the tool's own window never switches
      {"Browser", kWorkCpi, 3, "work"},     // no rule: the default
      {"Editor", kWorkCpi, 3, "work"},      // holds it already
  };
  auto focus = std::make_unique<ScriptedFocus>();
  ScriptedFocus& desktop = *focus;
  StartAgent(std::move(focus));
  std::size_t settled = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.app);
    desktop.Focus(step.app);
    EXPECT_EQ(WaitSettled(++settled), step.app);
    EXPECT_EQ(StoredCpi(mouse_), step.cpi);
    EXPECT_EQ(BlockWrites(mouse_), step.writes);
    const AgentStatus status = agent_->Status();
    EXPECT_EQ(status.activeProfile, step.active);
    EXPECT_EQ(status.focusedApp, step.app);
    EXPECT_EQ(status.lastProblem, "");
  }
}

TEST_F(AgentTest, AFlickShorterThanTheDebounceWritesNothing) {
  ScriptedFocus& desktop = Start("Editor");
  ASSERT_EQ(BlockWrites(mouse_), 1);
  desktop.Focus("Game");
  std::this_thread::sleep_for(std::chrono::milliseconds(options_.debounceMs / 3));
  desktop.Focus("Editor");
  EXPECT_EQ(WaitSettled(2), "Editor");
  EXPECT_EQ(SettledCount(), 2u) << "the flick settled on its own";
  EXPECT_EQ(BlockWrites(mouse_), 1);
  EXPECT_EQ(StoredCpi(mouse_), kWorkCpi);
}

// A write the mouse answers with status 2 reached it and was never confirmed: the agent says so, and does not claim
// the new profile.
TEST_F(AgentTest, AnUnconfirmedWriteIsAProblemUntilAWriteSucceeds) {
  ScriptedFocus& desktop = Start("Editor");
  mouse_.SetRefuseWrite(true);
  desktop.Focus("Game");
  WaitSettled(2);
  AgentStatus status = agent_->Status();
  EXPECT_EQ(StoredCpi(mouse_), kWorkCpi);
  EXPECT_NE(status.lastProblem.find("did not confirm the new settings"), std::string::npos) << status.lastProblem;
  EXPECT_EQ(status.activeProfile, "work");

  mouse_.SetRefuseWrite(false);
  desktop.Focus("Editor");
  WaitSettled(3);
  desktop.Focus("Game");
  WaitSettled(4);
  status = agent_->Status();
  EXPECT_EQ(StoredCpi(mouse_), kGameCpi);
  EXPECT_EQ(status.lastProblem, "");
  EXPECT_EQ(status.activeProfile, "game");
}

TEST_F(AgentTest, BrokenFilesAreReportedAndNeverApplied) {
  struct Case {
    const char* name;
    std::string file;  // relative to the test folder
    const char* problem;
  };
  const Case cases[] = {
      {"rules", "rules.json", "rules file"},
      {"profile", "profiles/game.json", "\u201cgame\u201d cannot be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(session::ProfileLibrary(options_.libraryDir).Save("game", WithCpi(kGameCpi)), std::nullopt);
    ASSERT_EQ(session::SaveFocusRules(options_.rulesPath, {{{"Game", "game"}}, "work"}), std::nullopt);
    {
      std::ofstream broken(dir_ + "/" + c.file, std::ios::trunc);
      broken << "{\"format\": ";
    }
    auto focus = std::make_unique<ScriptedFocus>();
    ScriptedFocus& desktop = *focus;
    StartAgent(std::move(focus));
    const std::size_t before = SettledCount();
    desktop.Focus("Game");
    WaitSettled(before + 1);
    const AgentStatus status = agent_->Status();
    EXPECT_NE(status.lastProblem.find(c.problem), std::string::npos) << status.lastProblem;
    EXPECT_EQ(BlockWrites(mouse_), 0);
    EXPECT_EQ(StoredCpi(mouse_), FactoryConfig().cpi[0].x);
    StopAgent();
    ready_ = false;
  }
}

TEST_F(AgentTest, OnReplugItPutsBackTheFocusedApplicationsProfileOnlyWhenTheMouseHoldsAnother) {
  Start("Game");
  ASSERT_EQ(StoredCpi(mouse_), kGameCpi);
  ASSERT_EQ(BlockWrites(mouse_), 1);

  // Plugged back as it was: nothing to write.
  mouse_.Unplug();
  ASSERT_TRUE(WaitStatus([](const AgentStatus& s) { return !s.mousePresent; }));
  mouse_.Plug();
  ASSERT_TRUE(WaitStatus([](const AgentStatus& s) { return s.mousePresent && s.activeProfile == "game"; }));
  EXPECT_EQ(BlockWrites(mouse_), 1);

  // Changed elsewhere while it was away: the focused application's profile goes back on.
  mouse_.Unplug();
  ASSERT_TRUE(WaitStatus([](const AgentStatus& s) { return !s.mousePresent; }));
  mouse_.SetStoredBlock(device::VirtualMouse::FactoryBlock());
  mouse_.Plug();
  ASSERT_TRUE(WaitStatus([](const AgentStatus& s) { return s.mousePresent && s.activeProfile == "game"; }));
  EXPECT_EQ(StoredCpi(mouse_), kGameCpi);
  EXPECT_EQ(BlockWrites(mouse_), 2);
}

TEST_F(AgentTest, AMissingMouseIsAProblemAndGetsTheProfileWhenItArrives) {
  mouse_.Unplug();
  Start("Game");
  AgentStatus status = agent_->Status();
  EXPECT_FALSE(status.mousePresent);
  EXPECT_NE(status.lastProblem.find("no QM4 mouse"), std::string::npos) << status.lastProblem;
  mouse_.Plug();
  ASSERT_TRUE(WaitStatus([](const AgentStatus& s) { return s.mousePresent && s.activeProfile == "game"; }));
  EXPECT_EQ(StoredCpi(mouse_), kGameCpi);
  EXPECT_EQ(agent_->Status().lastProblem, "");
}

// The device layer's link, whose end makes the mouse send an event first and gives the listener time to hand it
// on: the agent must still be able to take it then. Under AddressSanitizer an event posted into a queue that is
// already gone is a use after free.
class LinkThatHearsAnEventAtItsEnd final : public agent::MouseLink {
 public:
  explicit LinkThatHearsAnEventAtItsEnd(device::VirtualMouse& mouse)
      : mouse_(mouse), inner_(agent::MakeDeviceMouseLink()) {}
  ~LinkThatHearsAnEventAtItsEnd() override {
    mouse_.PressCpiButton();
    // The listener reads the report at once; this is ample time for it to dispatch the event.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  agent::ApplyResult Attach(bool arrival) override { return inner_->Attach(arrival); }
  void Detach() override { inner_->Detach(); }
  agent::ApplyResult Apply(const agent::WantedConfig& want) override { return inner_->Apply(want); }

 private:
  device::VirtualMouse& mouse_;
  std::unique_ptr<agent::MouseLink> inner_;  // stops the listener when it goes
};

TEST_F(AgentTest, EventsThatComeWhileTheAgentIsDestroyedReachNothingThatIsGone) {
  makeLink_ = [this] { return std::make_unique<LinkThatHearsAnEventAtItsEnd>(mouse_); };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Start("Game");
    ASSERT_TRUE(WaitStatus([](const AgentStatus& s) { return s.mousePresent; }));
    // Events while the agent stops and its parts go, besides the one its link's end makes.
    std::atomic<bool> pressing{true};
    std::thread presser([&] {
      while (pressing) {
        mouse_.PressCpiButton();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    StopAgent();
    pressing = false;
    presser.join();
    ready_ = false;
  }
}

// Names as desktops report them reach the bus and the notices as valid UTF-8, Latin-1 read as such, cut between
// characters.
TEST(DesktopNameTest, MakesEveryNameValidUtf8) {
  struct Case {
    const char* what;
    std::string raw;
    std::string name;
  };
  const Case cases[] = {
      {"ASCII", "Editor", "Editor"},
      {"UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
      {"Latin-1", "caf\xe9", "caf\xc3\xa9"},
      {"a cut sequence", "ab\xe2\x82", "ab\xc3\xa2\xc2\x82"},
      {"an overlong form", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
      {"too long, cut between characters", std::string(255, 'a') + "\xc3\xa9", std::string(255, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(agent::DesktopName(c.raw), c.name);
  }
}

}  // namespace
}  // namespace qm4::testing
