// The KEYBOARD KEY dialog: desktop-wide key capture while it is open, four modifier boxes and the result globals.
#include "ui/dialogs/keyboard_key_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <utility>

#include "config/button_functions.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/config_text.h"
#include "ui/controls/dialog_units.h"
#include "ui/dialogs/key_capture.h"

namespace qm4::ui {

std::uint16_t capturedKey = 0;
std::u16string keyText;
std::uint8_t modifierBits = 0;

namespace {

QCheckBox* MakeCheckBox(QWidget* parent, const DialogUnits& units, const char* id, const QString& text, int x, int y,
                        int width, int height) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(id));
  units.Place(box, x, y, width, height);
  return box;
}

}  // namespace

CKeyboard::CKeyboard(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QCoreApplication::translate("qm4::ui::CKeyboard", "KEYBOARD KEY"));
  setObjectName(QStringLiteral("152"));
  setFont(DialogFont());
  const DialogUnits units(font());
  setFixedSize(units.MapSize(241, 143));

  auto* prompt = new QLabel(QCoreApplication::translate("qm4::ui::CKeyboard", "Enter a key:"), this);
  units.Place(prompt, 31, 30, 39, 8);

  keyName_ = new QLabel(this);
  keyName_->setObjectName(QStringLiteral("1074"));
  keyName_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  units.Place(keyName_, 76, 29, 62, 12);

  shift_ =
      MakeCheckBox(this, units, "1075", QCoreApplication::translate("qm4::ui::CKeyboard", "SHIFT"), 32, 68, 35, 10);
  ctrl_ = MakeCheckBox(this, units, "1076", QCoreApplication::translate("qm4::ui::CKeyboard", "CTRL"), 78, 68, 32, 10);
  win_ = MakeCheckBox(this, units, "1077", QCoreApplication::translate("qm4::ui::CKeyboard", "WIN"), 125, 68, 30, 10);
  alt_ = MakeCheckBox(this, units, "1078", QCoreApplication::translate("qm4::ui::CKeyboard", "ALT"), 174, 68, 28, 10);

  ok_ = new QPushButton(QCoreApplication::translate("qm4::ui::CKeyboard", "OK"), this);
  ok_->setObjectName(QStringLiteral("1039"));
  // Enter must not confirm the dialog, so no button is the default one.
  ok_->setAutoDefault(false);
  ok_->setDefault(false);
  units.Place(ok_, 147, 102, 50, 14);
  connect(ok_, &QPushButton::clicked, this, &CKeyboard::OnClickedOk);

  // The key label speaks the key it shows; the check boxes and "OK" speak their texts.
  SetAccessibleText(keyName_, QString(),
                    QCoreApplication::translate("qm4::ui::CKeyboard", "The key pressed or released last"));
  ChainTabOrder({shift_, ctrl_, win_, alt_, ok_});

  InstallHook();
}

CKeyboard::~CKeyboard() {
  RemoveHook();
}

void CKeyboard::InstallHook() {
  RemoveHook();
  keyArrivedThisUse_ = false;
  g_keyboardHook = KeyCapture::Start(&KeyboardHookProc);
  if (g_keyboardHook) {
    g_hookTarget = this;
  } else {
    hookFailedUnreported_ = true;
  }
}

void CKeyboard::RemoveHook() {
  g_keyboardHook.reset();
  g_hookTarget = nullptr;
}

void CKeyboard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // restored from minimised: still the same use
  // Shown again after it ended: a new use, which opens like a new dialog, with a capture of its own.
  if (g_hookTarget != this && !hookFailedUnreported_) {
    keyName_->clear();
    shownKey_.clear();
    for (QCheckBox* box : {shift_, ctrl_, win_, alt_})
      box->setChecked(false);
    InstallHook();
  }
  if (hookFailedUnreported_) {
    hookFailedUnreported_ = false;
    // Reported once the dialog is on screen, so the message sits over it; the dialog keeps working afterwards.
    QTimer::singleShot(0, this, [this] {
      QMessageBox box(QMessageBox::NoIcon, windowTitle(),
                      QCoreApplication::translate("qm4::ui::CKeyboard", "hook failed."), QMessageBox::Ok, this);
      box.exec();
    });
  }
}

void CKeyboard::done(int result) {
  RemoveHook();
  QDialog::done(result);
}

bool CKeyboard::event(QEvent* event) {
  if (event->type() == CapturedKeyEvent::kType) {
    // Presses and releases alike: the last key event wins. Whether the key went up does not matter here.
    OnCapturedKey(static_cast<CapturedKeyEvent*>(event)->vk());
    return true;
  }
  return QDialog::event(event);
}

void CKeyboard::OnCapturedKey(std::uint16_t vk) {
  // A key without a name changes nothing: the label, the key and whether this use has one stay as they were, so the
  // caption at "OK" never hides the key that would be stored.
  std::u16string name = VirtualKeyName(vk);
  if (name.empty()) return;
  keyArrivedThisUse_ = true;
  capturedKey = vk;
  keyText = std::move(name);
  shownKey_ = keyText;
  keyName_->setText(ConfigText(keyText));
}

void CKeyboard::keyPressEvent(QKeyEvent* event) {
  // Escape does not cancel and Enter does not confirm; both have already been captured like any other key.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CKeyboard::OnClickedOk() {
  struct Modifier {
    const QCheckBox* box;
    const char16_t* prefix;
    std::uint8_t bit;
  };
  const Modifier modifiers[] = {
      {shift_, u"Shift+", ModifierBits::Shift},
      {ctrl_, u"CTRL+", ModifierBits::Ctrl},
      {win_, u"Win+", ModifierBits::Win},
      {alt_, u"Alt+", ModifierBits::Alt},
  };

  const std::u16string& name = shownKey_;
  std::u16string prefix;
  modifierBits = 0;
  for (const Modifier& modifier : modifiers) {
    if (!modifier.box->isChecked()) continue;
    prefix += modifier.prefix;
    modifierBits |= modifier.bit;
  }
  keyText = prefix + name;
  // A key left over from an earlier use would otherwise be stored under this use's modifiers. Without a ticked box
  // the text is empty and nothing is stored, so the key is kept.
  if (!keyArrivedThisUse_ && modifierBits != 0) capturedKey = 0;
  accept();
}

}  // namespace qm4::ui
