// Picking a window with the mouse on a real X server (Xvfb), with the clicks injected through XTest: the client
// window's WM_CLASS under a frame, a window without a frame, the background, a cancel, and a pointer another program
// holds.
// gtest before Xlib, whose macros (None) would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/window_pick.h"

namespace qm4::testing {
namespace {

using app::WindowPickResult;

class WindowPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    root_ = DefaultRootWindow(display_);
    // A frame as a window manager makes one, at the left, holding the client window that carries WM_STATE; beside
    // it a window of its own without a frame.
    frame_ = MakeWindow(root_, 0, 0, 200, 200, nullptr);
    const ::Window client = MakeWindow(frame_, 10, 10, 180, 180, "Browser");
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    const long state[2] = {1, 0};
    XChangeProperty(display_, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    MakeWindow(root_, 300, 0, 200, 200, "Editor");
    XSync(display_, False);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  ::Window MakeWindow(::Window parent, int x, int y, unsigned w, unsigned h, const char* wmClass) {
    const ::Window window = XCreateSimpleWindow(display_, parent, x, y, w, h, 0, 0, 0);
    if (wmClass != nullptr) {
      std::string instance = wmClass;
      for (char& c : instance)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      XClassHint hint{instance.data(), const_cast<char*>(wmClass)};
      XSetClassHint(display_, window, &hint);
    }
    XMapWindow(display_, window);
    return window;
  }

  void Click(int x, int y, unsigned button) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
  }

  // Waits on the pick's descriptor for its result.
  std::optional<WindowPickResult> Wait(app::X11WindowPick& pick) {
    for (int i = 0; i < 100; ++i) {
      if (std::optional<WindowPickResult> result = pick.Take()) return result;
      pollfd fd{pick.fd(), POLLIN, 0};
      poll(&fd, 1, 50);
    }
    return std::nullopt;
  }

  Display* display_ = nullptr;
  ::Window root_ = 0;
  ::Window frame_ = 0;
};

TEST_F(WindowPickTest, AClickPicksTheClientWindowUnderThePointer) {
  struct Case {
    const char* what;
    int x, y;
    unsigned button;
    WindowPickResult::Kind kind;
    const char* app;
    const char* instance;
  } cases[] = {
      {"the client inside a frame", 50, 50, 1, WindowPickResult::Kind::picked, "Browser", "browser"},
      {"a window without a frame", 350, 50, 1, WindowPickResult::Kind::picked, "Editor", "editor"},
      {"the background", 600, 400, 1, WindowPickResult::Kind::picked, "", ""},
      {"another button cancels", 50, 50, 3, WindowPickResult::Kind::cancelled, "", ""},
  };
  for (const Case& c : cases) {
    app::X11WindowPick pick;
    std::string why;
    ASSERT_TRUE(pick.Start(nullptr, &why)) << why;
    Click(c.x, c.y, c.button);
    const std::optional<WindowPickResult> result = Wait(pick);
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->kind, c.kind) << c.what;
    EXPECT_EQ(result->app, c.app) << c.what;
    EXPECT_EQ(result->instance, c.instance) << c.what;
  }
}

TEST_F(WindowPickTest, APointerHeldByAnotherProgramIsSaidSo) {
  ASSERT_EQ(
      XGrabPointer(display_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
      GrabSuccess);
  XSync(display_, False);
  app::X11WindowPick pick;
  std::string why;
  EXPECT_FALSE(pick.Start(nullptr, &why));
  EXPECT_EQ(why, "Another program holds the mouse pointer, so no window can be picked now.");
  XUngrabPointer(display_, CurrentTime);
  XSync(display_, False);
  // Once it lets go, a pick works.
  app::X11WindowPick again;
  ASSERT_TRUE(again.Start(nullptr, &why)) << why;
  Click(350, 50, 1);
  const std::optional<WindowPickResult> result = Wait(again);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->app, "Editor");
}

}  // namespace
}  // namespace qm4::testing
