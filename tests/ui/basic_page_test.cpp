// The Basic page: CPI editing and its commit occasions, the options, loading and storing, and the level switch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <memory>
#include <optional>

#include "config/mouse_config.h"
#include "support/fake_page_host.h"
#include "support/modal_helpers.h"
#include "ui/controls/color_swatch.h"
#include "ui/controls/dialog_units.h"
#include "ui/pages/basic_page.h"

namespace qm4::ui {
namespace {

using testing::FakePageHost;
using testing::MessageBoxAnswerer;

// Resource numbers of one level row.
struct RowIds {
  const char* radio;
  const char* label;
  const char* swatch;
  const char* xSlider;
  const char* xBox;
  const char* ySlider;
  const char* yBox;
};
// kRow[level] holds every object name of one row. Index 0 is the row labelled "CPI 1", so levels
// in the tests count from zero while the page texts count from one.
constexpr RowIds kRow[4] = {
    {"1062", "1033", "1039", "1029", "1020", "1037", "1025"},
    {"1067", "1034", "1043", "1030", "1021", "1038", "1026"},
    {"1068", "1035", "1052", "1031", "1022", "1040", "1027"},
    {"1069", "1036", "1053", "1032", "1023", "1041", "1042"},
};

// Fixture that builds a CSensorDlg over default configs in both copies and records the apply hook:
// apply holds the last value passed and applyCalls counts the calls. host records level switches,
// and switchAnswer lets it refuse them.
class BasicPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfigState();
    LoadDefaultConfig(g_config);
    LoadDefaultConfig(g_appliedConfig);
    // Tests expect true after an edit away from g_appliedConfig and false after an edit back to
    // it.
    SetApplyStateHook([this](bool enable) {
      apply = enable;
      ++applyCalls;
    });
    page = std::make_unique<CSensorDlg>();
    // The page must be shown, because isVisible is false for every widget of a hidden window.
    page->show();
  }
  void TearDown() override {
    page.reset();
    ResetConfigState();
  }

  template <class T>
  T* Get(const char* id) const {
    T* widget = page->findChild<T*>(QString::fromLatin1(id));
    // A missing name records a failure naming the id, but the null pointer is still returned.
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }
  QLineEdit* Box(int level, bool isY) const { return Get<QLineEdit>(isY ? kRow[level].yBox : kRow[level].xBox); }
  QSlider* Slider(int level, bool isY) const { return Get<QSlider>(isY ? kRow[level].ySlider : kRow[level].xSlider); }
  QRadioButton* Radio(int level) const { return Get<QRadioButton>(kRow[level].radio); }
  QComboBox* List(const char* id) const { return Get<QComboBox>(id); }
  QCheckBox* Check(const char* id) const { return Get<QCheckBox>(id); }
  // Returns the zero-based level whose radio is checked, or -1 when none is. Two checked radios
  // are reported as a failure, and the higher level is returned.
  int CheckedRadio() const {
    int checked = -1;
    for (int level = 0; level < 4; ++level) {
      if (Radio(level)->isChecked()) {
        EXPECT_EQ(checked, -1) << "two radios checked";
        checked = level;
      }
    }
    return checked;
  }
  // The user picks an item of a drop-down list.
  static void Pick(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    // QComboBox emits activated only for user choices, never from setCurrentIndex, so the signal
    // is raised by hand to reach the page's pick handling.
    emit list->activated(index);
  }
  void Activate() {
    page->activateWindow();
    // Focus and key tests need an active window. This wait also covers coming back from a modal
    // message box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  }
  void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(widget->hasFocus());
  }
  void SendWheel(QWidget* target, QWidget* over, int delta) {
    // The pointer position is taken over `over` and expressed in `target` coordinates, so an event
    // sent to the whole page can still point at one box.
    const QPoint local = over->rect().center();
    const QPoint global = over->mapToGlobal(local);
    // The angle delta is vertical, and positive values mean the wheel moved away from the user.
    QWheelEvent wheel(target->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }
  void LoadLevel1(std::uint16_t x, std::uint16_t y) {
    // The flag is 1 exactly when x and y differ, and a level 1 loaded that way ticks 1063 (see
    // UntickingXySettingsLetsXWin).
    g_config.cpi[0] = {static_cast<std::uint8_t>(x != y), x, y};
    // Both copies agree after this, so only later edits raise apply.
    g_appliedConfig = g_config;
    page->LoadFromConfig();
  }

  FakePageHost host;
  std::unique_ptr<CSensorDlg> page;
  bool apply = false;
  int applyCalls = 0;
};

TEST_F(BasicPageTest, StartsInItsInitialState) {
  EXPECT_EQ(List("1085")->currentText(), "8000Hz");
  EXPECT_EQ(List("1085")->count(), 7);
  EXPECT_EQ(List("1024")->currentText(), "1.5mm");
  EXPECT_EQ(List("1019")->currentText(), "4");
  EXPECT_FALSE(Check("1064")->isChecked());
  EXPECT_FALSE(Check("1066")->isChecked());
  EXPECT_FALSE(Check("1063")->isChecked());
  EXPECT_TRUE(Check("1065")->isHidden());
  // By default levels 1 to 4 hold 400, 800, 1600 and 3200 CPI on both axes.
  const int cpi[4] = {400, 800, 1600, 3200};
  const std::uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF};
  for (int level = 0; level < 4; ++level) {
    EXPECT_TRUE(Radio(level)->isVisible());
    EXPECT_FALSE(Radio(level)->isChecked());
    EXPECT_EQ(Get<QLabel>(kRow[level].label)->text(), QStringLiteral("CPI %1").arg(level + 1));
    EXPECT_EQ(Get<CKivStatic>(kRow[level].swatch)->backColor, colours[level]);
    for (const bool isY : {false, true}) {
      EXPECT_EQ(Slider(level, isY)->minimum(), 1);
      EXPECT_EQ(Slider(level, isY)->maximum(), 40000);
      EXPECT_EQ(Slider(level, isY)->value(), cpi[level]);
      EXPECT_EQ(Box(level, isY)->text(), QString::number(cpi[level]));
    }
  }
  // Level 2's swatch paints green (0x00BBGGRR 0x00FF00).
  EXPECT_EQ(Get<CKivStatic>("1043")->grab().toImage().pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(BasicPageTest, PlacesControlsAtTheirTemplateRectangles) {
  const DialogUnits du(page->font());
  EXPECT_EQ(page->size(), du.MapSize(418, 334));
  struct Case {
    const char* id;
    QRect dlu;
  };
  const Case cases[] = {{"1020", {376, 65, 35, 14}},  {"1042", {375, 251, 36, 14}}, {"1037", {69, 89, 300, 17}},
                        {"1032", {69, 226, 300, 15}}, {"1062", {8, 80, 16, 10}},    {"1053", {29, 245, 15, 8}},
                        {"1066", {271, 16, 87, 10}}};
  // DialogUnits turns the dialog-unit rectangle into pixels using the page font, so the check
  // holds at any font size.
  for (const Case& c : cases) {
    EXPECT_EQ(page->findChild<QWidget*>(c.id)->geometry(), du.Map(c.dlu.x(), c.dlu.y(), c.dlu.width(), c.dlu.height()))
        << c.id;
  }
}

TEST_F(BasicPageTest, TypingStoresTheClampedValueButLeavesTheBoxAsTyped) {
  Activate();
  struct Case {
    int level;
    bool isY;
    const char* keys;
    const char* shown;
    std::uint16_t stored;
  };
  // Each case types into a focused box whose text was selected first. The stored value is the
  // typed number clamped to 1..40000, so "50000" gives 40000 and "0" gives 1.
  const Case cases[] = {
      {1, false, "50000", "50000", 40000},
      {2, true, "12a3", "123", 123},  // letters cannot be typed
      {0, false, "0", "0", 1},
      // Numbers of 2^32 and more saturate instead of wrapping around to 1 or 1000.
      {0, false, "4294967296", "4294967296", 40000},
      {3, true, "4294968296", "4294968296", 40000},
  };
  for (const Case& c : cases) {
    QLineEdit* box = Box(c.level, c.isY);
    Focus(box);
    box->selectAll();
    QTest::keyClicks(box, c.keys);
    EXPECT_EQ(box->text(), c.shown);
    const CpiLevel& level = g_config.cpi[c.level];
    EXPECT_EQ(c.isY ? level.y : level.x, c.stored) << c.keys;
    // Neither the slider nor the other axis follows before the commit.
    EXPECT_EQ(Slider(c.level, c.isY)->value(), c.isY ? g_appliedConfig.cpi[c.level].y : g_appliedConfig.cpi[c.level].x);
    EXPECT_EQ(c.isY ? level.x : level.y, c.isY ? g_appliedConfig.cpi[c.level].x : g_appliedConfig.cpi[c.level].y);
    // apply is true in every case because each stored value differs from its level's applied
    // default.
    EXPECT_TRUE(apply);
  }
}

TEST_F(BasicPageTest, EmptiedBoxAsksForANumberAndBecomesOneAtItsCommit) {
  Activate();
  QLineEdit* box = Box(1, false);
  Focus(box);
  MessageBoxAnswerer answerer;
  box->selectAll();
  // Emptying the box raises a message at once. MessageBoxAnswerer answers it and records its text.
  QTest::keyClick(box, Qt::Key_Backspace);
  ASSERT_EQ(answerer.texts.size(), 1u);
  EXPECT_EQ(answerer.texts[0], "Enter a positive integer.");
  Activate();  // the focus comes back to the box, with its whole text selected
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->text(), "1");
  EXPECT_EQ(box->selectedText(), box->text());
  // Enter commits the "1" the page put in the box. In linked mode that commit writes both axes of
  // level 2.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->text(), "1");
  EXPECT_EQ(Slider(1, false)->value(), 1);
  EXPECT_EQ(g_config.cpi[1].x, 1);
  EXPECT_EQ(g_config.cpi[1].y, 1);  // linked mode

  // Emptied again: what the user types after the message replaces the selected text.
  QTest::keyClick(box, Qt::Key_Backspace);
  // Backspace on the fully selected "1" empties the box again and raises a second message.
  ASSERT_EQ(answerer.texts.size(), 2u);
  Activate();
  // The page selected the text again after the message, so "5" replaces the "1" instead of being
  // appended.
  QTest::keyClicks(box, "5");
  EXPECT_EQ(box->text(), "5");
  EXPECT_EQ(g_config.cpi[1].x, 5);
}

TEST_F(BasicPageTest, PulledValuesStopAtABoxWithoutANumber) {
  MessageBoxAnswerer answerer;
  {
    // With signals blocked the page does not react. The text is read only when a later change or
    // store pulls every box.
    const QSignalBlocker blocker(Box(0, false));
    Box(0, false)->setText(" +1500abc");
  }
  {
    const QSignalBlocker blocker(Box(0, true));
    Box(0, true)->setText("700");
  }
  // This unblocked change makes the page pull every box. "x9" has no leading digits, so it raises
  // one message and ends the pull there.
  Box(3, false)->setText("x9");  // level 4's X box is read after the other X boxes and before every Y box
  EXPECT_EQ(answerer.texts.size(), 1u);
  EXPECT_EQ(g_config.cpi[3].x, 3200);  // the box keeps its previous value

  MouseConfig stored = g_config;
  page->StoreToConfig(stored);
  // Storing pulls the boxes again, so the message comes a second time.
  EXPECT_EQ(answerer.texts.size(), 2u);
  EXPECT_EQ(stored.cpi[0].x, 1500);  // read up to the first non-digit
  EXPECT_EQ(stored.cpi[0].y, 400);   // never reached
  EXPECT_EQ(stored.cpi[3].x, 3200);
}

TEST_F(BasicPageTest, ReadsBoxTextByTheParseRules) {
  // Stored as read, without the clamp: the low 16 bits of the number.
  struct Case {
    QString text;
    std::uint16_t stored;
  };
  // Worked: "-5" is 2^32 - 5 = 4294967291, whose low 16 bits are 0xFFFB = 65531, and "70000" keeps
  // 70000 - 65536 = 4464.
  const Case cases[] = {
      {"-5", 65531},                 // the sign applies modulo 2^32
      {" \t+123x4", 123},            // blanks and a sign, then digits up to the first non-digit
      {"70000", 4464},               // no clamp here
      {QString(62, u'0') + "7", 7},  // the 63rd character is still read
      {QString(63, u'0') + "7", 0},  // the 64th is not
  };
  for (const Case& c : cases) {
    {
      const QSignalBlocker blocker(Box(2, false));
      // Level 3's X box is written with signals blocked, so only StoreToConfig reads each case.
      Box(2, false)->setText(c.text);
    }
    MouseConfig stored = g_config;
    page->StoreToConfig(stored);
    EXPECT_EQ(stored.cpi[2].x, c.stored) << c.text.toStdString();
  }

  // Pasted text is not filtered: it is read, clamped and stored, and the box keeps it until its commit.
  Activate();
  Focus(Box(1, true));
  Box(1, true)->selectAll();
  // " -5" has a blank and a sign that typing would not let through. Pasted, it reads as 4294967291
  // and clamps to 40000 for level 2's Y axis.
  QApplication::clipboard()->setText(QStringLiteral(" -5"));
  QTest::keyClick(Box(1, true), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Box(1, true)->text(), " -5");
  EXPECT_EQ(g_config.cpi[1].y, 40000);
  // Level 2's X axis keeps its default 800, because an uncommitted edit never reaches the other
  // axis.
  EXPECT_EQ(g_config.cpi[1].x, 800);
}

// The four ways a box's edit gets committed: losing focus, gaining focus, Enter, and a press on
// the page background.
enum class Occasion { kFocusOut, kFocusIn, kEnter, kBackground };

struct CommitCase {
  Occasion occasion;
  // When true, level 1 is loaded with different axes (400/500), which is separate mode.
  bool separate;
  int level;
  bool isY;
  bool otherStored;  // the other axis reaches g_config (linked mode)
};

class CommitOccasionTest : public BasicPageTest, public ::testing::WithParamInterface<CommitCase> {};

// Each case sets "  -5" without a key press and commits it by its occasion. The box, slider and
// axis must then all read 40000, and in linked mode the other box and slider follow.
TEST_P(CommitOccasionTest, NormalisesTheBoxAndMirrorsAsTheOccasionDoes) {
  const CommitCase& c = GetParam();
  if (c.separate) LoadLevel1(400, 500);
  Activate();
  QLineEdit* box = Box(c.level, c.isY);
  QLineEdit* other = Box(c.level, !c.isY);
  const QString otherBefore = other->text();
  const std::uint16_t otherStoredBefore = c.isY ? g_config.cpi[c.level].x : g_config.cpi[c.level].y;

  // For kFocusIn the box gets focus only as the commit itself, after the text is set.
  if (c.occasion != Occasion::kFocusIn) Focus(box);
  box->setText("  -5");  // read as unsigned: far above 40000
  EXPECT_EQ(box->text(), "  -5");
  switch (c.occasion) {
    case Occasion::kFocusOut:
      Focus(List("1085"));
      break;
    case Occasion::kFocusIn:
      Focus(box);
      break;
    case Occasion::kEnter:
      QTest::keyClick(box, Qt::Key_Return);
      break;
    case Occasion::kBackground:
      // The press must land on the page itself and not on a child control to count as a background
      // press.
      ASSERT_EQ(page->childAt(2, 2), nullptr);
      QTest::mouseClick(page.get(), Qt::LeftButton, {}, QPoint(2, 2));
      break;
  }
  // "  -5" reads as 4294967291 unsigned, which clamps to 40000 and is written back as the box
  // text.
  EXPECT_EQ(box->text(), "40000");
  EXPECT_EQ(Slider(c.level, c.isY)->value(), 40000);
  EXPECT_EQ(c.isY ? g_config.cpi[c.level].y : g_config.cpi[c.level].x, 40000);
  if (c.separate) {
    EXPECT_EQ(other->text(), otherBefore);
    EXPECT_EQ(Slider(c.level, !c.isY)->value(), otherBefore.toInt());
  } else {
    EXPECT_EQ(other->text(), "40000");
    EXPECT_EQ(Slider(c.level, !c.isY)->value(), 40000);
  }
  // Whether the mirrored value also reaches the other axis in g_config depends on the occasion, as
  // each case's otherStored states.
  EXPECT_EQ(c.isY ? g_config.cpi[c.level].x : g_config.cpi[c.level].y, c.otherStored ? 40000 : otherStoredBefore);
}

INSTANTIATE_TEST_SUITE_P(BasicPage, CommitOccasionTest,
                         ::testing::Values(CommitCase{Occasion::kFocusOut, false, 1, false, true},
                                           CommitCase{Occasion::kFocusOut, true, 0, true, false},
                                           CommitCase{Occasion::kFocusIn, false, 2, true, true},
                                           // Enter shows the mirrored value without storing it.
                                           CommitCase{Occasion::kEnter, false, 1, false, false},
                                           CommitCase{Occasion::kEnter, true, 0, false, false},
                                           // Only level 1's X box mirrors into g_config on a background press.
                                           CommitCase{Occasion::kBackground, false, 0, false, true},
                                           CommitCase{Occasion::kBackground, false, 1, false, false},
                                           CommitCase{Occasion::kBackground, false, 0, true, false},
                                           CommitCase{Occasion::kBackground, true, 3, true, false}));

TEST_F(BasicPageTest, EnterAndEscNeverReachTheWindow) {
  // A parent that records the keys reaching it stands in for the main window.
  struct Parent : QWidget {
    std::vector<int> keys;
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
  } parent;
  page->setParent(&parent);
  // The guard is destroyed before parent (it is declared later), so parent never deletes the page
  // the fixture owns.
  const auto unparent = qScopeGuard([this] { page->setParent(nullptr); });
  parent.show();
  parent.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
  // A line box, a slider and a combo each get both keys while focused.
  for (QWidget* target : std::initializer_list<QWidget*>{Box(0, false), Slider(1, true), List("1019")}) {
    Focus(target);
    QTest::keyClick(target, Qt::Key_Escape);
    QTest::keyClick(target, Qt::Key_Return);
  }
  EXPECT_TRUE(parent.keys.empty());
}

struct WheelCase {
  // Level 2's X value before the wheel.
  int start;
  // Vertical angle delta. Only its sign matters, and 0 counts like a negative delta.
  int delta;
  bool separate;
  bool toPage;  // delivered to the page rather than to the box
  int expected;
};

class WheelTest : public BasicPageTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTest, StepsTheBoxUnderThePointer) {
  const WheelCase& c = GetParam();
  // Level 2 gets the flag and a Y of 777. Only level 1's flag sets the page's mode, so it is
  // copied into cpi[0] as well. In linked mode Y is set to the same start.
  g_config.cpi[1] = {static_cast<std::uint8_t>(c.separate), static_cast<std::uint16_t>(c.start), 777};
  g_config.cpi[0].flag = c.separate;
  if (!c.separate) g_config.cpi[1].y = static_cast<std::uint16_t>(c.start);
  g_appliedConfig = g_config;
  page->LoadFromConfig();
  const int yBefore = Slider(1, true)->value();

  // Sent to the page, the event must be matched to level 2's X box by pointer position. Sent to
  // the box, the box handles it itself.
  SendWheel(c.toPage ? static_cast<QWidget*>(page.get()) : Box(1, false), Box(1, false), c.delta);

  EXPECT_EQ(Box(1, false)->text(), QString::number(c.expected));
  EXPECT_EQ(Slider(1, false)->value(), c.expected);
  EXPECT_EQ(g_config.cpi[1].x, c.expected);
  const int yExpected = c.separate ? yBefore : c.expected;
  EXPECT_EQ(Box(1, true)->text(), QString::number(yExpected));
  EXPECT_EQ(Slider(1, true)->value(), yExpected);
  EXPECT_EQ(g_config.cpi[1].y, yExpected);
  // apply stays false when the step was clamped away: 1 cannot go lower and 40000 cannot go
  // higher.
  EXPECT_EQ(apply, c.expected != c.start);
}

// Each wheel event moves one CPI: 800 with delta 120 gives 799, and with -120 or 0 it gives 801.
INSTANTIATE_TEST_SUITE_P(BasicPage, WheelTest,
                         ::testing::Values(WheelCase{800, 120, false, false, 799},  // away from the user
                                           WheelCase{800, -120, false, false, 801},
                                           WheelCase{800, 360, false, true, 799},  // one step whatever the delta
                                           WheelCase{800, 0, true, false, 801}, WheelCase{1, 120, false, false, 1},
                                           WheelCase{40000, -120, true, true, 40000},
                                           WheelCase{800, 120, true, false, 799}));

TEST_F(BasicPageTest, WheelReachesEveryBoxOwnSliderAndAxis) {
  LoadLevel1(400, 500);  // separate mode: each wheel touches one axis only
  for (int level = 0; level < 4; ++level) {
    for (const bool isY : {false, true}) {
      const MouseConfig before = g_config;
      const int start = Slider(level, isY)->value();
      // A delta of 120 lowers the value by one. Comparing the whole config shows separate mode
      // leaves every other field untouched.
      SendWheel(page.get(), Box(level, isY), 120);
      EXPECT_EQ(Box(level, isY)->text(), QString::number(start - 1)) << level << isY;
      EXPECT_EQ(Slider(level, isY)->value(), start - 1) << level << isY;
      MouseConfig expected = before;
      (isY ? expected.cpi[level].y : expected.cpi[level].x) = static_cast<std::uint16_t>(start - 1);
      EXPECT_EQ(g_config, expected) << level << isY;
    }
  }
}

TEST_F(BasicPageTest, WheelIgnoresHiddenBoxesAndUnfocusedSliders) {
  Pick(List("1019"), 1);  // two levels: row 3 hidden
  // Picking two levels hides row 3 (index 2), so a wheel over its box changes nothing.
  SendWheel(page.get(), Box(2, false), 120);
  EXPECT_EQ(Box(2, false)->text(), "1600");
  EXPECT_EQ(g_config.cpi[2].x, 1600);

  // A slider without focus ignores the wheel, leaving level 1's X at 400 in both the slider and
  // g_config.
  SendWheel(Slider(0, false), Slider(0, false), -120);
  EXPECT_EQ(Slider(0, false)->value(), 400);
  EXPECT_EQ(g_config.cpi[0].x, 400);
}

TEST_F(BasicPageTest, SlidersMoveTheirLevelInLinkedModeAndOneAxisInSeparateMode) {
  for (const bool separate : {false, true}) {
    // Each pass restarts from the defaults, so the first pass's 5000 does not carry into the
    // second.
    LoadDefaultConfig(g_config);
    LoadLevel1(400, separate ? 500 : 400);
    // setValue raises the same change a drag does, and that change is what the page reacts to.
    Slider(2, true)->setValue(5000);  // as the user drags level 3's Y slider
    EXPECT_EQ(g_config.cpi[2].y, 5000);
    EXPECT_EQ(Box(2, true)->text(), "5000");
    // Linked mode copies the Y move onto X. Separate mode leaves level 3's X at its default 1600.
    const int x = separate ? 1600 : 5000;
    EXPECT_EQ(Slider(2, false)->value(), x);
    EXPECT_EQ(Box(2, false)->text(), QString::number(x));
    EXPECT_EQ(g_config.cpi[2].x, x);
    EXPECT_TRUE(apply);
  }
}

TEST_F(BasicPageTest, UntickingXySettingsLetsXWin) {
  LoadLevel1(800, 1200);
  // This is set after the load, so the page still shows 1600 for level 3, and the untick writes
  // that value rather than 100 or 200.
  g_config.cpi[2] = {1, 100, 200};
  ASSERT_TRUE(Check("1063")->isChecked());
  QTest::mouseClick(Check("1063"), Qt::LeftButton);
  ASSERT_FALSE(Check("1063")->isChecked());
  EXPECT_EQ(Slider(0, true)->value(), 800);
  EXPECT_EQ(Box(0, true)->text(), "800");
  EXPECT_EQ(g_config.cpi[0].y, 800);
  EXPECT_EQ(g_config.cpi[0].flag, 1);  // flags wait for the next store
  EXPECT_EQ(g_config.cpi[2].y, 1600);  // every level takes the page's X value
  EXPECT_TRUE(apply);

  // Ticking it again changes nothing else.
  g_config.cpi[0].y = 999;
  QTest::mouseClick(Check("1063"), Qt::LeftButton);
  // If ticking again rewrote Y, the 999 set just above would be replaced.
  EXPECT_EQ(g_config.cpi[0].y, 999);
}

TEST_F(BasicPageTest, LoadShowsTheLevelRowsForEveryCount) {
  struct Case {
    std::uint8_t count;
    std::uint8_t active;
    const char* listed;
    int visibleRows;
    int checked;
  };
  // Counts 0 and 5 are out of range and list as "4". Counts 1 to 4 show that many rows.
  const Case cases[] = {
      {0, 0, "4", 4, 1},                     // out of range: all rows, level 2 checked whatever the active level
      {1, 0, "1", 1, 0}, {1, 7, "1", 1, 0},  // count 1 checks level 1; an active level above 3 keeps it
      {2, 3, "2", 2, 3},                     // the hidden level 4 radio can be checked
      {3, 2, "3", 3, 2}, {4, 1, "4", 4, 1}, {5, 3, "4", 4, 1},
  };
  for (const Case& c : cases) {
    page->EnableControls(true);  // all radios unchecked
    g_config.cpiLevelCount = c.count;
    g_config.activeCpiLevel = c.active;
    page->LoadFromConfig();
    EXPECT_EQ(List("1019")->currentText(), c.listed) << int(c.count);
    for (int level = 0; level < 4; ++level) {
      const bool visible = level < c.visibleRows;
      for (const char* id : {kRow[level].radio, kRow[level].label, kRow[level].swatch, kRow[level].xSlider,
                             kRow[level].xBox, kRow[level].ySlider, kRow[level].yBox}) {
        // All seven controls of a row are shown or hidden with the row.
        EXPECT_EQ(page->findChild<QWidget*>(id)->isVisible(), visible) << int(c.count) << " " << id;
      }
    }
    EXPECT_EQ(CheckedRadio(), c.checked) << int(c.count) << "/" << int(c.active);
  }
}

TEST_F(BasicPageTest, FewerLevelsHideRowsButKeepTheActiveLevel) {
  // Level 4 (index 3) is active in both copies, so picking two levels hides a row whose radio
  // stays checked.
  g_config.activeCpiLevel = g_appliedConfig.activeCpiLevel = 3;
  page->LoadFromConfig();
  Pick(List("1019"), 1);
  EXPECT_FALSE(Slider(2, false)->isVisible());
  EXPECT_FALSE(Box(3, true)->isVisible());
  EXPECT_EQ(CheckedRadio(), 3);
  EXPECT_EQ(g_config.activeCpiLevel, 3);
  EXPECT_EQ(g_config.cpiLevelCount, 2);
  EXPECT_TRUE(apply);
  // Picking four levels restores the applied count, so the hook reports false.
  Pick(List("1019"), 3);
  EXPECT_FALSE(apply);
}

TEST_F(BasicPageTest, LoadMapsOutOfRangeBytes) {
  // X of 0 and Y of 65535 lie outside 1..40000 and load as 1 and 40000. Flag 0 loads unticked even
  // though the axes differ.
  g_config.cpi[0] = {0, 0, 65535};
  // A divisor missing from the polling list loads as "1000Hz".
  g_config.pollingDivisor = 3;
  // Byte 7 has no item and loads as "1.0mm".
  g_config.liftOffDistance = 7;
  page->LoadFromConfig();
  EXPECT_EQ(Box(0, false)->text(), "1");
  EXPECT_EQ(Box(0, true)->text(), "40000");
  EXPECT_EQ(Slider(0, false)->value(), 1);
  EXPECT_EQ(Slider(0, true)->value(), 40000);
  EXPECT_FALSE(Check("1063")->isChecked());  // level 1's flag alone decides
  EXPECT_EQ(g_config.cpi[0].x, 0);           // raw until stored
  EXPECT_EQ(List("1085")->currentText(), "1000Hz");
  EXPECT_EQ(g_config.pollingDivisor, 3);
  EXPECT_EQ(List("1024")->currentText(), "1.0mm");

  g_config.liftOffDistance = 0xD2;  // a marker
  g_config.cpi[1] = {1, 700, 900};  // another level's flag does not switch the mode
  page->LoadFromConfig();
  // 0xD2, the marker a pick of index 3 writes, still loads as index 1 and not as the item it
  // marks.
  EXPECT_EQ(List("1024")->currentIndex(), 1);
  EXPECT_FALSE(Check("1063")->isChecked());
}

TEST_F(BasicPageTest, LodPicksHoldMarkersUntilStored) {
  struct Case {
    std::uint8_t glass;
    int index;
    std::uint8_t marker;
    std::uint8_t code;
  };
  // A pick writes its index's marker byte to g_config. StoreToConfig then replaces it with the
  // code, which is the index in the normal list and the index + 1 in the glass list.
  const Case cases[] = {{0, 0, 0xC2, 0},
                        {0, 1, 0xC7, 1},
                        {0, 2, 0xCE, 2},
                        {0, 3, 0xD2, 3},
                        {0, 4, 0xD9, 4},
                        {1, 0, 0xC2, 1},
                        {1, 1, 0xC7, 2},
                        // No item selected: the marker of index 1, and the code of "1.0mm" in either list.
                        {0, -1, 0xC7, 1},
                        {1, -1, 0xC7, 1}};
  for (const Case& c : cases) {
    g_config.glassMode = c.glass;
    g_config.liftOffDistance = c.code;  // the item picked is the one already applied
    g_appliedConfig = g_config;
    page->LoadFromConfig();
    Pick(List("1024"), c.index);
    EXPECT_EQ(g_config.liftOffDistance, c.marker);
    // apply is true even when the picked item matches the applied one, because the marker differs
    // from the applied code.
    EXPECT_TRUE(apply) << int(c.glass) << "/" << c.index;
    page->StoreToConfig(g_config);
    EXPECT_EQ(g_config.liftOffDistance, c.code);
  }
}

TEST_F(BasicPageTest, GlassModeLoadsItsOwnListsAndStoresAgainstTheCurrentMode) {
  // glassMode 1 loads a two-item list in which code 2 is "2.0mm". It also shows the polling list
  // as "125Hz" and disabled, while divisor 8 stays in g_config.
  g_config.glassMode = 1;
  g_config.liftOffDistance = 2;
  g_config.pollingDivisor = 8;
  page->LoadFromConfig();
  QComboBox* lod = List("1024");
  ASSERT_EQ(lod->count(), 2);
  EXPECT_EQ(lod->itemText(0), "1.0mm");
  EXPECT_EQ(lod->currentText(), "2.0mm");
  EXPECT_EQ(List("1085")->currentText(), "125Hz");
  EXPECT_FALSE(List("1085")->isEnabled());
  EXPECT_EQ(g_config.pollingDivisor, 8);

  // "APPLY" may store glass mode off before this page stores: index 1 then reads as the normal "1.0mm".
  g_config.glassMode = 0;
  page->StoreToConfig(g_config);
  EXPECT_EQ(g_config.liftOffDistance, 1);
}

TEST_F(BasicPageTest, PollingPicksStoreDivisors) {
  // Divisors for items 0..6. Each halves the one before, down to 1 for "8000Hz".
  const std::uint8_t divisors[7] = {64, 32, 16, 8, 4, 2, 1};
  for (int index = 0; index < 7; ++index) {
    Pick(List("1085"), index);
    EXPECT_EQ(g_config.pollingDivisor, divisors[index]);
    EXPECT_EQ(apply, index != 6) << index;  // the defaults hold 8000 Hz
  }
  // Loading each divisor selects the item holding it.
  for (const std::uint8_t divisor : divisors) {
    g_config.pollingDivisor = divisor;
    page->LoadFromConfig();
    EXPECT_EQ(divisors[List("1085")->currentIndex()], divisor);
  }

  // The device-event path selects without the page's handling and sets both copies; an unknown divisor is ignored.
  const int calls = applyCalls;
  // 32 is the second item, "250Hz".
  page->SetPollingFromDevice(32);
  EXPECT_EQ(List("1085")->currentText(), "250Hz");
  EXPECT_EQ(g_config.pollingDivisor, 32);
  EXPECT_EQ(g_appliedConfig.pollingDivisor, 32);
  page->SetPollingFromDevice(3);
  EXPECT_EQ(List("1085")->currentText(), "250Hz");
  EXPECT_EQ(g_config.pollingDivisor, 32);
  EXPECT_EQ(applyCalls, calls);

  // A selection outside the seven items stores 2.
  Pick(List("1085"), -1);
  EXPECT_EQ(g_config.pollingDivisor, 2);
}

TEST_F(BasicPageTest, EnablingAgainLeavesThePollingListToTheNextLoad) {
  {
    const QSignalBlocker blocker(Box(0, false));
    // Set with signals blocked, so the page does not take "123" as an edit.
    Box(0, false)->setText("123");
  }
  // Disabling drops the unread "123". Radios, boxes and the polling list become disabled, while
  // labels and swatches stay enabled.
  page->EnableControls(false);
  EXPECT_EQ(Box(0, false)->text(), "400");  // the boxes show the page values again
  EXPECT_FALSE(List("1085")->isEnabled());
  for (int level = 0; level < 4; ++level) {
    EXPECT_FALSE(Radio(level)->isEnabled());
    EXPECT_FALSE(Box(level, true)->isEnabled());
    EXPECT_TRUE(Get<QLabel>(kRow[level].label)->isEnabled());
    EXPECT_TRUE(Get<CKivStatic>(kRow[level].swatch)->isEnabled());
  }
  // Enabling unchecks every radio and leaves the polling list disabled. Only LoadFromConfig
  // enables it again and rechecks the active level.
  page->EnableControls(true);
  EXPECT_FALSE(List("1085")->isEnabled());
  EXPECT_TRUE(List("1024")->isEnabled());
  EXPECT_TRUE(Slider(3, false)->isEnabled());
  EXPECT_EQ(CheckedRadio(), -1);
  page->LoadFromConfig();
  EXPECT_TRUE(List("1085")->isEnabled());
  EXPECT_EQ(CheckedRadio(), 1);
}

TEST_F(BasicPageTest, CheckBoxesLoadAndStoreTheirFields) {
  struct Case {
    std::uint8_t led;
    bool ledOffChecked;
  };
  // 1066 is ticked for every liftOffLed other than 1, so both 0 and 2 load ticked.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
    g_config.liftOffLed = c.led;
    page->LoadFromConfig();
    EXPECT_EQ(Check("1066")->isChecked(), c.ledOffChecked) << int(c.led);
  }
  // Back to the applied copy, where liftOffLed is 1 and 1066 is unticked. Ticking writes 0, and
  // unticking writes 1, which matches the applied state again.
  g_config = g_appliedConfig;
  page->LoadFromConfig();
  QTest::mouseClick(Check("1066"), Qt::LeftButton);
  EXPECT_EQ(g_config.liftOffLed, 0);
  EXPECT_TRUE(apply);
  QTest::mouseClick(Check("1066"), Qt::LeftButton);
  EXPECT_EQ(g_config.liftOffLed, 1);
  EXPECT_FALSE(apply);

  QTest::mouseClick(Check("1064"), Qt::LeftButton);
  EXPECT_EQ(g_config.angleSnapping, 1);
  EXPECT_TRUE(apply);
  // Storing into a zeroed config shows these fields come from the controls, not from what was
  // there before.
  MouseConfig stored{};
  page->StoreToConfig(stored);
  EXPECT_EQ(stored.angleSnapping, 1);
  EXPECT_EQ(stored.liftOffLed, 1);
}

TEST_F(BasicPageTest, StoreComputesFlagsCountAndActiveLevel) {
  LoadLevel1(800, 1200);
  // Index 2 picks three levels.
  Pick(List("1019"), 2);
  MouseConfig stored{};
  // 9 is no level, so reading 1 after the store shows the checked radio (level 2) was written.
  stored.activeCpiLevel = 9;
  page->StoreToConfig(stored);
  EXPECT_EQ(stored.cpi[0], (CpiLevel{1, 800, 1200}));
  // Level 4, untouched at 3200 on both axes, stores flag 0, while level 1 with 800/1200 stores
  // flag 1.
  EXPECT_EQ(stored.cpi[3], (CpiLevel{0, 3200, 3200}));
  EXPECT_EQ(stored.cpiLevelCount, 3);
  EXPECT_EQ(stored.activeCpiLevel, 1);

  page->EnableControls(true);  // no radio checked: the active level is left alone
  stored.activeCpiLevel = 9;
  page->StoreToConfig(stored);
  EXPECT_EQ(stored.activeCpiLevel, 9);
}

enum class Via { kRadio, kLabel, kSwatch };

struct SelectCase {
  Via via;
  int level;
  // Whether the click hands a switch to the host.
  bool writes;
};

class LevelSelectionTest : public BasicPageTest, public ::testing::WithParamInterface<SelectCase> {};

// Clicking a row's radio, label or swatch checks that level. A switch reaches the host when the
// level changes or when the radio itself is clicked.
TEST_P(LevelSelectionTest, ChoosesTheLevelAndWritesAtOnce) {
  const SelectCase& c = GetParam();
  page->LoadFromConfig();  // level 2 (index 1) active
  ASSERT_EQ(CheckedRadio(), 1);
  const char* id = c.via == Via::kRadio   ? kRow[c.level].radio
                   : c.via == Via::kLabel ? kRow[c.level].label
                                          : kRow[c.level].swatch;
  QTest::mouseClick(page->findChild<QWidget*>(id), Qt::LeftButton);
  EXPECT_EQ(CheckedRadio(), c.level);
  if (!c.writes) {
    EXPECT_EQ(host.switches, 0);
    return;
  }
  ASSERT_EQ(host.switched.size(), 1u);
  EXPECT_EQ(host.switched[0].activeCpiLevel, c.level);
  EXPECT_EQ(g_config.activeCpiLevel, c.level);
  // The switch goes to the host and not through the apply hook.
  EXPECT_EQ(applyCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(BasicPage, LevelSelectionTest,
                         ::testing::Values(SelectCase{Via::kRadio, 1, true},  // the active level writes again
                                           SelectCase{Via::kLabel, 1, false}, SelectCase{Via::kSwatch, 1, false},
                                           SelectCase{Via::kRadio, 0, true}, SelectCase{Via::kLabel, 2, true},
                                           SelectCase{Via::kSwatch, 3, true}));

// The switch hands the session what the page shows: the new level count, the chosen level and its CPI as edited, and
// the page's other picks; what of it reaches the mouse is the session's rule.
TEST_F(BasicPageTest, SwitchingHandsTheSessionWhatThePageShows) {
  g_config.pollingDivisor = g_appliedConfig.pollingDivisor = 8;
  page->LoadFromConfig();
  QTest::mouseClick(Check("1064"), Qt::LeftButton);  // angle snapping pending
  Pick(List("1019"), 2);                             // three levels
  // setText is not blocked here, so the page takes both edits as if they were typed.
  Box(1, false)->setText("900");                     // level 2 edited
  Box(0, true)->setText("450");                      // level 1 edited, shown on the page

  // A label click switches to level 1 (index 0).
  QTest::mouseClick(Get<QLabel>(kRow[0].label), Qt::LeftButton);

  ASSERT_EQ(host.switched.size(), 1u);
  const MouseConfig& handed = host.switched[0];
  EXPECT_EQ(handed.activeCpiLevel, 0);
  EXPECT_EQ(handed.cpiLevelCount, 3);
  // Level 1 is handed as edited: 400/450 with flag 1.
  EXPECT_EQ(handed.cpi[0], (CpiLevel{1, 400, 450}));
  EXPECT_EQ(handed.cpi[1].x, 900);
  EXPECT_EQ(handed.angleSnapping, 1);
  // The controls keep showing the new picks.
  EXPECT_TRUE(Check("1064")->isChecked());
  EXPECT_EQ(Box(1, false)->text(), "900");
}

TEST_F(BasicPageTest, SwitchWithoutTheMouseChangesOnlyTheWorkingCopy) {
  page->LoadFromConfig();
  page->EnableControls(false);
  // With switchAnswer false, the host's switch fails.
  host.switchAnswer = false;
  // Only level 4's X box is enabled again. The label click still checks level 4, whose radio stays
  // disabled.
  Box(3, false)->setEnabled(true);
  QTest::mouseClick(Get<QLabel>(kRow[3].label), Qt::LeftButton);
  EXPECT_TRUE(Radio(3)->isChecked());
  EXPECT_FALSE(Radio(3)->isEnabled());
  EXPECT_EQ(host.switches, 1);
  EXPECT_EQ(g_config.activeCpiLevel, 3);
  // The applied copy keeps the default index 1, because after the failed switch only g_config
  // changes.
  EXPECT_EQ(g_appliedConfig.activeCpiLevel, 1);
}

TEST_F(BasicPageTest, DeviceLevelChecksItsRadioInBothCopies) {
  struct Case {
    std::uint8_t level;
    int radio;
  };
  // Level 7 has no radio and checks level 2's (index 1), yet 7 is stored in both copies.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{7, 1}}) {
    page->SetActiveLevelFromDevice(c.level);
    EXPECT_EQ(CheckedRadio(), c.radio) << int(c.level);
    EXPECT_EQ(g_config.activeCpiLevel, c.level);
    EXPECT_EQ(g_appliedConfig.activeCpiLevel, c.level);
  }
  // Device-driven changes neither raise apply nor hand a switch to the host.
  EXPECT_EQ(applyCalls, 0);
  EXPECT_EQ(host.switches, 0);
}

}  // namespace
}  // namespace qm4::ui
