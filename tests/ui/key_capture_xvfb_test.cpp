// Desktop-wide key capture on a real X server: keys injected through XTest while another application's window has
// the focus reach the open KEYBOARD KEY dialog with the virtual-key code of their position, and still reach that
// window; once the dialog has closed nothing is captured. Skips when no X display can be had.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "ui/dialogs/key_capture.h"
#include "ui/dialogs/keyboard_key_dialog.h"

// Xlib after every Qt header: its macros (None, Bool, KeyPress, ...) would break Qt's.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qm4::ui {
namespace {

constexpr unsigned kX11KeycodeOffset = 8;
constexpr int kWaitMs = 5000;

class KeyCaptureX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) GTEST_SKIP() << "the X server lacks XTest";

    // Another application's window, which takes the focus and reads its keys.
    other_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display_, other_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapRaised(display_, other_);
    XEvent mapped;
    XWindowEvent(display_, other_, StructureNotifyMask, &mapped);
    while (mapped.type != MapNotify)
      XWindowEvent(display_, other_, StructureNotifyMask, &mapped);

    capturedKey = 0;
    keyText.clear();
  }

  void TearDown() override {
    if (display_ == nullptr) return;
    if (other_ != 0) XDestroyWindow(display_, other_);
    XCloseDisplay(display_);
  }

  void FocusOtherWindow() {
    XSetInputFocus(display_, other_, RevertToParent, CurrentTime);
    XSync(display_, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    ASSERT_EQ(focus, other_);
  }

  void Inject(unsigned evdevCode, bool press) {
    XTestFakeKeyEvent(display_, evdevCode + kX11KeycodeOffset, press ? True : False, CurrentTime);
    XSync(display_, False);
  }

  // The key events the other window has received so far, as (X keycode, pressed).
  std::vector<std::pair<unsigned, bool>> OtherWindowKeys() {
    std::vector<std::pair<unsigned, bool>> keys;
    XSync(display_, False);
    XEvent event;
    while (XCheckWindowEvent(display_, other_, KeyPressMask | KeyReleaseMask, &event)) {
      keys.emplace_back(event.xkey.keycode, event.type == KeyPress);
    }
    return keys;
  }

  Display* display_ = nullptr;
  Window other_ = 0;
};

TEST_F(KeyCaptureX11Test, KeysOfTheWholeDesktopReachTheDialogByPosition) {
  CKeyboard dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_NE(g_keyboardHook, nullptr);
  ASSERT_EQ(g_keyboardHook->source(), KeyCapture::Source::X11Raw);
  FocusOtherWindow();
  OtherWindowKeys();  // nothing from before counts

  // Consecutive steps expect different codes, so each one proves its own event (releases included) arrived.
  const struct {
    unsigned evdev;
    bool press;
    std::uint16_t vk;
  } steps[] = {
      {KEY_LEFTSHIFT, true, 160},   {KEY_RIGHTSHIFT, true, 161}, {KEY_LEFTSHIFT, false, 160},
      {KEY_RIGHTSHIFT, false, 161}, {KEY_KP5, true, 101},        {KEY_5, true, 53},
      {KEY_KP5, false, 101},        {KEY_5, false, 53},          {KEY_NUMLOCK, true, 144},
      {KEY_NUMLOCK, false, 144},    {KEY_KP5, true, 101},        {KEY_KP5, false, 101},  // NumLock now toggled
      {KEY_NUMLOCK, true, 144},     {KEY_NUMLOCK, false, 144},   {KEY_F13, true, 124},
      {KEY_F13, false, 124},
  };
  std::vector<std::pair<unsigned, bool>> sent;
  for (const auto& step : steps) {
    Inject(step.evdev, step.press);
    sent.emplace_back(step.evdev + kX11KeycodeOffset, step.press);
    EXPECT_TRUE(QTest::qWaitFor([&] { return capturedKey == step.vk; }, kWaitMs))
        << "evdev " << step.evdev << (step.press ? " down" : " up") << ": got " << capturedKey;
  }
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1074"))->text(), "F13");

  // Nothing was taken away: the focused window saw every event, and still has the focus.
  EXPECT_EQ(OtherWindowKeys(), sent);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, other_);
}

TEST_F(KeyCaptureX11Test, NothingIsCapturedOnceTheDialogHasClosed) {
  {
    CKeyboard dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    FocusOtherWindow();
    Inject(KEY_A, true);
    Inject(KEY_A, false);
    ASSERT_TRUE(QTest::qWaitFor([] { return capturedKey == 65; }, kWaitMs));
    dialog.close();
    EXPECT_EQ(g_keyboardHook, nullptr);
    EXPECT_EQ(g_hookTarget, nullptr);

    // Closed but not yet destroyed: keys go by unseen.
    Inject(KEY_B, true);
    Inject(KEY_B, false);
    ASSERT_EQ(OtherWindowKeys().size(), 4u);  // the server has delivered them
    QTest::qWait(100);
    EXPECT_EQ(capturedKey, 65);
  }
  Inject(KEY_C, true);
  Inject(KEY_C, false);
  ASSERT_EQ(OtherWindowKeys().size(), 2u);
  QTest::qWait(100);
  EXPECT_EQ(capturedKey, 65);
}

// The process's open sockets.
std::set<int> OpenSockets() {
  std::set<int> sockets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode)) sockets.insert(fd);
  }
  return sockets;
}

TEST_F(KeyCaptureX11Test, ABrokenConnectionEndsTheCaptureNotTheProcess) {
  const std::set<int> before = OpenSockets();
  CKeyboard dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_NE(g_keyboardHook, nullptr);
  ASSERT_EQ(g_keyboardHook->source(), KeyCapture::Source::X11Raw);
  std::vector<int> opened;
  for (int fd : OpenSockets())
    if (before.count(fd) == 0) opened.push_back(fd);
  if (opened.size() != 1) GTEST_SKIP() << "cannot tell the capture's connection among " << opened.size();

  // The server side goes away: Xlib meets the end of the stream on the next read.
  ASSERT_EQ(shutdown(opened.front(), SHUT_RDWR), 0);
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return g_keyboardHook != nullptr && g_keyboardHook->source() == KeyCapture::Source::ApplicationFilter; },
      kWaitMs));

  // The keys that reach the tool are still captured.
  capturedKey = 0;
  QTest::keyClick(dialog.windowHandle(), Qt::Key_Q);
  EXPECT_TRUE(QTest::qWaitFor([] { return capturedKey == 'Q'; }, kWaitMs)) << capturedKey;
  dialog.close();
  EXPECT_EQ(g_keyboardHook, nullptr);
}

}  // namespace
}  // namespace qm4::ui

int main(int argc, char** argv) {
  // The real X platform when a display answers; otherwise offscreen, and every test skips.
  bool haveDisplay = false;
  if (Display* display = XOpenDisplay(nullptr)) {
    haveDisplay = true;
    XCloseDisplay(display);
  }
  setenv("QT_QPA_PLATFORM", haveDisplay ? "xcb" : "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
