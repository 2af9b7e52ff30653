// The Button Mapping page: loading, the assignment menu, every command's slot bytes and caption, Left-handed Mode,
// and the two pop-up dialogs as the page uses them.
#include "ui/pages/button_mapping_page.h"
#include "support/modal_helpers.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "config/button_functions.h"
#include "config/mouse_config.h"
#include "support/reset.h"
#include "ui/dialogs/fixed_cpi_dialog.h"
#include "ui/dialogs/keyboard_key_dialog.h"

namespace qm4::ui {
namespace {

using testing::Activate;
using testing::OnModal;

// Builds a slot from a function's kind, code and two parameters plus a separate filter byte. The
// filter is passed on its own so expected values can keep a slot's existing filter while only the
// function changes.
ButtonSlot Slot(const ButtonFunction& f, std::uint8_t filter) {
  return {f.kind, f.code, f.param1, f.param2, filter};
}

// Each test starts from the default configuration with filters 0x20 + slot index (slot 3 gets
// 0x23). The applied copy equals it, so nothing is pending at first. The page is shown and active
// before any test clicks it.
class ButtonMappingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetProgramState();
    LoadDefaultConfig(g_config);
    // Distinct filters show that assignments leave them alone and that Left-handed Mode exchanges them.
    for (int i = 0; i < kButtonSlotCount; ++i)
      g_config.button[i].filter = static_cast<std::uint8_t>(0x20 + i);
    // The applied copy is what the page compares against when it reports the "APPLY" state.
    // Matching it here means a change that restores the defaults reports false again.
    g_appliedConfig = g_config;
    // The hook captures `this`, so TearDown replaces it with an empty function after the page is
    // gone.
    SetApplyStateHook([this](bool enable) { applyEnabled_ = enable; });
    page_ = std::make_unique<CMouseSet>();
    page_->show();
    page_->activateWindow();
    // Choose looks up the menu through QApplication::activePopupWidget, and key clicks go to the
    // focused window, so the page must be the active window first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
  }

  void TearDown() override {
    page_.reset();
    SetApplyStateHook({});
  }

  // Controls are found by an object name equal to their numeric id, such as 1039 for the first
  // row's button. A missing one is reported with its id and yields null.
  template <typename T = QPushButton>
  T* Control(int id) const {
    T* widget = page_->findChild<T*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }

  QString Caption(int id) const { return Control(id)->text(); }

  // Clicks an assignment button and, from inside the menu's loop, picks the item at path ("CPI", "FIXED CPI").
  // An empty path closes the menu without a choice. `inspect` sees the open top-level menu first.
  void Choose(int buttonId, const QStringList& path, const std::function<void(QMenu&)>& inspect = {}) {
    bool opened = false;
    // Queued before the click, this zero timer runs once the event loop turns. When the click
    // opens the menu and blocks in the menu's own loop, the lambda runs inside that loop and sees
    // the open popup.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // An ASSERT here only leaves the lambda, so `opened` stays false and the check after the
      // click fails instead.
      ASSERT_NE(menu, nullptr);
      opened = true;
      if (inspect) inspect(*menu);
      for (const QString& text : path) {
        QAction* action = nullptr;
        // If two items share a text, the last one wins.
        for (QAction* candidate : menu->actions()) {
          if (candidate->text() == text) action = candidate;
        }
        if (action == nullptr) {
          ADD_FAILURE() << "no item " << text.toStdString();
          break;
        }
        // Highlighting an item and then pressing Return triggers a leaf. Pressing Right opens the
        // highlighted submenu, and the next path element is then searched there.
        menu->setActiveAction(action);
        if (action->menu() == nullptr) {
          QTest::keyClick(menu, Qt::Key_Return);
          // A chosen leaf closes the whole menu chain, so the close loop below is skipped.
          return;
        }
        QTest::keyClick(menu, Qt::Key_Right);
        menu = action->menu();
      }
      // No choice made: close every open menu.
      while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    });
    // Returns only after the menu's loop has ended, so the checks below see the outcome of the
    // choice.
    QTest::mouseClick(Control(buttonId), Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }

  std::unique_ptr<CMouseSet> page_;
  // Empty until the page calls the hook, so a test can tell "not called" apart from "called with
  // false".
  std::optional<bool> applyEnabled_;
};

TEST_F(ButtonMappingPageTest, LoadFromConfig) {
  // Before any load the page shows its built-in captions and is set for slot 0.
  EXPECT_EQ(page_->currentSlot(), 0);
  const QStringList defaults = {"RIGHT CLICK", "MIDDLE CLICK", "FORWARD", "BACK", "SCROLL UP", "SCROLL DOWN"};
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(Caption(1039 + row), defaults[row]);

  struct Case {
    const char* name;
    std::function<void(MouseConfig&)> tweak;
    bool leftHanded;
    QStringList captions;
  };
  const Case cases[] = {
      {"defaults", [](MouseConfig&) {}, false, defaults},
      {"right button does a left click, parameters aside",
       [](MouseConfig& c) {
         // The right button's slot holds the left-click code with a nonzero first parameter, and
         // the page still treats this as Left-handed Mode. Row 1 then shows slot 0, here MUTE.
         c.button[1] = Slot({SlotKind::Mouse, 0x01, 5, 0}, 0);
         c.button[0] = Slot(kMute, 0);
       },
       true,
       {"MUTE", "MIDDLE CLICK", "FORWARD", "BACK", "SCROLL UP", "SCROLL DOWN"}},
      {"captions from every slot but 5",
       [](MouseConfig& c) {
         // Rows map to slots 1, 2, 3, 4, 6 and 7, so no row shows slot 5. A fixed CPI with equal X
         // and Y reads "CPI: 3200", while unequal values read "X: 800, Y: 1600".
         c.button[1] = Slot(FixedCpiFunction(800, 1600), 0);
         c.button[2] = Slot(MakeKeyFunction(0x03, 65), 0);
         c.button[3] = Slot(kBrowser, 0);
         c.button[4] = Slot(kDisable, 0);
         c.button[5] = Slot(kPlayPause, 0);
         c.button[6] = Slot(kCpiLoop, 0);
         c.button[7] = Slot(FixedCpiFunction(3200, 3200), 0);
       },
       false,
       {"X: 800, Y: 1600", "Shift+A", "BROWSER", "DISABLE", "CPI LOOP", "CPI: 3200"}},
      // Functions without a caption keep what the buttons showed (here: the previous case's captions).
      {"unknown functions keep their captions",
       [](MouseConfig& c) {
         // Neither mouse code 0x03 nor kind 0x05 has a caption. Rows 1 and 5 keep the captions
         // from the case before, since the same page object loads every case. Case order therefore
         // matters.
         c.button[1] = Slot({SlotKind::Mouse, 0x03, 0, 0}, 0);
         c.button[6] = Slot({0x05, 0, 0, 0}, 0);
       },
       false,
       {"X: 800, Y: 1600", "MIDDLE CLICK", "FORWARD", "BACK", "CPI LOOP", "SCROLL DOWN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the default bytes, but the page keeps whatever captions the previous
    // load left.
    LoadDefaultConfig(g_config);
    c.tweak(g_config);
    page_->LoadFromConfig();
    // The box 1028 and label 1076 follow the loaded Left-handed state. Row 1 then edits slot 0
    // instead of slot 1.
    EXPECT_EQ(Control<QCheckBox>(1028)->isChecked(), c.leftHanded);
    EXPECT_EQ(Control<QLabel>(1076)->text(), c.leftHanded ? "Left Button" : "Right Button");
    EXPECT_EQ(page_->currentSlot(), c.leftHanded ? 0 : 1);
    for (int row = 0; row < 6; ++row)
      EXPECT_EQ(Caption(1039 + row), c.captions[row]) << "row " << row + 1;
  }
}

TEST_F(ButtonMappingPageTest, MenuOffersFixedCpiOnlyToTheButtonRows) {
  page_->LoadFromConfig();
  const QStringList cpiWithFixed = {"CPI LOOP:8051", "FIXED CPI:8052"};
  const QStringList cpiWithout = {"CPI LOOP:8051"};
  // Rows are visited out of order. Ids from 1043 up are rows 5 and 6 (slots 6 and 7), which get no
  // FIXED CPI item.
  for (int buttonId : {1043, 1039, 1044, 1042, 1040, 1041}) {
    SCOPED_TRACE(buttonId);
    QStringList top;
    QStringList mouse, cpi, media;
    QPoint shownAt;
    // An empty path opens and closes the menu without a choice. The inspector records leaf items
    // as "text:data" and lists each submenu's items.
    Choose(buttonId, {}, [&](QMenu& menu) {
      shownAt = menu.pos();
      for (QAction* action : menu.actions()) {
        EXPECT_FALSE(action->isSeparator());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->isCheckable());
        top << action->text();
        if (action->menu() == nullptr) {
          top.last() += ":" + action->data().toString();
          continue;
        }
        // Any submenu other than MOUSE and CPI is counted as MEDIA.
        QStringList& items = action->text() == "MOUSE" ? mouse : action->text() == "CPI" ? cpi : media;
        for (QAction* item : action->menu()->actions())
          items << item->text() + ":" + item->data().toString();
      }
    });
    EXPECT_EQ(top, QStringList({"MOUSE", "KEYBOARD KEY:8040", "CPI", "MEDIA", "DISABLE:8060"}));
    EXPECT_EQ(mouse, QStringList({"LEFT CLICK:8001", "RIGHT CLICK:8002", "MIDDLE CLICK:8003", "FORWARD:8004",
                                  "BACK:8005", "SCROLL UP:8006", "SCROLL DOWN:8007"}));
    EXPECT_EQ(cpi, buttonId >= 1043 ? cpiWithout : cpiWithFixed);
    EXPECT_EQ(media, QStringList({"PLAY/PAUSE:8021", "NEXT:8022", "PREVIOUS:8023", "MUTE:8024", "VOLUME UP:8025",
                                  "VOLUME DOWN:8026", "BROWSER:8027", "EXPLORER:8028"}));
    QPushButton* button = Control(buttonId);
    // The menu opens at the button's bottom-left corner, in global coordinates.
    EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, button->height())));
  }
  // Closing the menu without a choice changes nothing.
  EXPECT_EQ(g_config, g_appliedConfig);
}

TEST_F(ButtonMappingPageTest, EveryCommandWritesItsSlotAndCaption) {
  struct Case {
    int buttonId;
    QStringList path;
    int slot;
    ButtonFunction function;
    QString caption;
  };
  // Each case chooses one item on one row and names the slot it must write and the four function
  // bytes expected there. The literal tuples are those bytes in kind, code, param1, param2 order.
  const Case cases[] = {
      {1039, {"MOUSE", "LEFT CLICK"}, 1, kLeftClick, "LEFT CLICK"},
      {1040, {"MOUSE", "RIGHT CLICK"}, 2, kRightClick, "RIGHT CLICK"},
      {1041, {"MOUSE", "MIDDLE CLICK"}, 3, kMiddleClick, "MIDDLE CLICK"},
      {1042, {"MOUSE", "FORWARD"}, 4, kForward, "FORWARD"},
      {1043, {"MOUSE", "BACK"}, 6, kBack, "BACK"},
      {1039, {"MOUSE", "SCROLL UP"}, 1, {0x01, 0x01, 0, 0}, "SCROLL UP"},
      {1044, {"MOUSE", "SCROLL DOWN"}, 7, kScrollDown, "SCROLL DOWN"},
      {1040, {"CPI", "CPI LOOP"}, 2, {0x09, 0xF1, 0, 0}, "CPI LOOP"},
      {1043, {"CPI", "CPI LOOP"}, 6, kCpiLoop, "CPI LOOP"},
      {1041, {"MEDIA", "PLAY/PAUSE"}, 3, {0x20, 0xCD, 0, 0}, "PLAY/PAUSE"},
      {1042, {"MEDIA", "NEXT"}, 4, {0x20, 0xB5, 0, 0}, "NEXT"},
      {1043, {"MEDIA", "PREVIOUS"}, 6, {0x20, 0xB6, 0, 0}, "PREVIOUS"},
      {1044, {"MEDIA", "MUTE"}, 7, {0x20, 0xE2, 0, 0}, "MUTE"},
      {1039, {"MEDIA", "VOLUME UP"}, 1, {0x20, 0xE9, 0, 0}, "VOLUME UP"},
      {1040, {"MEDIA", "VOLUME DOWN"}, 2, {0x20, 0xEA, 0, 0}, "VOLUME DOWN"},
      {1041, {"MEDIA", "BROWSER"}, 3, {0x18, 0x23, 0x02, 0}, "BROWSER"},
      {1042, {"MEDIA", "EXPLORER"}, 4, {0x18, 0x94, 0x01, 0}, "EXPLORER"},
      {1044, {"DISABLE"}, 7, {0xFF, 0, 0, 0}, "DISABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.join(" > ").toStdString() + " on " + std::to_string(c.buttonId));
    LoadDefaultConfig(g_config);
    // LoadDefaultConfig resets the filters, so the distinct ones are set again. This shows that
    // the choice leaves each slot's filter as it was.
    for (int i = 0; i < kButtonSlotCount; ++i)
      g_config.button[i].filter = static_cast<std::uint8_t>(0x20 + i);
    page_->LoadFromConfig();
    const MouseConfig before = g_config;
    // Cleared so the check below sees only the hook call made by this choice.
    applyEnabled_.reset();

    Choose(c.buttonId, c.path);

    MouseConfig expected = before;
    // Only the chosen slot's function bytes change, and its filter stays.
    expected.button[c.slot] = Slot(c.function, before.button[c.slot].filter);
    EXPECT_EQ(g_config, expected);
    EXPECT_EQ(page_->currentSlot(), c.slot);
    EXPECT_EQ(Caption(c.buttonId), c.caption);
    // The hook gets whether the configuration now differs from the applied copy. Choosing SCROLL
    // DOWN on row 6 rewrites the default it already held, so the expected value is false, not
    // empty.
    EXPECT_EQ(applyEnabled_, std::optional<bool>(expected != g_appliedConfig));
  }
}

// Assistive technology chooses a menu item through its accessible "press" action, which triggers the action without
// the menu's own handling: the choice still ends the menu and reaches the slot, from the top menu or a submenu.
TEST_F(ButtonMappingPageTest, AnItemPressedThroughItsAccessibleActionIsChosen) {
  struct Case {
    QStringList path;
    QString caption;
  };
  const Case cases[] = {{{"MOUSE", "FORWARD"}, "FORWARD"}, {{"DISABLE"}, "DISABLE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.join(" > ").toStdString());
    LoadDefaultConfig(g_config);
    page_->LoadFromConfig();
    bool pressed = false;
    // As in Choose, this runs inside the menu's loop opened by the click below.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      // The menu's accessible name names the button that row 1 edits, here the right one because
      // the defaults are not Left-handed.
      EXPECT_EQ(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name).toStdString(),
                "Functions for Right Button");
      for (const QString& text : c.path) {
        // The code assumes the accessible children and menu->actions() share one index order,
        // since child i is matched to action i.
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < items->childCount(); ++i) {
          QAccessibleInterface* item = items->child(i);
          if (item->text(QAccessible::Name) != text) continue;
          QAction* action = menu->actions().at(i);
          // A submenu is not opened: the next path element is looked up in its accessible tree
          // directly.
          if (action->menu() != nullptr) {
            menu = action->menu();
          } else {
            item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            pressed = true;
            // A menu that the press left open fails the checks below instead of waiting forever.
            QTimer::singleShot(1000, [] {
              while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            });
          }
          // Stops at the first match and moves on to the next path element.
          break;
        }
      }
    });
    QTest::mouseClick(Control(1039), Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Caption(1039), c.caption);
  }
}

TEST_F(ButtonMappingPageTest, LeftHandedModeMovesRowOneBetweenTheSlots) {
  // A fixed CPI goes in the right button's slot, with the same filter 0x21 that SetUp gave it,
  // before loading.
  g_config.button[1] = Slot(FixedCpiFunction(800, 1600), 0x21);
  g_appliedConfig = g_config;
  page_->LoadFromConfig();
  const MouseConfig original = g_config;
  QCheckBox* box = Control<QCheckBox>(1028);

  // Ticking the box exchanges slots 0 and 1 whole, filters included. Slot 0 gets the fixed CPI
  // with 0x21, and slot 1 gets slot 0's default left click with 0x20.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(g_config.button[0], Slot(FixedCpiFunction(800, 1600), 0x21));
  EXPECT_EQ(g_config.button[1], Slot(kLeftClick, 0x20));
  EXPECT_EQ(Control<QLabel>(1076)->text(), "Left Button");
  EXPECT_EQ(Caption(1039), "X: 800, Y: 1600");
  EXPECT_EQ(page_->currentSlot(), 0);
  EXPECT_EQ(applyEnabled_, true);

  // Unticking exchanges them back, restoring the loaded bytes exactly, so the hook reports nothing
  // pending.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(g_config, original);
  EXPECT_EQ(Control<QLabel>(1076)->text(), "Right Button");
  EXPECT_EQ(page_->currentSlot(), 1);
  EXPECT_EQ(applyEnabled_, false);

  // In Left-handed Mode row 1 assigns the left button's slot; the right button stays a left click.
  QTest::mouseClick(box, Qt::LeftButton);
  // With the box ticked again, row 1 writes slot 0 and keeps that slot's filter 0x21.
  Choose(1039, {"MOUSE", "SCROLL UP"});
  EXPECT_EQ(g_config.button[0], Slot(kScrollUp, 0x21));
  EXPECT_EQ(g_config.button[1], Slot(kLeftClick, 0x20));
  EXPECT_EQ(Caption(1039), "SCROLL UP");
  // Slot 5, which no row shows, is untouched by the exchanges and the choice.
  EXPECT_EQ(g_config.button[5], original.button[5]);
}

TEST_F(ButtonMappingPageTest, FixedCpiDialogResultsReachTheSlot) {
  struct Case {
    const char* name;
    int buttonId;
    int slot;
    bool separate;
    QString x;
    QString y;
    bool ok;
    QString caption;
    ButtonFunction function;
  };
  // "OK at once" takes the dialog's initial 400. "above range" types 99999 and gets 40000 stored.
  // "closed" dismisses the dialog, so row 3 keeps its default function and caption.
  const Case cases[] = {
      {"OK at once", 1040, 2, false, {}, {}, true, "CPI: 400", FixedCpiFunction(400, 400)},
      {"linked 800", 1039, 1, false, "800", {}, true, "CPI: 800", FixedCpiFunction(800, 800)},
      {"separate", 1042, 4, true, "800", "1600", true, "X: 800, Y: 1600", FixedCpiFunction(800, 1600)},
      {"above range", 1039, 1, false, "99999", {}, true, "CPI: 40000", FixedCpiFunction(40000, 40000)},
      {"closed", 1041, 3, false, "900", {}, false, "FORWARD", kForward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadDefaultConfig(g_config);
    page_->LoadFromConfig();
    const MouseConfig before = g_config;
    // Registered before Choose, because choosing FIXED CPI opens this dialog while the menu click
    // is still being handled.
    OnModal<CFixedCPI>([&c](CFixedCPI& dialog) {
      // Box 1063 in the dialog unlinks X from Y, so a separate Y can be typed.
      if (c.separate) QTest::mouseClick(dialog.findChild<QCheckBox*>("1063"), Qt::LeftButton);
      // Edit 1078 takes X and 1079 takes Y. A null text leaves that edit as the dialog showed it.
      for (auto [id, text] : {std::pair{"1078", c.x}, std::pair{"1079", c.y}}) {
        if (text.isNull()) continue;
        auto* edit = dialog.findChild<QLineEdit*>(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
      }
      if (c.ok) {
        // Button 1039 in the dialog is OK.
        QTest::mouseClick(dialog.findChild<QPushButton*>("1039"), Qt::LeftButton);
      } else {
        dialog.close();
      }
    });
    Choose(c.buttonId, {"CPI", "FIXED CPI"});

    MouseConfig expected = before;
    // Only the slot's function bytes are rewritten, so its loaded filter is expected to stay.
    WriteFunction(expected.button[c.slot], c.function);
    EXPECT_EQ(g_config, expected);
    EXPECT_EQ(Caption(c.buttonId), c.caption);
  }
}

TEST_F(ButtonMappingPageTest, KeyboardKeyDialogResultsReachTheSlot) {
  struct Case {
    const char* name;
    std::u16string text;
    std::uint8_t modifiers;
    std::uint16_t vk;
    bool ok;
    QString caption;  // right after the dialog
    std::optional<ButtonFunction> function;
    QString reloaded;  // after the next LoadFromConfig
  };
  const Case cases[] = {
      {"Shift, Ctrl and A", u"Shift+CTRL+A", 0x03, 65, true, "Shift+CTRL+A", ButtonFunction{0x02, 0x03, 4, 0},
       "Shift+A"},
      {"Left Shift alone", u"Left Shift", 0x00, 160, true, "Left Shift", ButtonFunction{0x02, 0x02, 225, 0},
       "Left Shift"},
      {"modifier without a key", u"CTRL+", 0x01, 0, true, "CTRL+", ButtonFunction{0x02, 0x01, 0, 0}, "Ctrl+"},
      {"empty text", u"", 0x00, 65, true, "MIDDLE CLICK", std::nullopt, "MIDDLE CLICK"},
      {"cancelled", u"A", 0x00, 65, false, "MIDDLE CLICK", std::nullopt, "MIDDLE CLICK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadDefaultConfig(g_config);
    page_->LoadFromConfig();
    const MouseConfig before = g_config;
    OnModal<CKeyboard>([&c](CKeyboard& dialog) {
      // These globals are what the page reads for the result. The dialog is then ended at once,
      // without any typing.
      keyText = c.text;
      modifierBits = c.modifiers;
      capturedKey = c.vk;
      dialog.done(c.ok ? QDialog::Accepted : QDialog::Rejected);
    });
    // Row 2 (button 1040) edits slot 2.
    Choose(1040, {"KEYBOARD KEY"});

    MouseConfig expected = before;
    if (c.function) WriteFunction(expected.button[2], *c.function);
    EXPECT_EQ(g_config, expected);
    EXPECT_EQ(Caption(1040), c.caption);
    // Reloading shows the caption the stored bytes produce, which can differ from the dialog's
    // text.
    page_->LoadFromConfig();
    EXPECT_EQ(Caption(1040), c.reloaded);
  }
}

// Through the real dialog: a modifier ticked with no key this use stores no key, even when an earlier use left one.
TEST_F(ButtonMappingPageTest, ModifierWithoutAKeyStoresUsageZero) {
  page_->LoadFromConfig();
  // A key left from an earlier use of the dialog.
  capturedKey = 65;
  OnModal<CKeyboard>([](CKeyboard& dialog) {
    // Box 1076 in the keyboard dialog is the modifier that yields "CTRL+", and button 1039 is its
    // OK.
    QTest::mouseClick(dialog.findChild<QCheckBox*>("1076"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("1039"), Qt::LeftButton);
  });
  Choose(1041, {"KEYBOARD KEY"});
  EXPECT_EQ(Caption(1041), "CTRL+");
  // Slot 3 keeps its SetUp filter 0x23 and stores modifiers 0x01 with usage 0, not the earlier
  // key.
  EXPECT_EQ(g_config.button[3], Slot({SlotKind::Keyboard, 0x01, 0, 0}, 0x23));
}

TEST_F(ButtonMappingPageTest, EnableMappingControlsCoversTheBoxAndTheSixButtons) {
  // The Left-handed box 1028 and the six row buttons 1039 to 1044 are enabled and disabled
  // together.
  page_->EnableMappingControls(false);
  EXPECT_FALSE(Control<QCheckBox>(1028)->isEnabled());
  for (int id = 1039; id <= 1044; ++id)
    EXPECT_FALSE(Control(id)->isEnabled()) << id;
  page_->EnableMappingControls(true);
  EXPECT_TRUE(Control<QCheckBox>(1028)->isEnabled());
  for (int id = 1039; id <= 1044; ++id)
    EXPECT_TRUE(Control(id)->isEnabled()) << id;
}

}  // namespace
}  // namespace qm4::ui
