// Tests of the Buttons page: loading and storing filter bytes, typing, sliders, switch modes and the acknowledgement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "config/mouse_config.h"
#include "support/layout_checks.h"
#include "support/page_fixture.h"
#include "ui/pages/buttons_page.h"

namespace qm4::ui {
namespace {

// Object names of the five rows, in slot order; the combo is empty for rows without a switch mode.
struct RowNames {
  const char* slider;
  const char* edit;
  const char* combo;
};
// Rows are in slot order 0 to 4, and only rows 0 and 1 have a switch-mode combo.
constexpr RowNames kRows[CDlgDeb::kRowCount] = {
    {"1066", "1068", "1062"}, {"1067", "1069", "1063"}, {"1033", "1070", ""},
    {"1035", "1071", ""},     {"1037", "1024", ""},
};

class ButtonsPageTest : public testing::PageTest<CDlgDeb> {
 protected:
  // Loads g_config as the mouse holds it (both copies), counting "APPLY" evaluations from here on.
  void LoadFromMouse(bool acknowledged) {
    // The acknowledgement is stored as the byte 1 or 0.
    g_config.multiclickAck = acknowledged ? 1 : 0;
    // Both copies are equal, so any later difference comes from the page.
    g_appliedConfig = g_config;
    applyCalls_ = 0;
    // Cleared so checks see only hook calls made after this load.
    apply_.reset();
    page_->LoadFromConfig();
  }

  QSlider* Slider(int row) const { return Find<QSlider>(kRows[row].slider); }
  QLineEdit* Edit(int row) const { return Find<QLineEdit>(kRows[row].edit); }
  // Rows 2 to 4 have an empty combo name and are never looked up here.
  QComboBox* Combo(int row) const { return Find<QComboBox>(kRows[row].combo); }

  // Types into a box as the user would: select everything, then key in the text (or clear it).
  static void Type(QLineEdit* edit, const QString& text) {
    // Selecting everything first makes the typed text replace the old value instead of being
    // inserted into it.
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      QTest::keyClicks(edit, text);
    }
  }
  // Chooses an item with the arrow keys, which is how a selection change reaches the page.
  static void Choose(QComboBox* combo, int index) {
    // Steps one item at a time with arrow keys until the index is reached, in either direction.
    while (combo->currentIndex() < index)
      QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
      QTest::keyClick(combo, Qt::Key_Up);
  }
};

TEST_F(ButtonsPageTest, FreshPageShowsItsInitialState) {
  for (int row = 0; row < CDlgDeb::kRowCount; ++row) {
    EXPECT_EQ(Slider(row)->minimum(), 0);
    EXPECT_EQ(Slider(row)->maximum(), 25);
    // A fresh page shows 8 in every slider, with all rows disabled until the acknowledgement is
    // given.
    EXPECT_EQ(Slider(row)->value(), 8);
    EXPECT_TRUE(Edit(row)->text().isEmpty());
    EXPECT_FALSE(Slider(row)->isEnabled());
    EXPECT_FALSE(Edit(row)->isEnabled());
  }
  for (int row : {0, 1}) {
    QComboBox* combo = Combo(row);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "OFF");
    EXPECT_EQ(combo->itemText(1), "Velo Speed Mode");
    EXPECT_EQ(combo->itemText(2), "Velo Safe Mode");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(combo->isEnabled());
  }
  EXPECT_EQ(page_->slamclickCheck()->text(), "Slamclick Filter");
  EXPECT_EQ(page_->slamclickCheck()->objectName(), "1029");
  EXPECT_TRUE(page_->slamclickCheck()->isChecked());
  QCheckBox* ack = page_->ackCheck();
  EXPECT_EQ(ack->objectName(), "1064");
  EXPECT_EQ(ack->text(),
            "I understand that the Multiclick Filter is not a traditional debounce slider, lower values don't affect "
            "click latency.");
  EXPECT_FALSE(ack->isChecked());
  EXPECT_FALSE(ack->isHidden());
}

TEST_F(ButtonsPageTest, EveryTextFitsWithoutOverlap) {
  // Row 0 holds 0xF0, which loads as the "Velo Safe Mode" combo item. With the acknowledgement
  // unticked and its box shown, the layout is checked in that state.
  g_config.button[0].filter = 0xF0;
  LoadFromMouse(false);
  testing::ExpectNothingClippedOrOverlapping(*page_);
}

// One filter byte loaded into one row: what the row shows, and what storing the untouched page writes back.
struct LoadCase {
  int row;
  std::uint8_t filter;
  // Shown is the slider position, and stored is the byte that StoreToConfig writes back.
  int combo;  // -1: the row has no combo
  int shown;
  std::uint8_t stored;
};

class ButtonsPageLoadTest : public ButtonsPageTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ButtonsPageLoadTest, ShowsClampedAndStoresBack) {
  const LoadCase c = GetParam();
  g_config.button[c.row].filter = c.filter;
  LoadFromMouse(true);

  // Only rows 0 and 1 have a combo to check.
  if (c.combo >= 0) {
    EXPECT_EQ(Combo(c.row)->currentIndex(), c.combo);
  }
  EXPECT_EQ(Slider(c.row)->value(), c.shown);
  EXPECT_EQ(Edit(c.row)->text(), QString::number(c.shown));
  // A row is enabled when it has no combo or its combo is OFF. A switch mode locks the slider and
  // edit.
  const bool rowFree = c.combo <= 0;
  EXPECT_EQ(Slider(c.row)->isEnabled(), rowFree);
  EXPECT_EQ(Edit(c.row)->isEnabled(), rowFree);
  // Loading neither rewrites g_config nor evaluates "APPLY".
  EXPECT_EQ(g_config.button[c.row].filter, c.filter);
  EXPECT_EQ(applyCalls_, 0);

  MouseConfig stored = g_config;
  page_->StoreToConfig(stored);
  EXPECT_EQ(stored.button[c.row].filter, c.stored);
  // Rows other than the loaded one keep the default filter 8.
  for (int other = 0; other < CDlgDeb::kRowCount; ++other) {
    if (other != c.row) {
      EXPECT_EQ(stored.button[other].filter, 8) << other;
    }
  }
}

// For example, row 0 with 200 shows and stores 25, clamped to the slider's top. Row 0 with 0xF1
// selects combo item 1, shows 8 and stores 0xF1 unchanged. Row 3, which has no combo, treats 0xF0
// as out of range and stores 25.
INSTANTIATE_TEST_SUITE_P(FilterBytes, ButtonsPageLoadTest,
                         ::testing::Values(LoadCase{0, 0, 0, 0, 0}, LoadCase{0, 25, 0, 25, 25},
                                           LoadCase{0, 200, 0, 25, 25}, LoadCase{0, 0xF1, 1, 8, 0xF1},
                                           LoadCase{0, 0xF0, 2, 8, 0xF0}, LoadCase{1, 8, 0, 8, 8},
                                           LoadCase{1, 0xF1, 1, 8, 0xF1}, LoadCase{1, 0xF0, 2, 8, 0xF0},
                                           LoadCase{2, 0, -1, 0, 0}, LoadCase{2, 200, -1, 25, 25},
                                           LoadCase{3, 0xF0, -1, 25, 25}, LoadCase{4, 0xF1, -1, 25, 25},
                                           LoadCase{4, 25, -1, 25, 25}));

TEST_F(ButtonsPageTest, LoadShowsFlagsAndLeavesOtherSlotsAlone) {
  // Bit 0 of the flags is the Slamclick Filter (see SlamclickChangesOnlyItsBit), so 0x10 loads it
  // unticked and stores 0x10 back.
  g_config.filterFlags = 0x10;
  // Slot 5 has no row, so its out-of-range 200 is stored as it was.
  g_config.button[5].filter = 200;
  LoadFromMouse(false);
  EXPECT_FALSE(page_->slamclickCheck()->isChecked());
  EXPECT_FALSE(page_->ackCheck()->isChecked());
  EXPECT_FALSE(page_->ackCheck()->isHidden());
  // Without the acknowledgement the rows stay locked.
  EXPECT_FALSE(Slider(2)->isEnabled());

  MouseConfig stored = g_config;
  page_->StoreToConfig(stored);
  EXPECT_EQ(stored.filterFlags, 0x10);
  EXPECT_EQ(stored.multiclickAck, 0);
  EXPECT_EQ(stored.button[5].filter, 200);
}

// Typing into a box: the shown text, the slider and the stored byte afterwards.
struct TypeCase {
  const char* typed;
  const char* shown;
  int value;
};

class ButtonsPageTypeTest : public ButtonsPageTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ButtonsPageTypeTest, TypedValueIsClampedAndRewritten) {
  const TypeCase c = GetParam();
  LoadFromMouse(true);
  for (int row = 0; row < CDlgDeb::kRowCount; ++row) {
    Type(Edit(row), QString::fromLatin1(c.typed));
    EXPECT_EQ(Edit(row)->text(), QString::fromLatin1(c.shown)) << row;
    EXPECT_EQ(Slider(row)->value(), c.value) << row;
    EXPECT_EQ(g_config.button[row].filter, c.value) << row;
  }
  // Every row ends at the typed value, so "APPLY" is on unless that value is 8, which the mouse
  // already holds.
  EXPECT_EQ(apply_.value_or(false), c.value != 8);
}

// "30" clamps to 25 and "007" is rewritten as "7". The "x" in "1x2" does not enter, leaving 12.
// "4294967296", one past the 32-bit range, still ends at 25.
INSTANTIATE_TEST_SUITE_P(Texts, ButtonsPageTypeTest,
                         ::testing::Values(TypeCase{"30", "25", 25}, TypeCase{"007", "7", 7}, TypeCase{"0", "0", 0},
                                           TypeCase{"1x2", "12", 12}, TypeCase{"8", "8", 8},
                                           TypeCase{"4294967296", "25", 25}));

TEST_F(ButtonsPageTest, ClearingABoxKeepsTheValue) {
  g_config.button[2].filter = 20;
  LoadFromMouse(true);
  // An empty box writes nothing: the slider and the byte keep 20, and "APPLY" is not evaluated.
  Type(Edit(2), QString());
  EXPECT_EQ(Edit(2)->text(), "");
  EXPECT_EQ(Slider(2)->value(), 20);
  EXPECT_EQ(g_config.button[2].filter, 20);
  EXPECT_EQ(applyCalls_, 0);
}

TEST_F(ButtonsPageTest, SliderWritesItsOwnSlotAndBox) {
  LoadFromMouse(true);
  for (int row = 0; row < CDlgDeb::kRowCount; ++row) {
    // Each slider writes only its own slot and box, and slot 5 stays at its default 8.
    Slider(row)->setValue(10 + row);
    EXPECT_EQ(Edit(row)->text(), QString::number(10 + row));
    EXPECT_EQ(g_config.button[row].filter, 10 + row);
    EXPECT_EQ(apply_, std::optional<bool>(true));
  }
  EXPECT_EQ(g_config.button[5].filter, 8);
  // Moving every slider back to what the mouse holds disables "APPLY" again.
  for (int row = 0; row < CDlgDeb::kRowCount; ++row)
    Slider(row)->setValue(8);
  EXPECT_EQ(apply_, std::optional<bool>(false));
}

// The load clamps a stored 200 to a slider value of 25 but leaves the byte at 200. Neither touch
// moves the slider, yet the page writes the shown 25, which differs from the applied 200, so
// "APPLY" turns on.
TEST_F(ButtonsPageTest, TouchingASliderThatCannotMoveWritesTheShownValue) {
  // A key at the end of the range and a press and release of the handle both leave the position where it was.
  const std::function<void(QSlider*)> touches[] = {
      [](QSlider* slider) { QTest::keyClick(slider, Qt::Key_End); },
      [](QSlider* slider) {
        slider->setSliderDown(true);
        slider->setSliderDown(false);
      },
  };
  for (const auto& touch : touches) {
    g_config.button[2].filter = 200;
    LoadFromMouse(true);
    ASSERT_EQ(Slider(2)->value(), 25);
    touch(Slider(2));
    EXPECT_EQ(g_config.button[2].filter, 25);
    EXPECT_EQ(Edit(2)->text(), "25");
    EXPECT_EQ(apply_, std::optional<bool>(true));
  }
}

TEST_F(ButtonsPageTest, SwitchModeLocksTheRowAndOffWritesTheSlider) {
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    LoadFromMouse(true);
    // The slider is moved away from 8 first, to show that a switch mode and OFF reset it rather
    // than restore 20.
    Slider(row)->setValue(20);

    Choose(Combo(row), kSpdtVeloSafe);
    // Velo Safe Mode stores 0xF0 and resets the slider to 8. The row's slider and edit are locked
    // while its combo stays usable.
    EXPECT_EQ(g_config.button[row].filter, 0xF0);
    EXPECT_EQ(Slider(row)->value(), 8);
    EXPECT_EQ(Edit(row)->text(), "8");
    EXPECT_FALSE(Slider(row)->isEnabled());
    EXPECT_FALSE(Edit(row)->isEnabled());
    EXPECT_TRUE(Combo(row)->isEnabled());

    Choose(Combo(row), kSpdtVeloSpeed);
    EXPECT_EQ(g_config.button[row].filter, 0xF1);

    Choose(Combo(row), kSpdtOff);
    // OFF writes the slider's 8, which matches the applied byte, so "APPLY" turns off.
    EXPECT_EQ(g_config.button[row].filter, 8);
    EXPECT_EQ(Slider(row)->value(), 8);
    EXPECT_TRUE(Slider(row)->isEnabled());
    EXPECT_TRUE(Edit(row)->isEnabled());
    EXPECT_EQ(apply_, std::optional<bool>(false));
  }
}

TEST_F(ButtonsPageTest, AcknowledgementUnlocksAndLocksTheRows) {
  // Row 1 holds a switch mode, so it stays locked even after the acknowledgement.
  g_config.button[1].filter = 0xF1;
  LoadFromMouse(false);
  QCheckBox* ack = page_->ackCheck();

  // Both clicks land inside the box's area, one near its right edge and one near its left, and
  // each toggles it.
  QTest::mouseClick(ack, Qt::LeftButton, {}, QPoint(ack->width() - 5, ack->height() / 2));
  EXPECT_TRUE(ack->isChecked());
  EXPECT_EQ(g_config.multiclickAck, 1);
  EXPECT_EQ(apply_, std::optional<bool>(true));
  for (int row = 0; row < CDlgDeb::kRowCount; ++row) {
    EXPECT_EQ(Slider(row)->isEnabled(), row != 1) << row;
    EXPECT_EQ(Edit(row)->isEnabled(), row != 1) << row;
  }
  EXPECT_TRUE(Combo(1)->isEnabled());

  QTest::mouseClick(ack, Qt::LeftButton, {}, QPoint(5, ack->height() / 2));
  EXPECT_FALSE(ack->isChecked());
  EXPECT_EQ(g_config.multiclickAck, 0);
  EXPECT_EQ(apply_, std::optional<bool>(false));
  // Withdrawing the acknowledgement locks every row and the combos again.
  for (int row = 0; row < CDlgDeb::kRowCount; ++row)
    EXPECT_FALSE(Slider(row)->isEnabled()) << row;
  EXPECT_FALSE(Combo(0)->isEnabled());
}

TEST_F(ButtonsPageTest, StoredAcknowledgementHidesTheBoxAndStaysTicked) {
  LoadFromMouse(true);
  // A stored acknowledgement hides the box but keeps it ticked, so StoreToConfig still writes 1.
  EXPECT_TRUE(page_->ackCheck()->isHidden());
  EXPECT_TRUE(page_->ackCheck()->isChecked());
  EXPECT_TRUE(Slider(4)->isEnabled());
  MouseConfig stored = g_config;
  page_->StoreToConfig(stored);
  EXPECT_EQ(stored.multiclickAck, 1);

  // A later load without the acknowledgement shows the box again.
  LoadFromMouse(false);
  EXPECT_FALSE(page_->ackCheck()->isHidden());
}

TEST_F(ButtonsPageTest, SlamclickChangesOnlyItsBit) {
  g_config.filterFlags = 0x91;
  LoadFromMouse(false);
  // Toggling flips only bit 0: 0x91 becomes 0x90, and a second click restores 0x91, which matches
  // the applied flags.
  page_->slamclickCheck()->click();
  EXPECT_EQ(g_config.filterFlags, 0x90);
  EXPECT_EQ(apply_, std::optional<bool>(true));
  page_->slamclickCheck()->click();
  EXPECT_EQ(g_config.filterFlags, 0x91);
  EXPECT_EQ(apply_, std::optional<bool>(false));
}

TEST_F(ButtonsPageTest, EscapeAndEnterDoNotCloseTheWindow) {
  QDialog dialog;
  // The page sits inside a real QDialog so that keys a dialog would act on, such as Escape, are
  // checked against it.
  page_->setParent(&dialog);
  page_->show();
  LoadFromMouse(true);
  dialog.show();
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(Edit(0), key);
    QTest::keyClick(Combo(0), key);
    EXPECT_TRUE(dialog.isVisible()) << key;
  }
  // A QDialog deletes its children when it is destroyed, so the page is detached before the local
  // dialog goes out of scope while the fixture still holds it.
  page_->setParent(nullptr);
}

}  // namespace
}  // namespace qm4::ui
