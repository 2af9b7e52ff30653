// The main window from the keyboard: switching pages with the tab widget's keys, wherever the focus is.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/demo_panel.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::testing {
namespace {

struct PageKeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int step;  // pages on (+1) or back (-1)
};
constexpr PageKeyCase kCtrlTab = {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1};
constexpr PageKeyCase kCtrlShiftTab = {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1};
constexpr PageKeyCase kCtrlPageDown = {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1};
constexpr PageKeyCase kCtrlPageUp = {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1};

class AccessibilityWindowTest : public AppTest {
 protected:
  void ExpectPageKeySwitches(const PageKeyCase& c, bool onTabRow);
  void OpenActive() {
    Open();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  std::array<QWidget*, 4> Pages() const {
    return {window->basicPage(), window->advancedSensorPage(), window->buttonsPage(), window->buttonMappingPage()};
  }
  // A control of the page on show that takes the focus, or the tab row when asked.
  QWidget* FocusTarget(bool onTabRow) const {
    if (onTabRow) return Find<QTabWidget>("1060")->tabBar();
    const int index = Find<QTabWidget>("1060")->currentIndex();
    const char* const controls[] = {"1085", "1082", "1029", "1028"};
    return Pages()[static_cast<std::size_t>(index)]->findChild<QWidget*>(QString::fromLatin1(controls[index]));
  }
};

// Presses the key four times from the first page, with the focus on the tab row or on a control of the page on show:
// each press goes one page on or back, wrapping at the ends, and the page on show follows.
void AccessibilityWindowTest::ExpectPageKeySwitches(const PageKeyCase& c, bool onTabRow) {
  auto* tabs = Find<QTabWidget>("1060");
  tabs->setCurrentIndex(0);
  const std::string where = std::string(c.name) + (onTabRow ? " on the tab row" : " in a page");
  for (int press = 1; press <= 4; ++press) {
    QWidget* target = FocusTarget(onTabRow);
    ASSERT_NE(target, nullptr) << where;
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
    EXPECT_EQ(tabs->currentIndex(), ((press * c.step) % 4 + 4) % 4) << where << ", press " << press;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Pages()[static_cast<std::size_t>(i)]->isVisible(), i == tabs->currentIndex()) << where;
  }
  EXPECT_TRUE(window->isVisible()) << where;
}

// What the window's tab widget does by itself: Ctrl+Tab and Ctrl+Shift+Tab while its tab row has the focus.
TEST_F(AccessibilityWindowTest, CtrlTabOnTheTabRowSwitchesPages) {
  OpenActive();
  for (const PageKeyCase& c : {kCtrlTab, kCtrlShiftTab})
    ExpectPageKeySwitches(c, true);
}

// The pages are the window's children laid over the tab widget, not its children, so the tab widget never sees keys
// pressed in a page; and Qt's tab widget has no Ctrl+PageDown or Ctrl+PageUp. Enable once the window handles these
// keys itself.
TEST_F(AccessibilityWindowTest, PageKeysSwitchPagesFromAnywhereInTheWindow) {
  OpenActive();
  for (const bool onTabRow : {true, false}) {
    for (const PageKeyCase& c : {kCtrlTab, kCtrlShiftTab, kCtrlPageDown, kCtrlPageUp})
      ExpectPageKeySwitches(c, onTabRow);
  }
}

// The status line speaks as its text, and the button that reads the mouse again is named by its caption.
TEST_F(AccessibilityWindowTest, TheStatusLineIsNamedByItsText) {
  Open();
  QAccessibleInterface* status = QAccessible::queryAccessibleInterface(Find("status"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("Mouse connected."));
  QAccessibleInterface* readAgain = QAccessible::queryAccessibleInterface(Find("readAgain"));
  ASSERT_NE(readAgain, nullptr);
  EXPECT_EQ(readAgain->text(QAccessible::Name), QStringLiteral("Read Again"));
}

// Every control of the window and of the demo panel that can take the focus, shown or not, has a name without padding
// (a combo box through the label it is labelled by), and the panel, a part of the demo's window, is a named pane to
// assistive technology.
TEST_F(AccessibilityWindowTest, EveryFocusableControlHasAName) {
  Open();
  app::DemoPanel panel(mouse);
  for (QWidget* root : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(&panel)}) {
    std::vector<QAccessibleInterface*> pending = {QAccessible::queryAccessibleInterface(root)};
    while (!pending.empty()) {
      QAccessibleInterface* node = pending.back();
      pending.pop_back();
      if (node->state().focusable && node->role() != QAccessible::List) {
        QString name = node->text(QAccessible::Name);
        if (node->role() == QAccessible::ComboBox) {
          const auto labels = node->relations(QAccessible::Label);
          name = labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
        }
        const QObject* object = node->object();
        const std::string where = (object != nullptr ? object->objectName() : QStringLiteral("?")).toStdString();
        EXPECT_FALSE(name.isEmpty()) << "role " << node->role() << " " << where;
        EXPECT_EQ(name.toStdString(), name.trimmed().toStdString()) << where;
      }
      if (node->role() == QAccessible::ComboBox) continue;  // its list is a popup of its own
      for (int i = 0; i < node->childCount(); ++i)
        pending.push_back(node->child(i));
    }
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&panel)->role(), QAccessible::Pane);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&panel)->text(QAccessible::Name),
            QStringLiteral("QM4 virtual mouse"));
}

}  // namespace
}  // namespace qm4::testing
