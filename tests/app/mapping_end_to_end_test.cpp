// From the Button Mapping page's menu and pop-ups to the slot bytes the mouse stores.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/app_fixture.h"
#include "support/modal_helpers.h"
#include "ui/dialogs/fixed_cpi_dialog.h"
#include "ui/dialogs/keyboard_key_dialog.h"
#include "ui/pages/button_mapping_page.h"

namespace qm4::testing {
namespace {

class MappingEndToEndTest : public AppTest {
 protected:
  QPushButton* RowButton(const char* id) const {
    auto* button = window->buttonMappingPage()->findChild<QPushButton*>(QString::fromLatin1(id));
    EXPECT_NE(button, nullptr) << id;
    return button;
  }

  // Clicks a row's button and picks the menu item at path with the keyboard, as a user could.
  void Choose(const char* buttonId, const QStringList& path) {
    QTimer::singleShot(0, [path] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (const QString& text : path) {
        QAction* action = nullptr;
        for (QAction* candidate : menu->actions()) {
          if (candidate->text() == text) action = candidate;
        }
        ASSERT_NE(action, nullptr) << text.toStdString();
        menu->setActiveAction(action);
        if (action->menu() == nullptr) {
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
        QTest::keyClick(menu, Qt::Key_Right);
        menu = action->menu();
      }
    });
    QTest::mouseClick(RowButton(buttonId), Qt::LeftButton);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  }

  static void Type(QWidget& dialog, const char* id, const char* text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }

  static void Click(QWidget& dialog, const char* id) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
};

TEST_F(MappingEndToEndTest, KeyboardKeyFixedCpiAndMediaReachTheMouse) {
  Open();
  Find<QTabWidget>("1060")->setCurrentIndex(3);
  ConfigBlock expected = mouse.StoredBlock();
  // The tool writes zeros outside the field bytes.
  for (std::size_t i = 1; i <= 4; ++i)
    expected[i] = 0;
  for (std::size_t i = kConfigFieldBytes; i < kConfigBlockSize; ++i)
    expected[i] = 0;

  // Row 2 (middle button, slot 2 at 69): A with Shift and Ctrl, as the KEYBOARD KEY dialog hands it back.
  OnModal<ui::CKeyboard>([](ui::CKeyboard& dialog) {
    ui::capturedKey = 65;
    ui::modifierBits = 0x03;
    ui::keyText = u"Shift+CTRL+A";
    dialog.done(QDialog::Accepted);
  });
  Choose("1040", {"KEYBOARD KEY"});
  EXPECT_EQ(RowButton("1040")->text(), "Shift+CTRL+A");
  const std::uint8_t keyFunction[] = {0x02, 0x03, 0x04, 0x00, 0x00, 0x00};
  std::copy(std::begin(keyFunction), std::end(keyFunction), expected.begin() + 69);

  // Row 1 (right button, slot 1 at 62): X 800 and Y 1600.
  OnModal<ui::CFixedCPI>([](ui::CFixedCPI& dialog) {
    Click(dialog, "1063");
    Type(dialog, "1078", "800");
    Type(dialog, "1079", "1600");
    Click(dialog, "1039");
  });
  Choose("1039", {"CPI", "FIXED CPI"});
  EXPECT_EQ(RowButton("1039")->text(), "X: 800, Y: 1600");
  const std::uint8_t cpiFunction[] = {0x0C, 0x00, 0x20, 0x03, 0x40, 0x06};
  std::copy(std::begin(cpiFunction), std::end(cpiFunction), expected.begin() + 62);

  // Row 6 (wheel down, slot 7 at 104): mute.
  Choose("1044", {"MEDIA", "MUTE"});
  EXPECT_EQ(RowButton("1044")->text(), "MUTE");
  const std::uint8_t mediaFunction[] = {0x20, 0xE2, 0x00, 0x00, 0x00, 0x00};
  std::copy(std::begin(mediaFunction), std::end(mediaFunction), expected.begin() + 104);

  auto* apply = Find<QPushButton>("1043");
  ASSERT_TRUE(apply->isEnabled());
  sleeper.clear();
  apply->click();
  Settle();

  // Only the function bytes of the three slots changed; filters and slot 5 went back as they were.
  EXPECT_EQ(mouse.StoredBlock(), expected);
  EXPECT_EQ(sleeper.sleeps(), std::vector<int>{300});
  EXPECT_FALSE(apply->isEnabled());
}

}  // namespace
}  // namespace qm4::testing
