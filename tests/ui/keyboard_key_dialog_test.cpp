// The KEYBOARD KEY dialog offscreen: keys fed through the capture, the modifier boxes, the results at "OK", the
// capture's lifetime, and the key tables that turn keyboard positions and Qt keys into virtual-key codes.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialogs/key_capture.h"
#include "ui/dialogs/keyboard_key_dialog.h"

namespace qm4::ui {
namespace {

// One key event for Feed: the virtual-key code handed to the capture, and whether the key went up.
struct KeyEvent {
  std::uint16_t vk;
  bool keyUp;
};

// Virtual-key codes the dialog reports. The row's 5 and the keypad's 5 get different codes, so
// tests can tell the two positions apart.
constexpr std::uint16_t kA = 65, kZ = 90, kRow5 = 53, kPad5 = 101, kF13 = 124, kLeftShift = 160;
constexpr std::uint16_t kVolumeMute = 173;  // a key without a name

template <typename T>
T* Control(QWidget& dialog, const char* id) {
  // Finds a control by its object name. A missing one records a failure and comes back as null.
  auto* control = dialog.findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(control, nullptr) << id;
  return control;
}

QString LabelText(QWidget& dialog) {
  // The label 1074 shows the name of the last captured key that has a name, or nothing.
  return Control<QLabel>(dialog, "1074")->text();
}

class KeyboardKeyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog's results are cleared so each test starts from no key, no text and no modifiers.
    capturedKey = 0;
    keyText.clear();
    modifierBits = 0;
  }
  // Restores the default capture factory, so a failing factory installed by one test never reaches
  // the next.
  void TearDown() override { KeyCapture::SetFactoryForTesting({}); }

  // Hands keys to the running capture as if they had been typed, then lets the dialog handle what was posted.
  static void Feed(const std::vector<KeyEvent>& keys) {
    // Deliver only posts. The processEvents after the loop is what lets the dialog handle the keys
    // in order, so the label and capturedKey end on the last one.
    ASSERT_NE(g_keyboardHook, nullptr);
    for (const KeyEvent& key : keys)
      g_keyboardHook->Deliver(key.vk, key.keyUp);
    QCoreApplication::processEvents();
  }

  static void Tick(QWidget& dialog, std::initializer_list<const char*> ids) {
    // setChecked ticks directly, without a click or any change of focus.
    for (const char* id : ids)
      Control<QCheckBox>(dialog, id)->setChecked(true);
  }
};

TEST_F(KeyboardKeyDialogTest, OpensWithItsControlsEmptyAndUnticked) {
  CKeyboard dialog;
  EXPECT_EQ(dialog.windowTitle(), "KEYBOARD KEY");
  EXPECT_EQ(LabelText(dialog), "");
  const std::pair<const char*, const char*> boxes[] = {
      {"1075", "SHIFT"}, {"1076", "CTRL"}, {"1077", "WIN"}, {"1078", "ALT"}};
  for (const auto& [id, text] : boxes) {
    auto* box = Control<QCheckBox>(dialog, id);
    EXPECT_EQ(box->text(), text);
    EXPECT_FALSE(box->isChecked()) << id;
  }
  auto* ok = Control<QPushButton>(dialog, "1039");
  EXPECT_EQ(ok->text(), "OK");
  // OK is neither default nor auto-default, so Return typed into the dialog cannot press it; the
  // typed tests below see the dialog stay open after Return.
  EXPECT_FALSE(ok->isDefault());
  EXPECT_FALSE(ok->autoDefault());
}

TEST_F(KeyboardKeyDialogTest, CapturedKeysArePostedNotHandledOnTheSpot) {
  CKeyboard dialog;
  dialog.show();
  ASSERT_NE(g_keyboardHook, nullptr);
  EXPECT_EQ(g_hookTarget, &dialog);
  // Deliver does not touch capturedKey by itself: the key reaches the dialog as a posted event, so
  // capturedKey and the label change only after processEvents.
  g_keyboardHook->Deliver(kA, false);
  EXPECT_EQ(capturedKey, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(capturedKey, kA);
  EXPECT_EQ(LabelText(dialog), "A");
}

// Keys fed, boxes ticked before OK, the label expected after feeding, and keyText, modifierBits
// and capturedKey expected after OK.
struct OkCase {
  const char* name;
  std::vector<KeyEvent> keys;
  std::vector<const char*> ticked;
  const char* label;
  std::u16string keyText;
  std::uint8_t bits;
  std::uint16_t vk;
};

// Names the case in gtest's messages instead of a dump of its bytes.
void PrintTo(const OkCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyboardKeyOkTest : public KeyboardKeyDialogTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(KeyboardKeyOkTest, OkComposesTheResults) {
  const OkCase& c = GetParam();
  CKeyboard dialog;
  dialog.show();
  Feed(c.keys);
  EXPECT_EQ(LabelText(dialog), c.label);
  for (const char* id : c.ticked)
    Control<QCheckBox>(dialog, id)->setChecked(true);
  QTest::mouseClick(Control<QPushButton>(dialog, "1039"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(keyText, c.keyText);
  EXPECT_EQ(modifierBits, c.bits);
  EXPECT_EQ(capturedKey, c.vk);
}

// Each case's name becomes the test's name, so names must stay unique and made of letters, digits
// and underscores. The cases fix the bits: CTRL 0x01, SHIFT 0x02, ALT 0x04, WIN 0x08. keyText
// lists the ticked boxes as Shift, CTRL, Win, Alt in that order, whatever the ticking order, then
// the key's name. For example, SHIFT and CTRL with A give 0x03 and Shift+CTRL+A.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardKeyOkTest,
    ::testing::Values(OkCase{"ShiftCtrlA", {{kA, false}, {kA, true}}, {"1075", "1076"}, "A", u"Shift+CTRL+A", 0x03, kA},
                      // The last event wins, releases included.
                      OkCase{"LeftShiftAroundA",
                             {{kLeftShift, false}, {kA, false}, {kA, true}, {kLeftShift, true}},
                             {},
                             "Left Shift",
                             u"Left Shift",
                             0x00,
                             kLeftShift},
                      OkCase{"KeypadFive", {{kPad5, false}}, {}, "5", u"5", 0x00, kPad5},
                      OkCase{"RowFive", {{kRow5, false}}, {}, "5", u"5", 0x00, kRow5},
                      OkCase{"F13", {{kF13, false}, {kF13, true}}, {}, "F13", u"F13", 0x00, kF13},
                      OkCase{"AllModifiersInTheirOrder",
                             {{kZ, false}},
                             {"1078", "1077", "1076", "1075"},
                             "Z",
                             u"Shift+CTRL+Win+Alt+Z",
                             0x0F,
                             kZ},
                      // A key without a name changes nothing: the key before it stays, or there is none.
                      OkCase{"KeyWithoutNameAfterA",
                             {{kA, false}, {kVolumeMute, false}, {kVolumeMute, true}},
                             {"1078"},
                             "A",
                             u"Alt+A",
                             0x04,
                             kA},
                      OkCase{"KeyWithoutNameAlone", {{kVolumeMute, false}}, {"1078"}, "", u"Alt+", 0x04, 0},
                      OkCase{"NothingAtAll", {}, {}, "", u"", 0x00, 0}),
    [](const ::testing::TestParamInfo<OkCase>& param) { return std::string(param.param.name); });

TEST_F(KeyboardKeyDialogTest, OkWithoutAKeyInThisUseStoresNoKey) {
  CKeyboard dialog;
  dialog.show();
  Feed({{kA, false}});
  QTest::mouseClick(Control<QPushButton>(dialog, "1039"), Qt::LeftButton);
  // ASSERT stops the test if the first use did not store A, since every later step compares
  // against it.
  ASSERT_EQ(capturedKey, kA);

  // The same dialog used again: it opens empty. OK with nothing ticked gives no text and keeps the key.
  dialog.show();
  // Showing again starts a new capture, which the first OK had ended.
  ASSERT_NE(g_keyboardHook, nullptr);
  EXPECT_EQ(LabelText(dialog), "");
  QTest::mouseClick(Control<QPushButton>(dialog, "1039"), Qt::LeftButton);
  EXPECT_EQ(keyText, u"");
  EXPECT_EQ(capturedKey, kA);

  // With only a modifier ticked, the A of the first use must come back neither in the caption nor in the key.
  dialog.show();
  Tick(dialog, {"1076"});
  QTest::mouseClick(Control<QPushButton>(dialog, "1039"), Qt::LeftButton);
  EXPECT_EQ(keyText, u"CTRL+");
  EXPECT_EQ(modifierBits, 0x01);
  // capturedKey becomes 0, not the A left from the first use, because this use captured no key and
  // a box was ticked.
  EXPECT_EQ(capturedKey, 0);

  // A fresh dialog after a use that captured a key.
  capturedKey = kA;
  // A value preset in capturedKey is likewise cleared by a key-less OK with CTRL ticked.
  CKeyboard fresh;
  fresh.show();
  Tick(fresh, {"1076"});
  QTest::mouseClick(Control<QPushButton>(fresh, "1039"), Qt::LeftButton);
  EXPECT_EQ(keyText, u"CTRL+");
  EXPECT_EQ(capturedKey, 0);
}

TEST_F(KeyboardKeyDialogTest, CancelLeavesTheResultsAlone) {
  // A preset that matches neither SHIFT nor CTRL, so any write at closing would show.
  modifierBits = 0x05;
  CKeyboard dialog;
  dialog.show();
  Feed({{kA, false}});
  Tick(dialog, {"1075", "1076"});
  dialog.close();  // the close box
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(modifierBits, 0x05);
  EXPECT_EQ(keyText, u"A");  // the last key's name, never composed with the boxes
}

// The three ways a use of the dialog can end.
enum class Ending { CloseBox, Ok, Destroyed };

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::CloseBox:
      return "CloseBox";
    case Ending::Ok:
      return "Ok";
    case Ending::Destroyed:
      return "Destroyed";
  }
  // Reached only for a value outside the enum.
  return "";
}

void PrintTo(Ending ending, std::ostream* os) {
  *os << EndingName(ending);
}

class KeyboardKeyEndingTest : public KeyboardKeyDialogTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(KeyboardKeyEndingTest, CaptureEndsWithTheDialog) {
  {
    CKeyboard dialog;
    dialog.show();
    Feed({{kA, false}});
    ASSERT_EQ(capturedKey, kA);
    if (GetParam() == Ending::CloseBox) dialog.close();
    if (GetParam() == Ending::Ok) QTest::mouseClick(Control<QPushButton>(dialog, "1039"), Qt::LeftButton);
    if (GetParam() != Ending::Destroyed) {
      EXPECT_EQ(g_keyboardHook, nullptr);
      EXPECT_EQ(g_hookTarget, nullptr);
      // Calling KeyboardHookProc directly shows that even a late key from the capture's source
      // finds no target.
      KeyboardHookProc(kZ, false);
      QCoreApplication::processEvents();
      EXPECT_EQ(capturedKey, kA);
    }
  }
  EXPECT_EQ(g_keyboardHook, nullptr);
  EXPECT_EQ(g_hookTarget, nullptr);
  KeyboardHookProc(kZ, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(capturedKey, kA);
}

INSTANTIATE_TEST_SUITE_P(Endings, KeyboardKeyEndingTest,
                         ::testing::Values(Ending::CloseBox, Ending::Ok, Ending::Destroyed),
                         [](const ::testing::TestParamInfo<Ending>& param) { return EndingName(param.param); });

// Without X11 the keys that reach the tool are captured, at their window, before the dialog acts on them.
struct TypedCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  std::uint16_t vk;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyboardKeyTypedTest : public KeyboardKeyDialogTest, public ::testing::WithParamInterface<TypedCase> {};

// Offscreen there is no X11 capture, so the application-wide filter is the source. With the focus
// on OK, Escape, Return and keypad Enter are captured with their codes, Return and keypad Enter
// both as 13. Yet the dialog stays open and remains the capture's target.
TEST_P(KeyboardKeyTypedTest, KeysTypedIntoTheToolAreCapturedAndEnterEscapeDoNothing) {
  CKeyboard dialog;
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  ASSERT_NE(g_keyboardHook, nullptr);
  ASSERT_EQ(g_keyboardHook->source(), KeyCapture::Source::ApplicationFilter);
  Control<QPushButton>(dialog, "1039")->setFocus();

  // Sent to the window handle, so the key goes through the application's event path as a typed key
  // would.
  QTest::keyClick(dialog.windowHandle(), GetParam().key, GetParam().modifiers);
  QCoreApplication::processEvents();
  EXPECT_EQ(capturedKey, GetParam().vk);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(g_hookTarget, &dialog);
}

INSTANTIATE_TEST_SUITE_P(Typed, KeyboardKeyTypedTest,
                         ::testing::Values(TypedCase{"KeypadFive", Qt::Key_5, Qt::KeypadModifier, kPad5},
                                           TypedCase{"RowFive", Qt::Key_5, Qt::NoModifier, kRow5},
                                           TypedCase{"Escape", Qt::Key_Escape, Qt::NoModifier, 27},
                                           TypedCase{"Return", Qt::Key_Return, Qt::NoModifier, 13},
                                           TypedCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 13}),
                         [](const ::testing::TestParamInfo<TypedCase>& param) {
                           return std::string(param.param.name);
                         });

// A captured key still does its usual work. Space records 32 and toggles the focused SHIFT box.
// Tab records 9, names the label Tab and moves the focus on.
TEST_F(KeyboardKeyDialogTest, CapturedKeysStillActOnTheDialog) {
  CKeyboard dialog;
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* shift = Control<QCheckBox>(dialog, "1075");
  shift->setFocus();

  QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
  QCoreApplication::processEvents();
  EXPECT_EQ(capturedKey, 32);
  EXPECT_TRUE(shift->isChecked());

  QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(capturedKey, 9);
  EXPECT_EQ(LabelText(dialog), "Tab");
  EXPECT_FALSE(shift->hasFocus());
}

TEST_F(KeyboardKeyDialogTest, HookFailureIsReportedAndTheDialogStillWorks) {
  // A factory that returns no capture makes starting the capture fail.
  KeyCapture::SetFactoryForTesting([](const KeyCapture::Sink&) { return std::unique_ptr<KeyCapture>(); });
  capturedKey = kA;  // from an earlier use
  CKeyboard dialog;
  QString message;
  bool reported = false;
  // The message comes first, over the dialog; then the user ticks CTRL and presses OK.
  std::function<void()> drive = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      message = box->text();
      reported = true;
      box->button(QMessageBox::Ok)->click();
    } else if (reported && modal == &dialog) {
      Tick(dialog, {"1076"});
      Control<QPushButton>(dialog, "1039")->click();
      return;
    }
    QTimer::singleShot(10, drive);
  };
  QTimer::singleShot(0, drive);
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(message, "hook failed.");
  // The failed capture leaves g_keyboardHook null for the whole use. capturedKey, set to A before,
  // is cleared because OK had CTRL but no key.
  EXPECT_EQ(g_keyboardHook, nullptr);
  EXPECT_EQ(keyText, u"CTRL+");
  EXPECT_EQ(modifierBits, 0x01);
  EXPECT_EQ(capturedKey, 0);
}

// Keys are told apart by where they sit on the keyboard, not by what they type.
TEST(KeyTables, X11KeycodesMapByPosition) {
  // X11 keycodes are evdev codes plus 8. Keycodes without an entry, such as 0, the bare KEY_ESC
  // below the offset, 255 and 1000, give 0.
  constexpr unsigned kOffset = 8;
  const std::pair<unsigned, std::uint16_t> cases[] = {
      {KEY_A + kOffset, 65},
      {KEY_5 + kOffset, 53},
      {KEY_KP5 + kOffset, 101},
      {KEY_0 + kOffset, 48},
      {KEY_KP0 + kOffset, 96},
      {KEY_KPDOT + kOffset, 110},
      {KEY_LEFTSHIFT + kOffset, 160},
      {KEY_RIGHTSHIFT + kOffset, 161},
      {KEY_LEFTCTRL + kOffset, 162},
      {KEY_RIGHTCTRL + kOffset, 163},
      {KEY_LEFTALT + kOffset, 164},
      {KEY_RIGHTALT + kOffset, 165},
      {KEY_LEFTMETA + kOffset, 91},
      {KEY_RIGHTMETA + kOffset, 92},
      {KEY_CAPSLOCK + kOffset, 20},
      {KEY_NUMLOCK + kOffset, 144},
      {KEY_F1 + kOffset, 112},
      {KEY_F12 + kOffset, 123},
      {KEY_F13 + kOffset, 124},
      {KEY_F24 + kOffset, 135},
      {KEY_KPENTER + kOffset, 13},
      {KEY_KPSLASH + kOffset, 111},
      {KEY_SYSRQ + kOffset, 44},
      {KEY_PAUSE + kOffset, 19},
      {KEY_GRAVE + kOffset, 192},
      {KEY_APOSTROPHE + kOffset, 222},
      {KEY_VOLUMEUP + kOffset, 175},
      {KEY_BACK + kOffset, 166},
      {KEY_REFRESH + kOffset, 168},
      {KEY_UP + kOffset, 38},
      {0, 0},
      {KEY_ESC, 0},
      {255, 0},
      {1000, 0},
  };
  for (const auto& [keycode, vk] : cases)
    EXPECT_EQ(VkFromX11Keycode(keycode), vk) << "keycode " << keycode;

  // Whole rows of keys whose positions follow each other.
  const struct {
    // Each run lists the expected codes for evdev codes counting up from firstEvdev, one per
    // entry.
    unsigned firstEvdev;
    std::vector<std::uint16_t> vks;
  } runs[] = {
      {KEY_1, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 189, 187, 8, 9}},
      {KEY_Q, {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221, 13, 162}},
      {KEY_A, {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 186, 222, 192, 160, 220}},
      {KEY_Z, {'Z', 'X', 'C', 'V', 'B', 'N', 'M', 188, 190, 191, 161, 106, 164, 32, 20}},
      {KEY_F1, {112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 144, 145}},
      {KEY_KP7, {103, 104, 105, 109, 100, 101, 102, 107, 97, 98, 99, 96, 110}},
      {KEY_HOME, {36, 38, 33, 37, 39, 35, 40, 34, 45, 46}},
      {KEY_MUTE, {173, 174, 175}},
      {KEY_F13, {124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135}},
      {KEY_BACK, {166, 167}},
  };
  for (const auto& run : runs) {
    for (std::size_t i = 0; i < run.vks.size(); ++i) {
      // Entry i of a run is checked at firstEvdev + i + 8. For the KEY_F13 run, i = 11 expects
      // 135, the same code the single KEY_F24 case expects.
      const unsigned keycode = run.firstEvdev + static_cast<unsigned>(i) + kOffset;
      EXPECT_EQ(VkFromX11Keycode(keycode), run.vks[i]) << "keycode " << keycode;
    }
  }
}

TEST(KeyTables, QtKeysMapWithTheKeypadApart) {
  // The keypad keeps its digits with NumLock off (Home, Clear, Insert, Delete there), the arrow block its own codes.
  const struct {
    int key;
    bool keypad;
    std::uint16_t vk;
  } cases[] = {
      {Qt::Key_A, false, 65},           {Qt::Key_5, false, 53},        {Qt::Key_5, true, 101},
      {Qt::Key_Asterisk, false, 56},    {Qt::Key_Asterisk, true, 106}, {Qt::Key_Minus, true, 109},
      {Qt::Key_Shift, false, 160},      {Qt::Key_F24, false, 135},     {Qt::Key_VolumeUp, false, 175},
      {Qt::Key_Apostrophe, false, 222}, {Qt::Key_Eacute, false, 0},    {Qt::Key_unknown, false, 0},
      {Qt::Key_Home, true, 103},        {Qt::Key_Clear, true, 101},    {Qt::Key_Insert, true, 96},
      {Qt::Key_Delete, true, 110},      {Qt::Key_Home, false, 36},     {Qt::Key_Delete, false, 46},
  };
  // Keys without an entry, Key_Eacute and Key_unknown here, give 0. Key_Asterisk gives 106 only
  // with the keypad flag, and 56, the row's '8', without it.
  for (const auto& c : cases)
    EXPECT_EQ(VkFromQtKey(c.key, c.keypad), c.vk) << "Qt key " << c.key;
}

}  // namespace
}  // namespace qm4::ui
