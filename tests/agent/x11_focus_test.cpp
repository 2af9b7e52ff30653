// The agent on a real X server (Xvfb): a small client plays the window manager, setting _NET_ACTIVE_WINDOW on the
// root and WM_CLASS on its windows; the virtual mouse's stored block is checked after each focus change.
#include <xcb/xcb.h>

#include <cstring>

#include "agent_fixture.h"

namespace qm4::testing {
namespace {

// The window manager's part: windows with a WM_CLASS, and the root's _NET_ACTIVE_WINDOW.
class FakeWindowManager {
 public:
  FakeWindowManager() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const char* name = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    active_ = reply->atom;
    std::free(reply);
  }
  ~FakeWindowManager() { xcb_disconnect(connection_); }
  bool ok() const { return screen_ != nullptr; }

  xcb_window_t Window(const std::string& instance, const std::string& cls) {
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
    SetClass(window, instance, cls);
    return window;
  }

  void SetClass(xcb_window_t window, const std::string& instance, const std::string& cls) {
    const std::string value = instance + '\0' + cls + '\0';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
    Sync();
  }

  void Activate(xcb_window_t window) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root, active_, XCB_ATOM_WINDOW, 32, 1, &window);
    Sync();
  }

 private:
  // A round trip, so the change has reached the server before the test goes on.
  void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
  xcb_screen_t* screen_ = nullptr;
  xcb_atom_t active_ = 0;
};

class X11FocusTest : public AgentFixture {};

TEST_F(X11FocusTest, FollowsTheActiveWindowAndWritesOnlyWhenItSettlesOnAnotherProfile) {
  FakeWindowManager wm;
  if (!wm.ok()) GTEST_SKIP() << "no X display";
  const xcb_window_t editor = wm.Window("editor", "Editor");
  const xcb_window_t game = wm.Window("game.bin", "Game");
  const xcb_window_t own = wm.Window("qm4-config", "qm4-config");
  wm.Activate(editor);
  auto focus = agent::MakeX11FocusSource();
  ASSERT_NE(focus, nullptr);
  StartAgent(std::move(focus));

  // What had the focus at start.
  EXPECT_EQ(WaitSettled(1), "Editor");
  EXPECT_EQ(StoredCpi(mouse_), kWorkCpi);
  EXPECT_EQ(BlockWrites(mouse_), 1);

  struct Step {
    const char* what;
    std::function<void()> act;
    const char* app;  // where the focus settles
    int cpi;
    int writes;
  };
  const Step steps[] = {
      {"to the game", [&] { wm.Activate(game); }, "Game", kGameCpi, 2},
      {"a flick to the editor and back",
       [&] {
         wm.Activate(editor);
         std::this_thread::sleep_for(std::chrono::milliseconds(options_.debounceMs / 3));
         wm.Activate(game);
       },
       "Game", kGameCpi, 2},
      {"the tool's own window", [&] { wm.Activate(own); }, "qm4-config", kGameCpi, 2},
      {"the active window renames its class", [&] { wm.SetClass(own, "editor", "Editor"); }, "Editor", kWorkCpi, 3},
      {"a window known by its instance", [&] { wm.Activate(wm.Window("Game", "Launcher")); }, "Launcher", kGameCpi, 4},
      // Latin-1, as the property's type says, reaches the bus as UTF-8.
      {"a class in Latin-1", [&] { wm.Activate(wm.Window("cafe", "caf\xe9")); }, "caf\u00e9", kWorkCpi, 5},
  };
  std::size_t settled = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(WaitSettled(++settled), step.app);
    EXPECT_EQ(SettledCount(), settled);
    EXPECT_EQ(StoredCpi(mouse_), step.cpi);
    EXPECT_EQ(BlockWrites(mouse_), step.writes);
    EXPECT_EQ(agent_->Status().focusedApp, step.app);
  }
}

}  // namespace
}  // namespace qm4::testing
