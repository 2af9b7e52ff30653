// Tests of the Advanced Sensor page: the tuning combos, the angle slider and box, and the carried-through bits.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <array>
#include <memory>
#include <optional>

#include "config/mouse_config.h"
#include "support/layout_checks.h"
#include "support/page_fixture.h"
#include "ui/pages/advanced_sensor_page.h"

namespace qm4::ui {
namespace {

// Fixture for the CSupportDlg page. It finds the two tuning combos, the angle slider and the angle
// box by object name, chooses combo items with keys, and stores the page into a copy of g_config.
// Find, page_, apply_ and applyCalls_ come from testing::PageTest.
class AdvancedSensorPageTest : public testing::PageTest<CSupportDlg> {
 protected:
  // Loads g_config as the mouse holds it (both copies) and forgets the "APPLY" calls made so far.
  void LoadFromMouse() {
    // Copying g_config into g_appliedConfig first makes the loaded values the applied baseline, so
    // any later edit against it shows up as a pending apply.
    g_appliedConfig = g_config;
    page_->LoadFromConfig();
    applyCalls_ = 0;
    apply_.reset();
  }

  QComboBox* Downshift() const { return Find<QComboBox>("1082"); }
  QComboBox* Smoothing() const { return Find<QComboBox>("1084"); }
  QSlider* Slider() const { return Find<QSlider>("1038"); }
  QLineEdit* Edit() const { return Find<QLineEdit>("1025"); }

  // Chooses an item with the arrow keys, which is how a selection change reaches the page.
  static void Choose(QComboBox* combo, int index) {
    // Stepping one key at a time moves through every item in between, so going from 0 to 3 passes
    // 1 and 2. The tests only check the byte at the end.
    while (combo->currentIndex() < index)
      QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
      QTest::keyClick(combo, Qt::Key_Up);
  }

  MouseConfig Stored() const {
    // Storing into a copy leaves g_config as the page's handlers left it, so a test can compare
    // the two.
    MouseConfig stored = g_config;
    page_->StoreToConfig(stored);
    return stored;
  }
};

TEST_F(AdvancedSensorPageTest, FreshPageShowsItsInitialState) {
  // The item order fixes the indexes used with Choose below. For Downshift, index 1 is "Light
  // Timer Only" and index 3 is "Default". For Smoothing, index 1 is "Ripple Control Off" and index
  // 2 is "Ripple Control On".
  const QStringList downshift = {"Force Off", "Light Timer Only", "Medium Timer Only", "Default"};
  const QStringList smoothing = {"Force Off", "Ripple Control Off", "Ripple Control On"};
  ASSERT_EQ(Downshift()->count(), downshift.size());
  for (int i = 0; i < downshift.size(); ++i)
    EXPECT_EQ(Downshift()->itemText(i), downshift[i]);
  ASSERT_EQ(Smoothing()->count(), smoothing.size());
  for (int i = 0; i < smoothing.size(); ++i)
    EXPECT_EQ(Smoothing()->itemText(i), smoothing[i]);
  EXPECT_EQ(Downshift()->currentText(), "Default");
  EXPECT_EQ(Smoothing()->currentText(), "Force Off");

  EXPECT_EQ(Find<QCheckBox>("1028")->text(), "Motion Sync");
  EXPECT_EQ(Find<QCheckBox>("1032")->text(), "Force max Sensor fps");
  EXPECT_FALSE(Find<QCheckBox>("1028")->isChecked());
  // Only 1028 and 1032 of the four check boxes are shown. 1030 and 1031 exist but stay hidden.
  EXPECT_FALSE(Find<QCheckBox>("1032")->isHidden());
  EXPECT_TRUE(Find<QCheckBox>("1030")->isHidden());
  EXPECT_TRUE(Find<QCheckBox>("1031")->isHidden());
  // The slider starts at 0 in -127..127, but the box starts empty instead of showing that 0.
  EXPECT_EQ(Slider()->minimum(), -127);
  EXPECT_EQ(Slider()->maximum(), 127);
  EXPECT_EQ(Slider()->value(), 0);
  EXPECT_TRUE(Edit()->text().isEmpty());
}

TEST_F(AdvancedSensorPageTest, EveryTextFitsWithoutOverlap) {
  g_config.sensorTuning = 0x04;  // "Medium Timer Only", the longest item
  LoadFromMouse();
  testing::ExpectNothingClippedOrOverlapping(*page_);
}

// One sensorTuning byte loaded: the two items shown, and the byte the untouched page stores back.
struct TuningCase {
  // Byte put into g_config.sensorTuning before the load.
  std::uint8_t loaded;
  const char* downshift;
  const char* smoothing;
  // Byte an untouched page stores back. It differs from loaded in two cases, 0x0F to 0x0E and 0xF3
  // to 0xF2, which drop bit 0 while 0x05 and 0xA5 keep it.
  std::uint8_t stored;
};

class AdvancedSensorTuningTest : public AdvancedSensorPageTest, public ::testing::WithParamInterface<TuningCase> {};

// Each case loads one byte and checks the text of both combos and the byte stored back without
// edits.
TEST_P(AdvancedSensorTuningTest, ShowsCodesAndStoresThemBack) {
  const TuningCase c = GetParam();
  g_config.sensorTuning = c.loaded;
  LoadFromMouse();
  EXPECT_EQ(Downshift()->currentText(), c.downshift);
  EXPECT_EQ(Smoothing()->currentText(), c.smoothing);
  EXPECT_EQ(Stored().sensorTuning, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Codes, AdvancedSensorTuningTest,
                         ::testing::Values(TuningCase{0x00, "Default", "Ripple Control Off", 0x00},
                                           TuningCase{0x0E, "Light Timer Only", "Force Off", 0x0E},
                                           TuningCase{0x0F, "Light Timer Only", "Force Off", 0x0E},
                                           TuningCase{0x05, "Medium Timer Only", "Ripple Control On", 0x05},
                                           TuningCase{0x08, "Force Off", "Ripple Control Off", 0x08},
                                           TuningCase{0xA5, "Medium Timer Only", "Ripple Control On", 0xA5},
                                           TuningCase{0xF3, "Default", "Force Off", 0xF2}));

// The high nibble of 0xB0 must survive every combo change. Code 3 for Downshift gives 0xB0 + 0x0C
// = 0xBC, so that code sits two bits up. Code 1 for Smoothing then gives 0xBD in the lowest bits.
TEST_F(AdvancedSensorPageTest, ComboChangesKeepTheHighBits) {
  g_config.sensorTuning = 0xB0;
  LoadFromMouse();
  Choose(Downshift(), 1);  // "Light Timer Only", code 3
  EXPECT_EQ(g_config.sensorTuning, 0xBC);
  EXPECT_EQ(apply_, std::optional<bool>(true));
  Choose(Smoothing(), 2);  // "Ripple Control On", code 1
  EXPECT_EQ(g_config.sensorTuning, 0xBD);
  // Index 3 and index 1 bring the byte back to 0xB0, the applied value, so the hook is told false
  // again.
  Choose(Downshift(), 3);
  Choose(Smoothing(), 1);
  EXPECT_EQ(g_config.sensorTuning, 0xB0);
  EXPECT_EQ(apply_, std::optional<bool>(false));
}

// Text put into the angle box (typing and the page's own writes raise the same change).
struct AngleCase {
  // Text set into the box.
  const char* text;
  // Text the box shows once the page has rewritten it.
  const char* shown;
  // Angle expected in the slider, in g_config and in the stored copy. The value 10 means the text
  // was not taken.
  int angle;
};

class AdvancedSensorAngleTest : public AdvancedSensorPageTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AdvancedSensorAngleTest, BoxReadsClampsAndRewrites) {
  const AngleCase c = GetParam();
  // Starting from 10 lets the cases tell an untaken text ("" and "-" keep 10) from one read as 0
  // ("abc").
  g_config.angleTuning = 10;
  LoadFromMouse();
  Edit()->setText(QString::fromLatin1(c.text));
  EXPECT_EQ(Edit()->text(), QString::fromLatin1(c.shown));
  EXPECT_EQ(Slider()->value(), c.angle);
  EXPECT_EQ(g_config.angleTuning, c.angle);
  EXPECT_EQ(Stored().angleTuning, c.angle);
  // The hook is expected true only when the angle moved off the applied 10. value_or covers the
  // cases where it was never called.
  EXPECT_EQ(apply_.value_or(false), c.angle != 10);
}

// Values past ±127 clamp, even beyond the 32-bit range (99999999999, -4294967296). A leading "+"
// is dropped, and reading stops at the first non-digit, so "12ab" gives 12. Text without digits
// reads as 0, except an empty box or a lone "-", which stay as typed.
INSTANTIATE_TEST_SUITE_P(Texts, AdvancedSensorAngleTest,
                         ::testing::Values(AngleCase{"", "", 10}, AngleCase{"-", "-", 10}, AngleCase{"-5", "-5", -5},
                                           AngleCase{"+5", "5", 5}, AngleCase{"300", "127", 127},
                                           AngleCase{"-300", "-127", -127}, AngleCase{"abc", "0", 0},
                                           AngleCase{"12ab", "12", 12}, AngleCase{"99999999999", "127", 127},
                                           AngleCase{"-4294967296", "-127", -127}));

TEST_F(AdvancedSensorPageTest, TypingANegativeNumberKeyByKey) {
  LoadFromMouse();
  Edit()->selectAll();
  // After the first key the box holds a lone "-". It must stay as typed, or "-42" could not be
  // entered key by key.
  QTest::keyClicks(Edit(), "-42");
  EXPECT_EQ(Edit()->text(), "-42");
  EXPECT_EQ(g_config.angleTuning, -42);
}

TEST_F(AdvancedSensorPageTest, SliderWritesBoxAndBlockByte) {
  LoadFromMouse();
  // setValue raises the same change as a drag, so the box text and g_config follow at once.
  Slider()->setValue(-127);
  EXPECT_EQ(Edit()->text(), "-127");
  EXPECT_EQ(g_config.angleTuning, -127);
  ConfigBlock block{};
  EncodeConfig(Stored(), block);
  // -127 as a two's-complement byte is 0x81.
  EXPECT_EQ(block[112], 0x81);
  EXPECT_EQ(apply_, std::optional<bool>(true));
}

TEST_F(AdvancedSensorPageTest, StoredMinus128ShowsAsZero) {
  // A fresh page shows an empty box, so showing 0 changes it and puts 0 into g_config at once.
  g_config.angleTuning = -128;
  g_appliedConfig = g_config;
  page_->LoadFromConfig();
  EXPECT_EQ(Edit()->text(), "0");
  EXPECT_EQ(Slider()->value(), 0);
  EXPECT_EQ(g_config.angleTuning, 0);
  EXPECT_EQ(apply_, std::optional<bool>(true));

  // A box that already shows 0 is not changed: g_config keeps -128 until the page is stored.
  g_config.angleTuning = -128;
  g_appliedConfig = g_config;
  // Only the calls made by this second load are counted.
  applyCalls_ = 0;
  page_->LoadFromConfig();
  EXPECT_EQ(Edit()->text(), "0");
  EXPECT_EQ(g_config.angleTuning, -128);
  EXPECT_EQ(applyCalls_, 0);
  EXPECT_EQ(Stored().angleTuning, 0);

  // Pressing and releasing the handle without moving it puts the shown 0 into g_config.
  Slider()->setSliderDown(true);
  Slider()->setSliderDown(false);
  EXPECT_EQ(g_config.angleTuning, 0);
  EXPECT_EQ(apply_, std::optional<bool>(true));
}

TEST_F(AdvancedSensorPageTest, StoreCarriesJitterBitAndClearsGlassMode) {
  struct Case {
    std::uint8_t filterFlags;
    std::uint8_t glassMode;
  } cases[] = {{0x13, 1}, {0x03, 0}, {0xEF, 1}, {0x10, 0}};
  for (const Case& c : cases) {
    g_config.filterFlags = c.filterFlags;
    g_config.glassMode = c.glassMode;
    LoadFromMouse();
    g_config.filterFlags = 0;  // the page restores bit 4 only
    const MouseConfig stored = Stored();
    // 0x13 & 0x10 = 0x10 and 0xEF & 0x10 = 0, so only bit 4 of the loaded byte comes back.
    EXPECT_EQ(stored.filterFlags, c.filterFlags & 0x10) << int(c.filterFlags);
    EXPECT_EQ(stored.glassMode, 0);
  }
}

TEST_F(AdvancedSensorPageTest, CheckboxesWriteTheirFields) {
  g_config.motionSync = 1;
  LoadFromMouse();
  auto* motionSync = Find<QCheckBox>("1028");
  auto* forceMax = Find<QCheckBox>("1032");
  EXPECT_TRUE(motionSync->isChecked());
  EXPECT_FALSE(forceMax->isChecked());

  // The click unticks a box that loaded ticked, and the page writes 0 to motionSync right away
  // instead of waiting for a store.
  motionSync->click();
  EXPECT_EQ(g_config.motionSync, 0);
  EXPECT_EQ(apply_, std::optional<bool>(true));
  forceMax->click();
  EXPECT_EQ(g_config.forceMaxFps, 1);
  const MouseConfig stored = Stored();
  EXPECT_EQ(stored.motionSync, 0);
  EXPECT_EQ(stored.forceMaxFps, 1);
}

TEST_F(AdvancedSensorPageTest, EnableControlsKeepsHiddenBoxesHidden) {
  page_->EnableControls(false);
  // EnableControls switches these six controls together.
  for (const char* name : {"1028", "1032", "1038", "1025", "1082", "1084"}) {
    EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
  }
  page_->EnableControls(true);
  for (const char* name : {"1028", "1032", "1038", "1025", "1082", "1084"}) {
    EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;
  }
  // Enabling does not show 1030 and 1031.
  EXPECT_TRUE(Find<QWidget>("1030")->isHidden());
  EXPECT_TRUE(Find<QWidget>("1031")->isHidden());
}

TEST_F(AdvancedSensorPageTest, EscapeAndEnterDoNotCloseTheWindow) {
  QDialog dialog;
  // Escape reaching a QDialog rejects and hides it, so a dialog still visible after each key shows
  // the page consumed the key.
  page_->setParent(&dialog);
  page_->show();
  dialog.show();
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(Edit(), key);
    QTest::keyClick(Downshift(), key);
    EXPECT_TRUE(dialog.isVisible()) << key;
  }
  // Detaching before the stack dialog is destroyed keeps the dialog from deleting the page along
  // with its children.
  page_->setParent(nullptr);
}

}  // namespace
}  // namespace qm4::ui
