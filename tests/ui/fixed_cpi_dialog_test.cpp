// The FIXED CPI dialog: its results, when a box is committed and clamped, linked and separate modes.
#include "ui/dialogs/fixed_cpi_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>

namespace qm4::ui {
namespace {

class FixedCpiDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The -7 is a value no commit produces, since committed values lie between 1 and 40000, so
    // each test can tell whether the dialog wrote fixedCpiX and fixedCpiY at all.
    fixedCpiX = -7;
    fixedCpiY = -7;
  }

  template <typename T>
  static T* Find(QWidget& dialog, const char* id) {
    // Looks a control up by its object name. A missing one records a test failure and is still
    // returned as null.
    T* widget = dialog.findChild<T*>(QLatin1String(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }

  // Runs a fresh dialog modally; steps act on it from inside its event loop. Returns the dialog's result.
  static int RunModal(const std::function<void(CFixedCPI&)>& steps) {
    bool ran = false;
    // The zero-delay timer fires only once exec below has started the dialog's event loop, so the
    // dialog is then the active modal widget. The lambda captures ran by reference, which stays
    // valid because RunModal does not return before exec does.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CFixedCPI*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
      steps(*dialog);
      // Setting ran proves the steps were reached. If they left the dialog open, the close
      // scheduled next calls QDialog's own done with -1, bypassing any override in CFixedCPI. That
      // result matches neither Accepted nor Rejected, so the caller's result check fails instead
      // of hanging.
      ran = true;
      // Whatever the steps did, never leave the dialog waiting.
      if (dialog->isVisible()) QTimer::singleShot(0, dialog, [dialog] { dialog->QDialog::done(-1); });
    });
    CFixedCPI dialog;
    // Blocks until the steps, or the fallback close above, end the dialog.
    const int result = dialog.exec();
    EXPECT_TRUE(ran);
    return result;
  }

  static void Type(QLineEdit* edit, const QString& text) {
    // The box replaces its whole content through real key events: selectAll makes the first typed
    // key overwrite the old text. An empty text becomes a Delete on that selection, leaving the
    // box empty.
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      QTest::keyClicks(edit, text);
    }
  }

  // A dialog shown without a modal loop, active, for the tests that look at it while it stays open.
  void ShowActive(CFixedCPI& dialog) {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
};

TEST_F(FixedCpiDialogTest, OkHandsBackTheCommittedValues) {
  struct Case {
    const char* name;
    bool separate;
    QString xText;  // null: leave the box alone
    QString yText;
    int x;
    int y;
  };
  // Zero and an emptied box both commit as 1. Anything above 40000 commits as 40000, including
  // 4294967296 and fifteen digits, which do not fit 32 bits. Untouched boxes keep 400. In linked
  // mode the box typed into sets both axes. Ticking 1063 keeps them apart, so the separate Y case
  // leaves X at 400.
  const Case cases[] = {
      {"untouched", false, {}, {}, 400, 400},
      {"linked X", false, "800", {}, 800, 800},
      {"linked Y", false, {}, "1234", 1234, 1234},
      {"separate", true, "800", "1600", 800, 1600},
      {"zero", false, "0", {}, 1, 1},
      {"emptied", false, "", {}, 1, 1},
      {"above range", false, "40001", {}, 40000, 40000},
      {"far above range", true, {}, "123456789012345", 400, 40000},
      {"2^32", false, "4294967296", {}, 40000, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = RunModal([&](CFixedCPI& dialog) {
      if (c.separate) QTest::mouseClick(Find<QCheckBox>(dialog, "1063"), Qt::LeftButton);
      if (!c.xText.isNull()) Type(Find<QLineEdit>(dialog, "1078"), c.xText);
      if (!c.yText.isNull()) Type(Find<QLineEdit>(dialog, "1079"), c.yText);
      // The click takes the focus from the box first, so what was typed is committed before "OK" reads it.
      QTest::mouseClick(Find<QPushButton>(dialog, "1039"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(fixedCpiX, c.x);
    EXPECT_EQ(fixedCpiY, c.y);
  }
}

TEST_F(FixedCpiDialogTest, EachCommitOccasionClampsAndMirrors) {
  enum class Occasion { kFocusOut, kFocusIn, kEnter, kBackgroundClick };
  struct Case {
    const char* name;
    Occasion occasion;
    QString text;
    QString shown;
  };
  // A commit shows the clamped value in X's box and slider, and in linked mode in Y's too. It
  // writes nothing to fixedCpiX before OK, so that stays at -7. Per these cases, a negative
  // reading clamps to the top, 40000. Text without leading digits gives 1, and leading digits
  // before other text are kept.
  const Case cases[] = {
      {"focus out, zero", Occasion::kFocusOut, "0", "1"},
      {"focus out, 40000 twice", Occasion::kFocusOut, "40000", "40000"},
      {"Enter, above range", Occasion::kEnter, "50000", "40000"},
      {"background click, emptied", Occasion::kBackgroundClick, "", "1"},
      // Text that arrives without typing (as a paste could) is read as a number and clamped too.
      {"focus in, pasted negative", Occasion::kFocusIn, " -5", "40000"},
      {"focus in, pasted words", Occasion::kFocusIn, "abc", "1"},
      {"focus in, pasted digits then words", Occasion::kFocusIn, "777 CPI", "777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFixedCPI dialog;
    ShowActive(dialog);
    auto* xEdit = Find<QLineEdit>(dialog, "1078");
    auto* yEdit = Find<QLineEdit>(dialog, "1079");
    auto* xSlider = Find<QSlider>(dialog, "1077");
    auto* ySlider = Find<QSlider>(dialog, "1080");
    switch (c.occasion) {
      case Occasion::kFocusIn:
        // The text is put in with setText while the check box holds the focus, so nothing is
        // typed. Moving the focus into the box is what commits it.
        Find<QCheckBox>(dialog, "1063")->setFocus();
        xEdit->setText(c.text);
        xEdit->setFocus();
        break;
      case Occasion::kFocusOut:
        Type(xEdit, c.text);
        xSlider->setFocus();
        if (c.text == "40000") {
          // Entering and leaving the box again with 40000 already shown commits the same value a
          // second time, which must leave it unchanged.
          xEdit->setFocus();
          xSlider->setFocus();
        }
        break;
      case Occasion::kEnter:
        Type(xEdit, c.text);
        // Enter commits but neither closes the dialog nor takes the focus from the box.
        QTest::keyClick(xEdit, Qt::Key_Return);
        EXPECT_TRUE(xEdit->hasFocus());
        break;
      case Occasion::kBackgroundClick:
        Type(xEdit, c.text);
        // A click on the dialog itself near its bottom-left corner commits while the box keeps the
        // focus.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(5, dialog.height() - 5));
        EXPECT_TRUE(xEdit->hasFocus());
        break;
    }
    // The expected slider position is the shown text read as a number, e.g. "1" gives 1.
    const int value = c.shown.toInt();
    EXPECT_EQ(xEdit->text(), c.shown);
    EXPECT_EQ(xSlider->value(), value);
    // Linked mode: Y follows.
    EXPECT_EQ(yEdit->text(), c.shown);
    EXPECT_EQ(ySlider->value(), value);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fixedCpiX, -7);
  }
}

TEST_F(FixedCpiDialogTest, SlidersMoveOneOrBothAxes) {
  CFixedCPI dialog;
  ShowActive(dialog);
  auto* xSlider = Find<QSlider>(dialog, "1077");
  auto* ySlider = Find<QSlider>(dialog, "1080");
  auto* xEdit = Find<QLineEdit>(dialog, "1078");
  auto* yEdit = Find<QLineEdit>(dialog, "1079");

  xSlider->setFocus();
  // One step right from the default 400 gives 401, and in linked mode Y's slider and both boxes
  // follow.
  QTest::keyClick(xSlider, Qt::Key_Right);
  EXPECT_EQ(ySlider->value(), 401);
  EXPECT_EQ(xEdit->text(), "401");
  EXPECT_EQ(yEdit->text(), "401");

  // Ticking 1063 separates the axes: End takes Y's slider to its maximum 40000 while X keeps 401.
  QTest::mouseClick(Find<QCheckBox>(dialog, "1063"), Qt::LeftButton);
  ySlider->setFocus();
  QTest::keyClick(ySlider, Qt::Key_End);
  EXPECT_EQ(ySlider->value(), 40000);
  EXPECT_EQ(yEdit->text(), "40000");
  EXPECT_EQ(xSlider->value(), 401);
  EXPECT_EQ(xEdit->text(), "401");
}

TEST_F(FixedCpiDialogTest, UntickingXySettingsGivesYTheXValue) {
  // After separate values 800 and 1600, unticking relinks the axes by copying X into Y's box and
  // slider, so OK hands back 800 for both.
  const int result = RunModal([&](CFixedCPI& dialog) {
    auto* box = Find<QCheckBox>(dialog, "1063");
    QTest::mouseClick(box, Qt::LeftButton);
    Type(Find<QLineEdit>(dialog, "1078"), "800");
    Type(Find<QLineEdit>(dialog, "1079"), "1600");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dialog, "1079")->text(), "800");
    EXPECT_EQ(Find<QSlider>(dialog, "1080")->value(), 800);
    QTest::mouseClick(Find<QPushButton>(dialog, "1039"), Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(fixedCpiX, 800);
  EXPECT_EQ(fixedCpiY, 800);
}

TEST_F(FixedCpiDialogTest, EscapeIsSwallowedAndTheCloseBoxCancels) {
  // Escape, sent to the dialog and to the focused box, neither closes nor rejects it. Only close,
  // as the close box does, returns Rejected, and the 900 typed is never handed back.
  const int result = RunModal([&](CFixedCPI& dialog) {
    Type(Find<QLineEdit>(dialog, "1078"), "900");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(Find<QLineEdit>(dialog, "1078"), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(fixedCpiX, -7);
  EXPECT_EQ(fixedCpiY, -7);
}

}  // namespace
}  // namespace qm4::ui
