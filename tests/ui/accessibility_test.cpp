// The pages and the two dialogs as a screen reader and a keyboard user meet them: names, roles and descriptions
// through QAccessible, names that follow the state, the tab order, and the keys that choose a level or a function.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "config/button_functions.h"
#include "config/mouse_config.h"
#include "support/fake_page_host.h"
#include "support/modal_helpers.h"
#include "support/reset.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/color_swatch.h"
#include "ui/dialogs/fixed_cpi_dialog.h"
#include "ui/dialogs/keyboard_key_dialog.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::ui {
namespace {

using testing::Activate;

// The windows under test, each made fresh with every control enabled that the mouse's presence would enable.
enum Subject { kBasic, kAdvanced, kButtons, kMapping, kFixedCpi, kKeyboardKey, kSubjectCount };
constexpr const char* kSubjectNames[kSubjectCount] = {"Basic",          "Advanced Sensor", "Buttons",
                                                      "Button Mapping", "FIXED CPI",       "KEYBOARD KEY"};

std::unique_ptr<QWidget> Make(Subject subject) {
  switch (subject) {
    case kBasic: {
      auto page = std::make_unique<CSensorDlg>();
      page->EnableControls(true);
      return page;
    }
    case kAdvanced: {
      auto page = std::make_unique<CSupportDlg>();
      page->EnableControls(true);
      return page;
    }
    case kButtons: {
      auto page = std::make_unique<CDlgDeb>();
      page->EnableMulticlickControls(true);
      return page;
    }
    case kMapping:
      return std::make_unique<CMouseSet>();
    case kFixedCpi:
      return std::make_unique<CFixedCPI>();
    case kKeyboardKey:
    case kSubjectCount:
      break;
  }
  return std::make_unique<CKeyboard>();
}

QAccessibleInterface* Accessible(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  EXPECT_NE(iface, nullptr) << widget->objectName().toStdString();
  return iface;
}

// What a screen reader says a control is called. Qt on Linux gives a combo box its current item as its name and its
// caption through the "labelled by" relation, as the desktop's screen readers expect; other controls carry a name.
QString Spoken(QAccessibleInterface* iface) {
  if (iface->role() != QAccessible::ComboBox) return iface->text(QAccessible::Name);
  QStringList labels;
  for (const auto& [label, relation] : iface->relations(QAccessible::Label))
    labels << label->text(QAccessible::Name);
  return labels.join(u' ');
}

QString Name(QWidget* widget) {
  QAccessibleInterface* iface = Accessible(widget);
  return iface != nullptr ? Spoken(iface) : QString();
}

// The controls a keyboard user can reach: tab stops that are shown and enabled.
std::vector<QWidget*> TabStops(QWidget* window) {
  std::vector<QWidget*> stops;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() && w->window() == window)
      stops.push_back(w);
  }
  return stops;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetProgramState();
    ui::g_mainWindow = &host_;  // the reset forgot the host this fixture built before it
    LoadDefaultConfig(g_config);
    g_appliedConfig = g_config;
    SetApplyStateHook([](bool) {});
  }
  void TearDown() override {
    window_.reset();
    testing::ResetProgramState();
  }

  QWidget* Open(Subject subject) {
    window_ = Make(subject);
    window_->show();
    Activate(window_.get());
    return window_.get();
  }
  template <typename T = QWidget>
  T* Control(const char* id) const {
    T* widget = window_->findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }

  testing::FakePageHost host_;
  std::unique_ptr<QWidget> window_;
};

TEST_F(AccessibilityTest, ControlsCarryTheNamesAndRolesOfTheTextBesideThem) {
  struct Case {
    Subject subject;
    const char* id;
    const char* name;
    QAccessible::Role role;
    const char* description;  // null: not checked
  };
  const char* const cpiRange = "CPI, 1 to 40000";
  const Case cases[] = {
      {kBasic, "1085", "Polling Rate", QAccessible::ComboBox, nullptr},
      {kBasic, "1064", "Angle Snapping", QAccessible::CheckBox, nullptr},
      {kBasic, "1066", "Disable LED on Lift-Off", QAccessible::CheckBox, nullptr},
      {kBasic, "1024", "LOD", QAccessible::ComboBox, "Lift-off distance"},
      {kBasic, "1019", "CPI Levels", QAccessible::ComboBox, "Number of CPI levels in use"},
      {kBasic, "1063", "X/Y Settings", QAccessible::CheckBox, nullptr},
      {kBasic, "1062", "CPI 1", QAccessible::RadioButton, nullptr},
      {kBasic, "1069", "CPI 4", QAccessible::RadioButton, nullptr},
      {kBasic, "1039", "CPI 1 colour: blue", QAccessible::Graphic, nullptr},
      {kBasic, "1043", "CPI 2 colour: green", QAccessible::Graphic, nullptr},
      {kBasic, "1052", "CPI 3 colour: yellow", QAccessible::Graphic, nullptr},
      {kBasic, "1053", "CPI 4 colour: red", QAccessible::Graphic, nullptr},
      {kBasic, "1030", "CPI 2 X", QAccessible::Slider, cpiRange},
      {kBasic, "1021", "CPI 2 X", QAccessible::EditableText, cpiRange},
      {kBasic, "1037", "CPI 1 Y", QAccessible::Slider, cpiRange},
      {kBasic, "1042", "CPI 4 Y", QAccessible::EditableText, cpiRange},
      {kBasic, "1033", "CPI 1", QAccessible::StaticText, nullptr},
      {kAdvanced, "1082", "CPI Downshift Tuning", QAccessible::ComboBox, nullptr},
      {kAdvanced, "1084", "Smoothing Tuning", QAccessible::ComboBox, nullptr},
      {kAdvanced, "1028", "Motion Sync", QAccessible::CheckBox, nullptr},
      {kAdvanced, "1032", "Force max Sensor fps", QAccessible::CheckBox, nullptr},
      {kAdvanced, "1038", "Sensor Angle Tuning", QAccessible::Slider, "-127 to 127"},
      {kAdvanced, "1025", "Sensor Angle Tuning", QAccessible::EditableText, "-127 to 127"},
      {kButtons, "1029", "Slamclick Filter", QAccessible::CheckBox, nullptr},
      {kButtons, "1066", "Left Button Multiclick Filter", QAccessible::Slider, "0 to 25"},
      {kButtons, "1068", "Left Button Multiclick Filter", QAccessible::EditableText, "0 to 25"},
      {kButtons, "1063", "Right Button SPDT", QAccessible::ComboBox, "Switch mode of the button"},
      {kButtons, "1024", "Back Button Multiclick Filter", QAccessible::EditableText, "0 to 25"},
      {kButtons, "1064",
       "I understand that the Multiclick Filter is not a traditional debounce slider, lower values don't affect click "
       "latency.",
       QAccessible::CheckBox, nullptr},
      {kMapping, "1028", "Left-handed Mode", QAccessible::CheckBox, nullptr},
      {kMapping, "1039", "Right Button: RIGHT CLICK", QAccessible::Button, nullptr},
      {kMapping, "1041", "Forward Button: FORWARD", QAccessible::Button, nullptr},
      {kMapping, "1044", "Wheel Down: SCROLL DOWN", QAccessible::Button, nullptr},
      {kFixedCpi, "1063", "X/Y Settings", QAccessible::CheckBox, nullptr},
      {kFixedCpi, "1077", "X", QAccessible::Slider, cpiRange},
      {kFixedCpi, "1078", "X", QAccessible::EditableText, cpiRange},
      {kFixedCpi, "1080", "Y", QAccessible::Slider, cpiRange},
      {kFixedCpi, "1079", "Y", QAccessible::EditableText, cpiRange},
      {kFixedCpi, "1039", "OK", QAccessible::Button, nullptr},
      {kKeyboardKey, "1075", "SHIFT", QAccessible::CheckBox, nullptr},
      {kKeyboardKey, "1078", "ALT", QAccessible::CheckBox, nullptr},
      {kKeyboardKey, "1039", "OK", QAccessible::Button, nullptr},
  };
  Subject open = kSubjectCount;
  for (const Case& c : cases) {
    if (c.subject != open) Open(open = c.subject);
    QAccessibleInterface* iface = Accessible(Control(c.id));
    ASSERT_NE(iface, nullptr);
    const std::string where = std::string(kSubjectNames[c.subject]) + " " + c.id;
    EXPECT_EQ(Spoken(iface), QString::fromUtf8(c.name)) << where;
    EXPECT_EQ(iface->role(), c.role) << where;
    if (c.description != nullptr) {
      EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8(c.description)) << where;
    }
  }
}

// Walks each window's accessible tree: every control it offers for the focus that is enabled has a name, and the tree
// offers every tab stop of the window.
TEST_F(AccessibilityTest, EveryEnabledFocusableControlHasAName) {
  for (int s = 0; s < kSubjectCount; ++s) {
    QWidget* window = Open(static_cast<Subject>(s));
    int named = 0;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
      for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child == nullptr) continue;
        const QAccessible::State state = child->state();
        auto* widget = qobject_cast<QWidget*>(child->object());
        if (state.focusable && !state.disabled && !state.invisible && widget != nullptr && widget->window() == window) {
          EXPECT_FALSE(Spoken(child).trimmed().isEmpty())
              << kSubjectNames[s] << " " << widget->objectName().toStdString() << " "
              << widget->metaObject()->className();
          ++named;
        }
        walk(child);
      }
    };
    walk(Accessible(window));
    EXPECT_GE(named, static_cast<int>(TabStops(window).size())) << kSubjectNames[s];
    for (QWidget* stop : TabStops(window))
      EXPECT_FALSE(Name(stop).isEmpty()) << kSubjectNames[s] << " " << stop->objectName().toStdString();
  }
}

TEST_F(AccessibilityTest, TabVisitsTheControlsInReadingOrder) {
  const std::vector<QString> orders[kSubjectCount] = {
      // Options row by row, then each level: radio, X slider, X box, Y slider, Y box.
      {"1085", "1064", "1066", "1024", "1019", "1063", "1062", "1029", "1020", "1037", "1025", "1067", "1030",
       "1021", "1038", "1026", "1068", "1031", "1022", "1040", "1027", "1069", "1032", "1023", "1041", "1042"},
      {"1082", "1084", "1028", "1032", "1038", "1025"},
      {"1029", "1066", "1068", "1062", "1067", "1069", "1063", "1033", "1070", "1035", "1071", "1037", "1024", "1064"},
      {"1028", "1039", "1040", "1041", "1042", "1043", "1044"},
      {"1063", "1077", "1078", "1080", "1079", "1039"},
      {"1075", "1076", "1077", "1078", "1039"},
  };
  for (int s = 0; s < kSubjectCount; ++s) {
    QWidget* window = Open(static_cast<Subject>(s));
    const std::vector<QString>& expected = orders[s];
    EXPECT_EQ(TabStops(window).size(), expected.size()) << kSubjectNames[s];
    Control(expected.front().toLatin1().constData())->setFocus(Qt::OtherFocusReason);
    std::vector<QString> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      seen.push_back(QApplication::focusWidget()->objectName());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(seen, expected) << kSubjectNames[s];
    // Past the last control Tab comes round to the first, and Shift+Tab goes back.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), expected.front()) << kSubjectNames[s];
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), expected.back()) << kSubjectNames[s];
  }
}

// Esc and Enter on any control close nothing; an assignment button's menu that Enter opens is closed by the test.
TEST_F(AccessibilityTest, EscAndEnterCloseNoWindow) {
  for (int s = 0; s < kSubjectCount; ++s) {
    const auto subject = static_cast<Subject>(s);
    QDialog host;
    std::unique_ptr<QWidget> made = Make(subject);
    QWidget* window = made.get();
    const bool isPage = subject < kFixedCpi;
    if (isPage) window->setParent(&host);
    const auto unparent = qScopeGuard([&] {
      if (isPage) window->setParent(nullptr);
    });
    QWidget* shown = isPage ? static_cast<QWidget*>(&host) : window;
    window->show();
    shown->show();
    Activate(shown);
    QTimer menuCloser;
    QObject::connect(&menuCloser, &QTimer::timeout, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    menuCloser.start(1);
    for (QWidget* stop : TabStops(shown)) {
      for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        stop->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stop, key);
        EXPECT_TRUE(shown->isVisible()) << kSubjectNames[s] << " " << stop->objectName().toStdString() << " " << key;
      }
    }
    if (!isPage) {
      EXPECT_EQ(static_cast<QDialog*>(window)->result(), 0) << kSubjectNames[s];
    }
  }
}

// Space or Enter on an assignment button opens its menu; the arrow keys walk the menu and its sub-menus, Enter picks
// an item and Esc closes the menu without a choice. The button's spoken name follows the new function.
TEST_F(AccessibilityTest, AssignmentMenuWorksFromTheKeyboard) {
  Open(kMapping);
  struct Case {
    const char* name;
    const char* button;
    Qt::Key opener;
    std::vector<Qt::Key> keys;  // inside the menu, each to the menu that is open
    const char* caption;
    const char* spoken;
  };
  const Case cases[] = {
      {"Space, into MOUSE, fifth item",
       "1041",
       Qt::Key_Space,
       {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
       "BACK",
       "Forward Button: BACK"},
      {"Enter, last item from the top",
       "1043",
       Qt::Key_Return,
       {Qt::Key_Up, Qt::Key_Return},
       "DISABLE",
       "Wheel Up: DISABLE"},
      {"Enter, into MEDIA and back out to CPI, CPI LOOP",
       "1039",
       Qt::Key_Enter,
       {Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Return},
       "CPI LOOP",
       "Right Button: CPI LOOP"},
      {"Esc closes without a choice",
       "1040",
       Qt::Key_Space,
       {Qt::Key_Down, Qt::Key_Escape},
       "MIDDLE CLICK",
       "Middle Button: MIDDLE CLICK"},
  };
  for (const Case& c : cases) {
    Activate(window_.get());
    auto* button = Control<QPushButton>(c.button);
    bool opened = false;
    QTimer::singleShot(0, [&] {
      opened = QApplication::activePopupWidget() != nullptr;
      for (Qt::Key key : c.keys) {
        if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, key);
      }
      // Whatever happened, leave no menu open.
      while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    });
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, c.opener);
    EXPECT_TRUE(opened) << c.name;
    EXPECT_EQ(button->text(), c.caption) << c.name;
    EXPECT_EQ(Name(button), c.spoken) << c.name;
    EXPECT_TRUE(window_->isVisible()) << c.name;
  }
  EXPECT_EQ(g_config.button[3].kind, kBack.kind);
  EXPECT_EQ(g_config.button[3].code, kBack.code);
}

// Spoken names follow the captions, row 1's label and the swatch's colour. (Qt itself tells a screen reader when a
// widget's accessible name changes.)
TEST_F(AccessibilityTest, NamesFollowTheState) {
  Open(kMapping);
  auto* rowOne = Control<QPushButton>("1039");
  // Left-handed Mode renames row 1 and keeps its function.
  Control<QCheckBox>("1028")->click();
  EXPECT_EQ(Name(rowOne), "Left Button: RIGHT CLICK");

  // Loading swaps in the functions the mouse holds.
  g_config.button[0] = {kMute.kind, kMute.code, kMute.param1, kMute.param2, 8};
  g_config.button[1] = {kLeftClick.kind, kLeftClick.code, kLeftClick.param1, kLeftClick.param2, 8};
  static_cast<CMouseSet*>(window_.get())->LoadFromConfig();
  EXPECT_EQ(Name(rowOne), "Left Button: MUTE");
  Control<QCheckBox>("1028")->setChecked(false);
  static_cast<CMouseSet*>(window_.get())->ToggleLeftHanded();
  EXPECT_EQ(Name(rowOne), "Right Button: MUTE");

  Open(kBasic);
  auto* swatch = Control<CKivStatic>("1052");
  EXPECT_EQ(Name(swatch), "CPI 3 colour: yellow");
  swatch->backColor = 0x808080;
  EXPECT_EQ(Name(swatch), "CPI 3 colour: grey");
  swatch->backColor = 0x563412;
  EXPECT_EQ(Name(swatch), "CPI 3 colour: #123456");
  swatch->texts = {QStringLiteral("FAST")};
  EXPECT_EQ(Name(swatch), "CPI 3 colour: FAST on #123456");
}

// Tab reaches a level's radio and Space makes it the active level, which is written at once as a click would.
TEST_F(AccessibilityTest, ALevelIsChosenWithSpace) {
  Open(kBasic);
  static_cast<CSensorDlg*>(window_.get())->LoadFromConfig();
  auto* radio = Control<QRadioButton>("1068");
  Control("1022")->setFocus(Qt::OtherFocusReason);  // level 3's X box
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), radio);

  // Enter and Esc choose nothing.
  QTest::keyClick(radio, Qt::Key_Return);
  QTest::keyClick(radio, Qt::Key_Escape);
  EXPECT_TRUE(host_.switched.empty());

  QTest::keyClick(radio, Qt::Key_Space);
  EXPECT_TRUE(radio->isChecked());
  ASSERT_EQ(host_.switched.size(), 1u);
  EXPECT_EQ(host_.switched[0].activeCpiLevel, 2);
  EXPECT_FALSE(Control<QRadioButton>("1062")->isChecked());
}

// A reader that names a combo box by its label (Orca) takes the value from the box's text: the current item, following
// each choice. A box that can be edited keeps Qt's own interface, whose line edit is the text.
TEST(ComboBoxAccessibleTest, TheCurrentItemIsTheTextOfABoxThatCannotBeEdited) {
  InstallComboBoxAccessible();
  QWidget window;
  auto* label = new QLabel(QStringLiteral("Polling Rate"), &window);
  auto* combo = new QComboBox(&window);
  label->setBuddy(combo);
  combo->addItems({QStringLiteral("500Hz"), QStringLiteral("1000Hz")});
  combo->setCurrentIndex(1);

  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::ComboBox);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("1000Hz"));
  const auto labels = iface->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].first->text(QAccessible::Name), QStringLiteral("Polling Rate"));
  EXPECT_TRUE(iface->state().expandable);
  EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

  QAccessibleTextInterface* text = iface->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("1000Hz"));
  combo->setCurrentIndex(0);
  EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("500Hz"));
  EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("500Hz"));

  auto* editable = new QComboBox(&window);
  editable->setEditable(true);
  QAccessibleInterface* qtOwn = QAccessible::queryAccessibleInterface(editable);
  ASSERT_NE(qtOwn, nullptr);
  EXPECT_EQ(qtOwn->textInterface(), nullptr);
  bool lineEdit = false;  // whose text is the box's
  for (int i = 0; i < qtOwn->childCount(); ++i)
    lineEdit |= qtOwn->child(i)->role() == QAccessible::EditableText;
  EXPECT_TRUE(lineEdit);
}

}  // namespace
}  // namespace qm4::ui
