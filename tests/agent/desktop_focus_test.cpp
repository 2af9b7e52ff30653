// The agent on a real compositor, started by one of the with_*.sh scripts beside this file with three Wayland windows
// (app IDs Editor, Game, qm4-config) and, where the compositor runs Xwayland, an X window of class Sketch. The script
// names the focus source in QM4_DESKTOP (wlroots, kwin, gnome) and in QM4_FOCUS a program that moves the focus by the
// compositor's own means: "QM4_FOCUS APP" focuses APP's window, "QM4_FOCUS --none" leaves no window focused. After
// each move the test waits until the compositor's report has reached the agent, then checks the mouse's block.
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdio>

#include "agent_fixture.h"

extern char** environ;

namespace qm4::testing {
namespace {

constexpr const char* kNone = "--none";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Runs QM4_FOCUS APP.
void MoveFocus(const std::string& app) {
  const std::string command = Env("QM4_FOCUS");
  const char* argv[] = {command.c_str(), app.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, command.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << ' ' << app;
}

bool SameApp(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

class DesktopFocusTest : public AgentFixture {
 protected:
  void SetUp() override {
    desktop_ = Env("QM4_DESKTOP");
    if (desktop_.empty()) GTEST_SKIP() << "no compositor (its with_*.sh script did not run or it is not installed)";
    AgentFixture::SetUp();
    // A flick is shorter than the debounce, and each of its changes waits for the compositor's word, which can take
    // a few hundred milliseconds on a busy machine.
    options_.debounceMs = 1000;
    // The X window's class gets a rule of its own.
    session::FocusRules rules{{{"Game", "game"}, {"Editor", "work"}, {"Sketch", "game"}}, "work"};
    ASSERT_EQ(session::SaveFocusRules(options_.rulesPath, rules), std::nullopt);
    if (desktop_ == "kwin" || desktop_ == "gnome") {
      ASSERT_GE(sd_bus_open_user(&bus_), 0);
    }
  }
  void TearDown() override {
    StopAgent();
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    if (!desktop_.empty()) AgentFixture::TearDown();
  }

  std::unique_ptr<agent::FocusSource> Source() {
    if (desktop_ == "wlroots") return agent::MakeWlrootsFocusSource();
    if (desktop_ == "kwin") return agent::MakeKWinFocusSource(bus_);
    if (desktop_ == "gnome") return agent::MakeGnomeFocusSource(bus_);
    return nullptr;
  }

  agent::DesktopSupport Support() const {
    if (desktop_ == "kwin") return agent::DesktopSupport::kwin;
    if (desktop_ == "gnome") return agent::DesktopSupport::gnome;
    return agent::DesktopSupport::wlroots;
  }

  // Moves the focus and waits until the agent has the compositor's word for it.
  void Focus(const std::string& app) {
    MoveFocus(app);
    const std::string want = app == kNone ? "" : app;
    EXPECT_TRUE(WaitStatus([&](const agent::AgentStatus& s) { return SameApp(s.focusedApp, want); }))
        << "the compositor did not confirm the focus on " << app << "; the agent has " << agent_->Status().focusedApp;
  }

  void StartOnEditor() {
    MoveFocus("Editor");
    auto focus = Source();
    ASSERT_NE(focus, nullptr);
    // The desktop scripts call the agent by its bus name.
    StartAgent(std::move(focus), bus_, bus_ != nullptr);
    const std::string first = WaitSettled(1);
    EXPECT_TRUE(SameApp(first, "Editor")) << first;
    EXPECT_EQ(StoredCpi(mouse_), kWorkCpi);
    EXPECT_EQ(BlockWrites(mouse_), 1);
    EXPECT_TRUE(WaitStatus([&](const agent::AgentStatus& s) { return s.support == Support(); }))
        << agent_->Status().desktop;
  }

  std::string desktop_;
  sd_bus* bus_ = nullptr;
};

TEST_F(DesktopFocusTest, FollowsTheCompositorsFocusAndWritesOnlyWhenItSettlesOnAnotherProfile) {
  StartOnEditor();
  struct Step {
    const char* what;
    std::vector<const char*> focus;  // in quick succession, each confirmed
    const char* app;                 // where the focus settles
    int cpi;
  };
  std::vector<Step> steps = {
      {"to the game", {"Game"}, "Game", kGameCpi},
      {"a flick to the editor and back", {"Editor", "Game"}, "Game", kGameCpi},
      {"the tool's own window", {"qm4-config"}, "qm4-config", kGameCpi},
      {"to the editor", {"Editor"}, "Editor", kWorkCpi},
  };
  if (!Env("QM4_X_APP").empty()) steps.push_back({"to an Xwayland window", {"Sketch"}, "Sketch", kGameCpi});
  steps.push_back({"no window has the focus: the default profile", {kNone}, "", kWorkCpi});
  std::size_t settled = 1;
  int writes = 1;
  int cpi = kWorkCpi;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (const char* app : step.focus)
      Focus(app);
    const std::string app = WaitSettled(++settled);
    EXPECT_TRUE(SameApp(app, step.app)) << app;
    EXPECT_EQ(SettledCount(), settled);
    if (step.cpi != cpi) ++writes;
    cpi = step.cpi;
    EXPECT_EQ(StoredCpi(mouse_), step.cpi);
    EXPECT_EQ(BlockWrites(mouse_), writes);
  }
}

// The figures for the notes: from the focus command to the write, less the debounce, over 20 switches. Runs only
// when QM4_DESKTOP_FIGURES is set.
TEST_F(DesktopFocusTest, FocusToTheWireFigures) {
  if (Env("QM4_DESKTOP_FIGURES").empty()) GTEST_SKIP() << "figures only on request";
  StartOnEditor();
  std::vector<double> ms;
  std::size_t settled = 1;
  for (int i = 0; i < 20; ++i) {
    const char* app = i % 2 == 0 ? "Game" : "Editor";
    const auto start = std::chrono::steady_clock::now();
    MoveFocus(app);
    WaitSettled(++settled);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    ms.push_back(took.count() - options_.debounceMs);
  }
  EXPECT_EQ(BlockWrites(mouse_), 21);
  std::sort(ms.begin(), ms.end());
  std::printf("%s: focus to the wire less the debounce: median %.1f ms, worst %.1f ms (20 switches)\n",
              desktop_.c_str(), (ms[9] + ms[10]) / 2, ms.back());
}

}  // namespace
}  // namespace qm4::testing
