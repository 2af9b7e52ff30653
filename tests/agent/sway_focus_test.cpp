// The agent on a real sway (headless, started by with_sway.sh with windows whose app_ids are Editor, Game and
// qm4-config), the focus moved with swaymsg; the virtual mouse's stored block is checked after each change.
#include <spawn.h>
#include <sys/wait.h>

#include "agent_fixture.h"

extern char** environ;

namespace qm4::testing {
namespace {

// swaymsg '[app_id="APP"] focus', as a user would type it.
void FocusApp(const std::string& app) {
  const std::string criteria = "[app_id=\"" + app + "\"] focus";
  const char* argv[] = {"swaymsg", "-q", criteria.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "swaymsg", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << criteria;
}

class SwayFocusTest : public AgentFixture {};

TEST_F(SwayFocusTest, FollowsWindowFocusEventsAndWritesOnlyWhenItSettlesOnAnotherProfile) {
  const char* socket = std::getenv("SWAYSOCK");
  if (socket == nullptr) GTEST_SKIP() << "no sway";
  FocusApp("Editor");
  auto focus = agent::MakeSwayFocusSource(socket);
  ASSERT_NE(focus, nullptr);
  StartAgent(std::move(focus));
  EXPECT_EQ(WaitSettled(1), "Editor");
  EXPECT_EQ(StoredCpi(mouse_), kWorkCpi);
  EXPECT_EQ(BlockWrites(mouse_), 1);
  EXPECT_EQ(agent_->Status().support, agent::DesktopSupport::sway);

  struct Step {
    const char* what;
    std::vector<const char*> focus;  // in quick succession
    const char* app;                 // where the focus settles
    int cpi;
    int writes;
  };
  const Step steps[] = {
      {"to the game", {"Game"}, "Game", kGameCpi, 2},
      {"a flick to the editor and back", {"Editor", "Game"}, "Game", kGameCpi, 2},
      {"the tool's own window", {"qm4-config"}, "qm4-config", kGameCpi, 2},
      {"to the editor", {"Editor"}, "Editor", kWorkCpi, 3},
  };
  std::size_t settled = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (const char* app : step.focus)
      FocusApp(app);
    EXPECT_EQ(WaitSettled(++settled), step.app);
    EXPECT_EQ(SettledCount(), settled);
    EXPECT_EQ(StoredCpi(mouse_), step.cpi);
    EXPECT_EQ(BlockWrites(mouse_), step.writes);
  }
}

}  // namespace
}  // namespace qm4::testing
