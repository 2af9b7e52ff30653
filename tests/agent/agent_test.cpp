// The agent's decisions on the virtual mouse, with a scripted desktop: when it writes, when it must not, and how it
// reports what went wrong.
#include <cstring>
#include <fstream>

#include "agent/sway_ipc.h"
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

// sway's framing, fed in pieces as a socket delivers it.
TEST(SwayIpcReaderTest, CutsMessagesAtAnyChunkingAndRefusesWhatIsNotItsFraming) {
  const auto first = agent::EncodeIpcMessage(agent::kIpcWindowEvent, R"({"change":"focus"})");
  const auto second = agent::EncodeIpcMessage(2, R"({"success":true})");
  std::vector<std::uint8_t> stream(first);
  stream.insert(stream.end(), second.begin(), second.end());
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{14}, stream.size()}) {
    SCOPED_TRACE(chunk);
    agent::IpcReader reader;
    std::vector<agent::IpcMessage> messages;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      ASSERT_TRUE(reader.Feed(std::span(stream).subspan(at, std::min(chunk, stream.size() - at))));
      while (auto message = reader.Next())
        messages.push_back(*message);
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, agent::kIpcWindowEvent);
    EXPECT_EQ(messages[0].payload, R"({"change":"focus"})");
    EXPECT_EQ(messages[1].type, 2u);
  }

  struct Bad {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> huge = agent::EncodeIpcMessage(0, "");
  const std::uint32_t tooLong = agent::kIpcMaxPayload + 1;
  std::memcpy(huge.data() + 6, &tooLong, sizeof tooLong);
  const Bad bad[] = {
      {"wrong magic", {'x', '3', '-', 'i', 'p', 'c', 0, 0, 0, 0, 0, 0, 0, 0}},
      {"payload over the cap", huge},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    agent::IpcReader reader;
    EXPECT_FALSE(reader.Feed(b.bytes));
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_FALSE(reader.Feed(second)) << "a refused stream stays refused";
  }
}

}  // namespace
}  // namespace qm4::testing
