// From the user's edits on every tab to the bytes the mouse stores, and back onto the pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <map>
#include <string>

#include "app/app_fixture.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::testing {
namespace {

// What one page shows: every named control's text, choice, value, tick, and whether it is shown and enabled.
std::map<std::string, std::string> Snapshot(const QWidget& page) {
  std::map<std::string, std::string> shown;
  for (const QWidget* control : page.findChildren<QWidget*>()) {
    if (control->objectName().isEmpty()) continue;
    QString state;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
      state = button->text() + (button->isChecked() ? " [x]" : " [ ]");
    } else if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
      state = combo->currentText();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
      state = edit->text();
    } else if (const auto* slider = qobject_cast<const QSlider*>(control)) {
      state = QString::number(slider->value());
    } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
      state = label->text();
    }
    state += control->isHidden() ? " hidden" : " shown";
    state += control->isEnabled() ? " enabled" : " disabled";
    shown[control->objectName().toStdString()] = state.toStdString();
  }
  return shown;
}

class EndToEndTest : public AppTest {
 protected:
  template <typename T = QWidget>
  static T* On(const QWidget* page, const char* name) {
    T* widget = page->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Chooses an item with the arrow keys, as the user would.
  static void Choose(QComboBox* combo, const char* item) {
    const int index = combo->findText(QString::fromLatin1(item));
    ASSERT_GE(index, 0) << item;
    while (combo->currentIndex() < index)
      QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
      QTest::keyClick(combo, Qt::Key_Up);
  }
  static void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
  void SelectTab(int index) { Find<QTabWidget>("1060")->setCurrentIndex(index); }
};

TEST_F(EndToEndTest, EditsOnEveryTabReachTheMouseByteForByteAndComeBack) {
  Open();
  ConfigBlock expected = mouse.StoredBlock();
  ASSERT_EQ(expected[0], 0x5A);  // a carried-through byte the tool must write back as it was read
  ASSERT_EQ(expected[5], 8);
  ASSERT_EQ(expected[6], 0x01);
  // The tool writes zeros outside the field bytes.
  for (std::size_t i = 1; i <= 4; ++i)
    expected[i] = 0;
  for (std::size_t i = kConfigFieldBytes; i < kConfigBlockSize; ++i)
    expected[i] = 0;

  SelectTab(0);
  const QWidget* basic = window->basicPage();
  Choose(On<QComboBox>(basic, "1085"), "2000Hz");
  expected[5] = 4;
  On<QCheckBox>(basic, "1064")->click();  // "Angle Snapping"
  expected[10] = 1;

  SelectTab(1);
  const QWidget* sensor = window->advancedSensorPage();
  On<QCheckBox>(sensor, "1028")->click();  // "Motion Sync"
  expected[12] = 1;
  On<QCheckBox>(sensor, "1032")->click();  // "Force max Sensor fps"
  expected[113] = 1;
  Choose(On<QComboBox>(sensor, "1082"), "Light Timer Only");
  Choose(On<QComboBox>(sensor, "1084"), "Ripple Control On");
  expected[11] = 4 * 3 + 1;
  Type(On<QLineEdit>(sensor, "1025"), "-5");
  expected[112] = 0xFB;

  SelectTab(2);
  ui::CDlgDeb* buttons = window->buttonsPage();
  buttons->slamclickCheck()->click();
  expected[6] = 0x00;
  buttons->ackCheck()->click();
  expected[114] = 1;
  Choose(On<QComboBox>(buttons, "1062"), "Velo Speed Mode");
  expected[55 + 6] = 0xF1;
  Type(On<QLineEdit>(buttons, "1070"), "12");
  expected[69 + 6] = 12;
  On<QSlider>(buttons, "1037")->setValue(0);
  expected[83 + 6] = 0;

  SelectTab(3);
  On<QCheckBox>(window->buttonMappingPage(), "1028")->click();  // "Left-handed Mode"
  // The left button takes the right button's function; the right button becomes a left click.
  expected[55 + 1] = 0x02;
  expected[62 + 1] = 0x01;

  auto* apply = Find<QPushButton>("1043");
  ASSERT_TRUE(apply->isEnabled());
  sleeper.clear();
  apply->click();
  Settle();

  EXPECT_EQ(mouse.StoredBlock(), expected);
  EXPECT_EQ(sleeper.sleeps(), std::vector<int>{300});
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(buttons->ackCheck()->isHidden());

  const QWidget* pages[] = {window->basicPage(), window->advancedSensorPage(), window->buttonsPage(),
                            window->buttonMappingPage()};
  std::map<std::string, std::string> before[4];
  for (int i = 0; i < 4; ++i)
    before[i] = Snapshot(*pages[i]);

  // The tool starts again and reads the mouse back.
  window.reset();
  ResetProgramState();
  device::SetHidBackend(&mouse);
  device::SetSleeper(&hookedSleeper);
  Open();
  EXPECT_EQ(g_config, Decoded(expected));
  EXPECT_FALSE(Find("1043")->isEnabled());
  const QWidget* reread[] = {window->basicPage(), window->advancedSensorPage(), window->buttonsPage(),
                             window->buttonMappingPage()};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Snapshot(*reread[i]), before[i]) << "page " << i;
  EXPECT_EQ(On<QComboBox>(reread[2], "1062")->currentText(), "Velo Speed Mode");
  EXPECT_EQ(On<QLineEdit>(reread[1], "1025")->text(), "-5");
}

TEST_F(EndToEndTest, BytesOutsideThePagesChoicesShowClampedAndGoBackOnlyWhenStored) {
  constexpr std::size_t kFilter = 55 + 6;  // filter byte of slot 0; each slot is 7 bytes
  ConfigBlock block = mouse.StoredBlock();
  block[6] = 0x11;             // slam-click and motion jitter filters
  block[11] = 0xF3;            // high bits, "Default" downshift, smoothing code 3
  block[111] = 1;              // glass mode
  block[112] = 0x80;           // angle -128
  block[114] = 1;              // acknowledged, so the rows are unlocked
  block[kFilter] = 0xF3;       // left: no switch mode
  block[kFilter + 14] = 200;   // middle
  block[kFilter + 21] = 0xF0;  // forward: a switch-mode byte on a slot that has none
  block[kFilter + 35] = 0xF1;  // slot 5 is not the page's
  mouse.SetStoredBlock(block);
  Open();

  const QWidget* sensor = window->advancedSensorPage();
  const QWidget* buttons = window->buttonsPage();
  EXPECT_EQ(On<QComboBox>(sensor, "1082")->currentText(), "Default");
  EXPECT_EQ(On<QComboBox>(sensor, "1084")->currentText(), "Force Off");
  EXPECT_EQ(On<QLineEdit>(sensor, "1025")->text(), "0");
  EXPECT_EQ(On<QComboBox>(buttons, "1062")->currentText(), "OFF");
  for (const char* edit : {"1068", "1070", "1071"})
    EXPECT_EQ(On<QLineEdit>(buttons, edit)->text(), "25") << edit;
  // Only the angle, whose box changed from empty to 0, reached g_config; the clamped bytes wait for a touch.
  EXPECT_EQ(g_config.angleTuning, 0);
  EXPECT_EQ(g_config.sensorTuning, 0xF3);
  EXPECT_EQ(g_config.button[0].filter, 0xF3);
  EXPECT_EQ(g_config.button[2].filter, 200);
  EXPECT_EQ(g_config.button[3].filter, 0xF0);

  SelectTab(2);
  QTest::keyClick(On<QSlider>(buttons, "1033"), Qt::Key_End);  // the middle slider already shows its end
  EXPECT_EQ(g_config.button[2].filter, 25);
  EXPECT_EQ(g_config.button[0].filter, 0xF3);
  auto* apply = Find<QPushButton>("1043");
  ASSERT_TRUE(apply->isEnabled());
  apply->click();
  Settle();

  const ConfigBlock stored = mouse.StoredBlock();
  EXPECT_EQ(stored[6], 0x11);
  EXPECT_EQ(stored[11], 0xF2);
  EXPECT_EQ(stored[111], 0);
  EXPECT_EQ(stored[112], 0);
  EXPECT_EQ(stored[114], 1);
  EXPECT_EQ(stored[kFilter], 25);
  EXPECT_EQ(stored[kFilter + 7], 8);
  EXPECT_EQ(stored[kFilter + 14], 25);
  EXPECT_EQ(stored[kFilter + 21], 25);
  EXPECT_EQ(stored[kFilter + 28], 8);
  EXPECT_EQ(stored[kFilter + 35], 0xF1);
}

}  // namespace
}  // namespace qm4::testing
