// The running agent follows the rules and profiles as other programs edit them: `qm4ctl rule ...` run as a process
// reaches it at once, a rules file that stops validating is reported once and the last good rules stay in force, and
// a deleted rules file means no rules. On a private session bus with the notification daemon mock
// (with_notification_daemon.sh); the agent runs in process on the virtual mouse.
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <fstream>
#include <regex>

#include "agent_fixture.h"

extern char** environ;

namespace qm4::testing {
namespace {

// The summaries of the problem notices the daemon mock logged.
std::vector<std::string> ProblemNotices() {
  std::vector<std::string> summaries;
  const char* path = std::getenv("QM4_NOTIFY_LOG");
  if (path == nullptr) return summaries;
  std::ifstream log(path);
  static const std::regex line(R"re(^\S+ Notify "[^"]*" \d+ "[^"]*" "([^"]*)" "([^"]*)")re");
  for (std::string text; std::getline(log, text);) {
    std::smatch match;
    if (std::regex_search(text, match, line) && match[1] == "Automatic switching of mouse profiles")
      summaries.push_back(match[2]);
  }
  return summaries;
}

class RulesEditTest : public AgentFixture {
 protected:
  void SetUp() override {
    AgentFixture::SetUp();
    // Where qm4ctl finds them: $XDG_CONFIG_HOME/qm4-config.
    options_.libraryDir = dir_ + "/qm4-config/profiles";
    options_.rulesPath = dir_ + "/qm4-config/rules.json";
    session::ProfileLibrary library(options_.libraryDir);
    ASSERT_EQ(library.Save("game", WithCpi(kGameCpi)), std::nullopt);
    ASSERT_EQ(library.Save("work", WithCpi(kWorkCpi)), std::nullopt);
    ASSERT_EQ(session::SaveFocusRules(options_.rulesPath, {{{"Game", "game"}, {"Editor", "work"}}, "work"}),
              std::nullopt);
    if (std::getenv("QM4_NOTIFY_LOG") != nullptr) {
      ASSERT_GE(sd_bus_open_user(&bus_), 0);
    }
  }
  void TearDown() override {
    StopAgent();
    sd_bus_flush_close_unref(bus_);
    AgentFixture::TearDown();
  }

  // Starts the agent with the focus on app, settled and acted on.
  ScriptedFocus& Start(const std::string& app) {
    auto focus = std::make_unique<ScriptedFocus>();
    ScriptedFocus& handle = *focus;
    StartAgent(std::move(focus), bus_, false);
    agent_->SetLibraryHook([this] {
      std::lock_guard lock(mutex_);
      ++libraryChanges_;
      changed_.notify_all();
    });
    handle.Focus(app);
    WaitSettled(1);
    return handle;
  }

  // Runs the built qm4ctl with this test's configuration folder; its exit status.
  int Qm4ctl(std::vector<std::string> args) {
    args.insert(args.begin(), QM4CTL_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_,
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& entry : env)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits until the agent has acted on `count` changes of the library in all.
  bool WaitLibraryChanges(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitCap, [&] { return libraryChanges_ >= count; });
  }

  void WriteRulesText(const std::string& text) {
    const std::string temporary = options_.rulesPath + ".new";
    std::ofstream(temporary, std::ios::trunc) << text;
    ASSERT_EQ(std::rename(temporary.c_str(), options_.rulesPath.c_str()), 0);
  }

  sd_bus* bus_ = nullptr;
  int libraryChanges_ = 0;
};

TEST_F(RulesEditTest, RuleCommandsOfAnotherProgramReachTheRunningAgentAtOnce) {
  struct Step {
    std::vector<std::string> command;
    int cpi;     // what the mouse holds afterwards, the focus staying on "appb"
    int writes;  // block writes so far
    const char* active;
  };
  const Step steps[] = {
      {{"rule", "add", "appb", "game"}, kGameCpi, 2, "game"},  // a rule for the focused application
      {{"rule", "remove", "appb"}, kWorkCpi, 3, "work"},       // back to the default
      {{"rule", "default", "game"}, kGameCpi, 4, "game"},      // another default
      {{"rule", "default"}, kGameCpi, 4, "game"},              // no default: the mouse keeps what it holds
      {{"rule", "add", "APPB", "game"}, kGameCpi, 4, "game"},  // names compare without case; it holds it already
  };
  Start("appb");
  ASSERT_EQ(StoredCpi(mouse_), kWorkCpi);
  ASSERT_EQ(BlockWrites(mouse_), 1);
  int changes = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command[1] + (step.command.size() > 2 ? " " + step.command[2] : std::string()));
    ASSERT_EQ(Qm4ctl(step.command), 0);
    ASSERT_TRUE(WaitLibraryChanges(++changes)) << "the agent did not follow the rules file";
    EXPECT_EQ(StoredCpi(mouse_), step.cpi);
    EXPECT_EQ(BlockWrites(mouse_), step.writes);
    EXPECT_EQ(agent_->Status().activeProfile, step.active);
    EXPECT_EQ(agent_->Status().lastProblem, "");
  }
}

TEST_F(RulesEditTest, ABrokenRulesFileIsReportedOnceAndTheLastGoodRulesStayUntilItIsDeleted) {
  ScriptedFocus& desktop = Start("Editor");
  ASSERT_EQ(StoredCpi(mouse_), kWorkCpi);
  const std::size_t noticesBefore = ProblemNotices().size();

  // Two broken versions in a row: one report.
  WriteRulesText("{\"format\": ");
  ASSERT_TRUE(WaitLibraryChanges(1));
  EXPECT_NE(agent_->Status().lastProblem.find("rules file"), std::string::npos) << agent_->Status().lastProblem;
  WriteRulesText("{\"format\": \"qm4-rules\", \"version\": 99}");
  ASSERT_TRUE(WaitLibraryChanges(2));
  EXPECT_NE(agent_->Status().lastProblem.find("rules file"), std::string::npos) << agent_->Status().lastProblem;

  // The last good rules are in force: the game's rule still switches.
  desktop.Focus("Game");
  WaitSettled(2);
  EXPECT_EQ(StoredCpi(mouse_), kGameCpi);
  EXPECT_NE(agent_->Status().lastProblem.find("rules file"), std::string::npos)
      << "a good write hid the broken file: " << agent_->Status().lastProblem;

  // Deleted: no rules at all, and nothing wrong.
  ASSERT_EQ(std::remove(options_.rulesPath.c_str()), 0);
  ASSERT_TRUE(WaitLibraryChanges(3));
  EXPECT_EQ(agent_->Status().lastProblem, "");
  desktop.Focus("Editor");
  WaitSettled(3);
  EXPECT_EQ(StoredCpi(mouse_), kGameCpi) << "a deleted rules file still switched";
  EXPECT_EQ(BlockWrites(mouse_), 2);

  if (bus_ != nullptr) {
    // The notices go out from the loop: give the daemon a moment to log any second one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<std::string> notices = ProblemNotices();
    ASSERT_GE(notices.size(), noticesBefore);
    std::size_t rulesNotices = 0;
    for (std::size_t i = noticesBefore; i < notices.size(); ++i)
      rulesNotices += notices[i].find("rules file") != std::string::npos ? 1 : 0;
    EXPECT_EQ(rulesNotices, 1u);
  }
}

TEST_F(RulesEditTest, AProfileEditedElsewhereReachesTheMouseWhileItsApplicationHasTheFocus) {
  Start("Game");
  ASSERT_EQ(StoredCpi(mouse_), kGameCpi);
  ASSERT_EQ(session::ProfileLibrary(options_.libraryDir).Save("game", WithCpi(1600)), std::nullopt);
  ASSERT_TRUE(WaitLibraryChanges(1));
  EXPECT_EQ(StoredCpi(mouse_), 1600);
  EXPECT_EQ(agent_->Status().activeProfile, "game");
}

}  // namespace
}  // namespace qm4::testing
