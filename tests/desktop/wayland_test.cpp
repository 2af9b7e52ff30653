// The tool on a real Wayland compositor (a weston that tests/desktop/with-weston starts): the demo and the tool start
// on the Wayland platform with the desktop entry's name as their app ID, as the compositor records it; the demo
// draws every tab at scale 1 and 2 without an X server; keys typed on the compositor's seat reach the KEYBOARD KEY
// dialog. Each test skips when the process is not a Wayland client.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <set>

#include "ui/dialogs/key_capture.h"
#include "ui/dialogs/keyboard_key_dialog.h"

// Xlib after every Qt header: its macros (None, Bool, KeyPress, ...) would break Qt's.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qm4::testing {
namespace {

constexpr int kWaitMs = 10000;
constexpr unsigned kX11KeycodeOffset = 8;
const char* const kScreenshots[] = {"main-window-1-basic.png", "main-window-2-advanced-sensor.png",
                                    "main-window-3-buttons.png", "main-window-4-button-mapping.png", "demo-panel.png"};

// What the compositor records of its clients' requests (weston's "proto" debug stream), from a given point on.
class ProtocolLog {
 public:
  ProtocolLog() : path_(QString::fromLocal8Bit(qgetenv("QM4_WESTON_PROTOCOL_LOG"))) { start_ = Size(); }
  bool available() const { return !path_.isEmpty() && QFile::exists(path_); }
  // The requests recorded since this object was made.
  QString Since() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(start_)) return {};
    return QString::fromUtf8(file.readAll());
  }
  bool WaitFor(const QRegularExpression& pattern) const {
    return QTest::qWaitFor([&] { return pattern.match(Since()).hasMatch(); }, kWaitMs);
  }

 private:
  qint64 Size() const { return QFile(path_).size(); }
  QString path_;
  qint64 start_ = 0;
};

// The app ID as a client sets it on its toplevel: what docks and task switchers match against desktop entries.
// The client's address in the record is the first capture.
const QRegularExpression kAppIdRequest(
    QStringLiteral(R"(client (0x[0-9a-f]+) rq xdg_toplevel@\d+\.set_app_id\("qm4-config"\))"));

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
      GTEST_SKIP() << "not a Wayland client (platform " << qPrintable(QGuiApplication::platformName())
                   << "); run through tests/desktop/with-weston";
    ASSERT_TRUE(log_.available()) << "QM4_WESTON_PROTOCOL_LOG names no file";
  }
  ProtocolLog log_;
};

// Distinct colours in an image, counted up to a cap.
int Colours(const QImage& image, int cap) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::set<QRgb> seen;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      seen.insert(line[x]);
      if (static_cast<int>(seen.size()) >= cap) return cap;
    }
  }
  return static_cast<int>(seen.size());
}

// Where screenshots go: QM4_SCREENSHOT_DIR when set (to look at them), else a folder removed after the test.
QString ScreenshotFolder(const QTemporaryDir& scratch, const QString& name) {
  const QString chosen = QString::fromLocal8Bit(qgetenv("QM4_SCREENSHOT_DIR"));
  return QDir(chosen.isEmpty() ? scratch.path() : chosen).filePath(name);
}

// Runs the demo as a user would, with `--screenshots DIR` at a scale; it draws each tab and the panel into DIR.
void RunDemo(const QString& dir, const char* scale) {
  QProcess demo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale));
  demo.setProcessEnvironment(env);
  demo.setProcessChannelMode(QProcess::ForwardedChannels);
  demo.start(QStringLiteral(QM4_DEMO_PROGRAM), {QStringLiteral("--screenshots"), dir});
  ASSERT_TRUE(demo.waitForFinished(30000)) << "the demo did not finish at scale " << scale;
  ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(demo.exitCode(), 0) << "scale " << scale;
}

// Nothing the window draws needs X11: with no X server at all, the demo shows the window and its panel on Wayland,
// every tab drawn (many colours: text, frames, swatches), and at scale 2 every picture has twice the pixels each way.
TEST_F(WaylandTest, DemoDrawsEveryTabWithoutX11AtScaleOneAndTwo) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "this test runs without an X server";
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString one = ScreenshotFolder(scratch, QStringLiteral("wayland-scale-1"));
  const QString two = ScreenshotFolder(scratch, QStringLiteral("wayland-scale-2"));
  RunDemo(one, "1");
  EXPECT_TRUE(log_.WaitFor(kAppIdRequest)) << "the compositor never saw the demo's app ID";
  RunDemo(two, "2");

  for (const char* name : kScreenshots) {
    const QImage atOne(QDir(one).filePath(QLatin1String(name)));
    const QImage atTwo(QDir(two).filePath(QLatin1String(name)));
    ASSERT_FALSE(atOne.isNull()) << name;
    ASSERT_FALSE(atTwo.isNull()) << name;
    EXPECT_GE(Colours(atOne, 16), 16) << name << " at scale 1 is (nearly) blank";
    EXPECT_GE(Colours(atTwo, 16), 16) << name << " at scale 2 is (nearly) blank";
    // Text at twice the size may round a line to one more logical pixel.
    EXPECT_NEAR(atTwo.width(), 2 * atOne.width(), 4) << name;
    EXPECT_NEAR(atTwo.height(), 2 * atOne.height(), 4) << name;
  }
}

// The tool itself (no mouse attached) maps its window on Wayland under the desktop entry's name, so a dock shows the
// entry's icon and name for it.
TEST_F(WaylandTest, ToolMapsItsWindowUnderTheDesktopEntryName) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::ForwardedChannels);
  tool.start(QStringLiteral(QM4_TOOL_PROGRAM), QStringList());
  ASSERT_TRUE(tool.waitForStarted());
  ASSERT_TRUE(log_.WaitFor(kAppIdRequest)) << "the compositor never saw the tool's app ID";
  // Mapped: the same client acknowledged the compositor's configuration and attached a buffer after it.
  const QString client = kAppIdRequest.match(log_.Since()).captured(1);
  EXPECT_TRUE(
      log_.WaitFor(QRegularExpression(QStringLiteral(R"(client %1 rq xdg_surface@\d+\.ack_configure\(\d+\))"
                                                     R"([\s\S]*client %1 rq wl_surface@\d+\.attach\(wl_buffer@)")
                                          .arg(QRegularExpression::escape(client)))))
      << "the tool's window was never mapped";
  EXPECT_EQ(tool.state(), QProcess::Running) << "the tool ended on its own";
  tool.terminate();
  tool.waitForFinished(5000);
}

// Keys typed on the compositor's seat (weston in a window on Xvfb, keys sent to that window through XTest) reach the
// KEYBOARD KEY dialog as wl_keyboard events, by position: left and right modifiers, keypad and number-row digits,
// the Super key.
TEST_F(WaylandTest, SeatKeysReachTheKeyboardKeyDialog) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) GTEST_SKIP() << "no X server to type on the compositor's window";
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    GTEST_SKIP() << "the X server lacks XTest";
  }
  // The compositor's window takes the X server's keys: give the X focus to whatever window is under the pointer,
  // and put the pointer on the compositor's window at the origin.
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XTestFakeMotionEvent(display, -1, 20, 20, CurrentTime);
  XSync(display, False);

  ui::capturedKey = 0;
  ui::CKeyboard dialog;
  dialog.show();
  // Qt's Wayland platform does not claim window activation; the keyboard focus follows the compositor's
  // wl_keyboard.enter all the same.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isActiveWindow(); }, kWaitMs))
      << "the compositor never gave the dialog the keyboard focus";
  ASSERT_NE(ui::g_keyboardHook, nullptr);
  EXPECT_EQ(ui::g_keyboardHook->source(), ui::KeyCapture::Source::ApplicationFilter);

  // Consecutive steps expect different codes, so each one proves its own event (releases included) arrived.
  const struct {
    unsigned evdev;
    bool press;
    std::uint16_t vk;
  } steps[] = {
      {KEY_LEFTSHIFT, true, 160},   {KEY_RIGHTSHIFT, true, 161}, {KEY_LEFTSHIFT, false, 160},
      {KEY_RIGHTSHIFT, false, 161}, {KEY_KP5, true, 101},        {KEY_5, true, 53},
      {KEY_KP5, false, 101},        {KEY_5, false, 53},          {KEY_RIGHTCTRL, true, 163},
      {KEY_RIGHTCTRL, false, 163},  {KEY_LEFTMETA, true, 91},    {KEY_LEFTMETA, false, 91},
      {KEY_F13, true, 124},         {KEY_F13, false, 124},
  };
  for (const auto& step : steps) {
    XTestFakeKeyEvent(display, step.evdev + kX11KeycodeOffset, step.press ? True : False, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui::capturedKey == step.vk; }, kWaitMs))
        << "evdev " << step.evdev << (step.press ? " down" : " up") << ": got " << ui::capturedKey;
  }
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1074"))->text(), QStringLiteral("F13"));
  EXPECT_TRUE(log_.Since().contains(QRegularExpression(QStringLiteral(R"(ev wl_keyboard@\d+\.key\()"))))
      << "the compositor sent no key event";
  dialog.close();
  XCloseDisplay(display);
}

}  // namespace
}  // namespace qm4::testing
