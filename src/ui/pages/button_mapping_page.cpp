// The Button Mapping page: six rows of label and assignment button, the assignment menu and Left-handed Mode.
#include "ui/pages/button_mapping_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <span>
#include <vector>

#include "ui/controls/accessibility.h"
#include "ui/controls/config_text.h"
#include "ui/controls/dialog_units.h"
#include "ui/dialogs/fixed_cpi_dialog.h"
#include "ui/dialogs/keyboard_key_dialog.h"

namespace qm4::ui {

namespace {

// Maps six mouse buttons to functions held in g_config.button slots. Each row has a caption and a
// push button, and a click on that button opens one shared pop-up menu of functions. The clicked
// row sets currentSlot_. The chosen menu command comes back through OnCommand, which writes the
// function into that slot, relabels the row's button and refreshes the apply state. Row one stands
// for the right slot, or for the left slot in Left-handed Mode, where ToggleLeftHanded moves the
// row's function between the two. LoadFromConfig rebuilds the mode and captions from g_config, and
// caption changes are followed by NameButtons so screen-reader names keep up.
constexpr int kLeftSlot = 0;
constexpr int kRightSlot = 1;

// A menu item that writes a fixed function.
struct MenuItem {
  // Stored as the menu action's data and matched by FindItem; OnCommand also tests the same number
  // against the box and button ids, so a menu number equal to one of those would take both paths.
  int command;
  ButtonFunction function;
};
constexpr MenuItem kMouseItems[] = {
    {8001, kLeftClick}, {8002, kRightClick}, {8003, kMiddleClick}, {8004, kForward},
    {8005, kBack},      {8006, kScrollUp},   {8007, kScrollDown},
};
constexpr MenuItem kMediaItems[] = {
    {8021, kPlayPause}, {8022, kNext},       {8023, kPrevious}, {8024, kMute},
    {8025, kVolumeUp},  {8026, kVolumeDown}, {8027, kBrowser},  {8028, kExplorer},
};
// These two are reached from the CPI submenu and the top menu rather than from a submenu table of
// their own, but FindItem still covers them here.
constexpr MenuItem kOtherItems[] = {{CMouseSet::kCmdCpiLoop, kCpiLoop}, {CMouseSet::kCmdDisable, kDisable}};

// Searches the mouse, media and other tables in turn and returns the first entry with that number;
// commands no table lists give nullptr and fall to OnCommand's other branches.
const MenuItem* FindItem(int command) {
  for (const auto& items : {std::span<const MenuItem>(kMouseItems), std::span<const MenuItem>(kMediaItems),
                            std::span<const MenuItem>(kOtherItems)}) {
    for (const MenuItem& item : items) {
      if (item.command == command) return &item;
    }
  }
  return nullptr;
}

QString Label(const ButtonFunction& function) {
  return ConfigText(FunctionLabel(function));
}

// One row: its label, where the label and the button stand (dialog units), the button's first caption and slot.
struct Row {
  const char* label;
  int labelX;
  int labelY;
  int buttonY;
  ButtonFunction initial;
  // Index into g_config.button; row 0's value is only its default, since at run time that row
  // follows currentSlot_ between the left and right slots.
  int slot;
};
constexpr Row kRows[CMouseSet::kAssignButtonCount] = {
    {QT_TRANSLATE_NOOP("qm4::ui::CMouseSet", "Right Button"), 25, 49, 46, kRightClick, kRightSlot},
    {QT_TRANSLATE_NOOP("qm4::ui::CMouseSet", "Middle Button"), 24, 72, 69, kMiddleClick, 2},
    {QT_TRANSLATE_NOOP("qm4::ui::CMouseSet", "Forward Button"), 24, 93, 91, kForward, 3},
    {QT_TRANSLATE_NOOP("qm4::ui::CMouseSet", "Back Button"), 24, 115, 113, kBack, 4},
    {QT_TRANSLATE_NOOP("qm4::ui::CMouseSet", "Wheel Up"), 24, 136, 134, kScrollUp, 6},
    {QT_TRANSLATE_NOOP("qm4::ui::CMouseSet", "Wheel Down"), 24, 158, 156, kScrollDown, 7},
};
constexpr int kButtonX = 90;
constexpr int kButtonWidth = 132;
constexpr int kButtonHeight = 14;
constexpr int kLabelWidth = 62;
constexpr int kLabelHeight = 8;
// Rows 5 and 6 are the wheel directions, which are never offered a fixed CPI.
constexpr int kFirstWheelRow = 4;

}  // namespace

CMouseSet::CMouseSet(QWidget* parent) : TabPage(parent) {
  const DialogUnits units(font());
  resize(units.MapSize(413, 262));

  leftHandedBox_ = new QCheckBox(QCoreApplication::translate("qm4::ui::CMouseSet", "Left-handed Mode"), this);
  leftHandedBox_->setObjectName(QString::number(kLeftHandedBox));
  units.Place(leftHandedBox_, 24, 18, 73, 10);
  // Ticked or unticked by the mouse, the keyboard or an accessible action alike; LoadFromConfig blocks it.
  connect(leftHandedBox_, &QCheckBox::toggled, this, [this] { OnCommand(kLeftHandedBox); });

  // Each button's id is kFirstAssignButton + row, which OpenAssignmentMenu and OnCommand turn back
  // into the row.
  for (int row = 0; row < kAssignButtonCount; ++row) {
    auto* label = new QLabel(QCoreApplication::translate("qm4::ui::CMouseSet", kRows[row].label), this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    units.Place(label, kRows[row].labelX, kRows[row].labelY, kLabelWidth, kLabelHeight);
    if (row == 0) label->setObjectName(QStringLiteral("1076"));
    labels_[row] = label;

    const int id = kFirstAssignButton + row;
    auto* button = new QPushButton(Label(kRows[row].initial), this);
    button->setObjectName(QString::number(id));
    // Enter on the page does nothing, a focused button included.
    button->setAutoDefault(false);
    units.Place(button, kButtonX, kRows[row].buttonY, kButtonWidth, kButtonHeight);
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    buttons_[row] = button;
  }
  // Accessible names join each label with its button's caption, so they are set once every row
  // exists.
  NameButtons();

  BuildMenu();
}

CMouseSet::~CMouseSet() = default;

// Every action carries its command number in data(), which OpenAssignmentMenu hands to OnCommand;
// fixedCpiAction_ is kept so it can be taken out of the CPI submenu and put back per row.
void CMouseSet::BuildMenu() {
  menu_ = new QMenu(this);
  mouseMenu_ = new QMenu(QCoreApplication::translate("qm4::ui::CMouseSet", "MOUSE"), this);
  for (const MenuItem& item : kMouseItems)
    mouseMenu_->addAction(Label(item.function))->setData(item.command);
  menu_->addMenu(mouseMenu_);
  menu_->addAction(QCoreApplication::translate("qm4::ui::CMouseSet", "KEYBOARD KEY"))->setData(kCmdKeyboardKey);

  cpiMenu_ = new QMenu(QCoreApplication::translate("qm4::ui::CMouseSet", "CPI"), this);
  cpiMenu_->addAction(Label(kCpiLoop))->setData(kCmdCpiLoop);
  fixedCpiAction_ = cpiMenu_->addAction(QCoreApplication::translate("qm4::ui::CMouseSet", "FIXED CPI"));
  fixedCpiAction_->setData(kCmdFixedCpi);
  menu_->addMenu(cpiMenu_);

  mediaMenu_ = new QMenu(QCoreApplication::translate("qm4::ui::CMouseSet", "MEDIA"), this);
  for (const MenuItem& item : kMediaItems)
    mediaMenu_->addAction(Label(item.function))->setData(item.command);
  menu_->addMenu(mediaMenu_);

  menu_->addAction(Label(kDisable))->setData(kCmdDisable);
}

void CMouseSet::LoadFromConfig() {
  const ButtonSlot& right = g_config.button[kRightSlot];
  // The right button doing a left click means the buttons are swapped; its parameters are not examined.
  const bool leftHanded = right.kind == kLeftClick.kind && right.code == kLeftClick.code;
  {
    const QSignalBlocker blocker(leftHandedBox_);
    leftHandedBox_->setChecked(leftHanded);
  }
  leftHanded_ = leftHanded ? 1 : 0;
  ShowRowOneLabel(leftHanded);
  currentSlot_ = leftHanded ? kLeftSlot : kRightSlot;

  for (int row = 0; row < kAssignButtonCount; ++row) {
    // Row 0 reads whichever slot the mode gives it; a function that SlotCaption has no caption for
    // leaves the button's text as it was.
    const int slot = row == 0 ? currentSlot_ : kRows[row].slot;
    if (const std::optional<QString> text = SlotCaption(FunctionOf(g_config.button[slot])))
      buttons_[row]->setText(*text);
  }
  NameButtons();
}

void CMouseSet::EnableMappingControls(bool enable) {
  leftHandedBox_->setEnabled(enable);
  for (QPushButton* button : buttons_)
    button->setEnabled(enable);
}

void CMouseSet::OpenAssignmentMenu(int buttonId) {
  const int row = buttonId - kFirstAssignButton;
  if (row < 0 || row >= kAssignButtonCount) return;
  // The box's current tick, not leftHanded_, decides row 0's slot here.
  currentSlot_ = row == 0 ? (leftHandedBox_->isChecked() ? kLeftSlot : kRightSlot) : kRows[row].slot;

  // With FIXED CPI present the CPI submenu has two actions, without it one, so the action is
  // re-added only when missing and never appears twice.
  if (row < kFirstWheelRow) {
    if (cpiMenu_->actions().size() < 2) cpiMenu_->addAction(fixedCpiAction_);
  } else {
    cpiMenu_->removeAction(fixedCpiAction_);
  }

  QPushButton* button = buttons_[row];
  // Screen readers announce the menu by this name when it opens.
  menu_->setAccessibleName(
      QCoreApplication::translate("qm4::ui::CMouseSet", "Functions for %1").arg(labels_[row]->text()));
  // An item triggered from outside the menu's own handling (an assistive technology's "press" action) neither ends
  // exec() nor becomes its result: the menus' signal, sent both ways, brings the choice and closes the menus.
  QPointer<QAction> chosen;
  std::vector<QMetaObject::Connection> connections;
  for (QMenu* menu : {menu_, mouseMenu_, cpiMenu_, mediaMenu_}) {
    connections.push_back(connect(menu, &QMenu::triggered, this, [this, &chosen](QAction* action) {
      chosen = action;
      for (QMenu* open : {mouseMenu_, cpiMenu_, mediaMenu_, menu_})
        open->close();
    }));
  }
  // Blocks until the menus close; the menu opens at the button's bottom-left corner.
  QAction* result = menu_->exec(button->mapToGlobal(QPoint(0, button->height())));
  for (const QMetaObject::Connection& connection : connections)
    disconnect(connection);
  // A choice caught by the signal wins; otherwise exec's own result is used, which is null when
  // the menu was dismissed.
  if (chosen == nullptr) chosen = result;
  // Re-enters OnCommand with the menu's command, which writes to the currentSlot_ chosen above.
  if (chosen != nullptr) OnCommand(chosen->data().toInt());
}

// Example: clicking the Forward row's button (kFirstAssignButton + 2) finds no item, updates the
// apply state, then opens the menu with currentSlot_ 3; picking command 8004 calls OnCommand
// again, which writes kForward to slot 3 and relabels that row.
void CMouseSet::OnCommand(int command) {
  if (const MenuItem* item = FindItem(command)) {
    AssignFunction(item->function);
    SetCurrentRowText(Label(item->function));
  } else if (command == kCmdFixedCpi) {
    RunFixedCpiDialog();
  } else if (command == kCmdKeyboardKey) {
    RunKeyboardDialog();
  }
  // Runs for every command, the box and button ids included, before those two kinds are acted on
  // below.
  UpdateApplyState();

  if (command == kLeftHandedBox) {
    ToggleLeftHanded();
  } else if (command >= kFirstAssignButton && command < kFirstAssignButton + kAssignButtonCount) {
    OpenAssignmentMenu(command);
  }
}

void CMouseSet::ToggleLeftHanded() {
  leftHanded_ = leftHandedBox_->isChecked() ? 1 : 0;
  ButtonSlot& left = g_config.button[kLeftSlot];
  ButtonSlot& right = g_config.button[kRightSlot];
  // Row 1's function moves to the other slot with all five fields; the slot left behind becomes a left click and
  // takes the moved slot's former filter.
  ButtonSlot& to = leftHanded_ != 0 ? left : right;
  ButtonSlot& from = leftHanded_ != 0 ? right : left;
  // Example, turning the mode on: left takes right's whole slot, and right becomes a left click
  // with left's old filter, so the two slots' filters trade places.
  const std::uint8_t toFilter = to.filter;
  to = from;
  WriteFunction(from, kLeftClick);
  from.filter = toFilter;
  // Row 0 now edits the slot that holds the moved function.
  currentSlot_ = leftHanded_ != 0 ? kLeftSlot : kRightSlot;
  ShowRowOneLabel(leftHanded_ != 0);
  UpdateApplyState();
}

void CMouseSet::OnEnterKey() {
  // Enter on a focused assignment button clicks it, which opens that row's menu; with focus
  // anywhere else Enter does nothing.
  const auto focused = std::find(buttons_.begin(), buttons_.end(), QApplication::focusWidget());
  if (focused != buttons_.end()) (*focused)->click();
}

void CMouseSet::ShowRowOneLabel(bool leftHanded) {
  labels_[0]->setText(leftHanded ? QCoreApplication::translate("qm4::ui::CMouseSet", "Left Button")
                                 : QCoreApplication::translate("qm4::ui::CMouseSet", "Right Button"));
  // Names include the label text, so they must be rebuilt after the label changes.
  NameButtons();
}

void CMouseSet::NameButtons() {
  for (int row = 0; row < kAssignButtonCount; ++row) {
    SetAccessibleText(
        buttons_[row],
        QCoreApplication::translate("qm4::ui::CMouseSet", "%1: %2").arg(labels_[row]->text(), buttons_[row]->text()),
        QCoreApplication::translate("qm4::ui::CMouseSet", "Space or Enter opens the functions to choose from"));
  }
}

void CMouseSet::AssignFunction(const ButtonFunction& function) {
  if (currentSlot_ < 0 || currentSlot_ >= kButtonSlotCount) return;
  // Keeps the function's first three fields and zeroes the fourth.
  WriteFunction(g_config.button[currentSlot_], {function.kind, function.code, function.param1, 0});
}

void CMouseSet::SetCurrentRowText(const QString& text) {
  if (QPushButton* button = ButtonForSlot(currentSlot_)) button->setText(text);
  NameButtons();
}

void CMouseSet::StoreKeyAssignment() {
  if (currentSlot_ < 0 || currentSlot_ >= kButtonSlotCount) return;
  // The function is built from modifierBits and capturedKey, which RunKeyboardDialog reads only
  // after the keyboard dialog is accepted.
  WriteFunction(g_config.button[currentSlot_], MakeKeyFunction(modifierBits, capturedKey));
}

void CMouseSet::RunFixedCpiDialog() {
  CFixedCPI dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Example: 800 and 800 show "CPI: 800"; 800 and 1600 show "X: 800, Y: 1600".
  const QString caption =
      fixedCpiX == fixedCpiY
          ? QCoreApplication::translate("qm4::ui::CMouseSet", "CPI: %1").arg(fixedCpiX)
          : QCoreApplication::translate("qm4::ui::CMouseSet", "X: %1, Y: %2").arg(fixedCpiX).arg(fixedCpiY);
  SetCurrentRowText(caption);
  if (currentSlot_ < 0 || currentSlot_ >= kButtonSlotCount) return;
  // Each value is narrowed to 16 bits before FixedCpiFunction builds the slot's contents.
  WriteFunction(g_config.button[currentSlot_],
                FixedCpiFunction(static_cast<std::uint16_t>(fixedCpiX), static_cast<std::uint16_t>(fixedCpiY)));
}

void CMouseSet::RunKeyboardDialog() {
  CKeyboard dialog(this);
  // A cancelled dialog or an empty key text leaves both the caption and the slot untouched.
  if (dialog.exec() != QDialog::Accepted || keyText.empty()) return;
  SetCurrentRowText(ConfigText(keyText));
  StoreKeyAssignment();
}

// The left slot is edited only through row 0, and the right slot also reaches row 0 through kRows;
// any slot that no row lists gives nullptr, and SetCurrentRowText then only refreshes the names.
QPushButton* CMouseSet::ButtonForSlot(int slot) const {
  if (slot == kLeftSlot) return buttons_[0];
  for (int row = 0; row < kAssignButtonCount; ++row) {
    if (kRows[row].slot == slot) return buttons_[row];
  }
  return nullptr;
}

}  // namespace qm4::ui
