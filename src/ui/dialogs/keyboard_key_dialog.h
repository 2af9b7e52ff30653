// "KEYBOARD KEY": a modal pop-up that shows the last key pressed or released anywhere on the desktop and lets the
// user add Shift, Ctrl, Win and Alt.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

namespace qm4::ui {

// The results of the last "OK", read by the Button Mapping page right after the dialog ends with OK.
// capturedKey: Windows virtual-key code of the last key event (kept between uses); keyText: the modifier prefixes
// followed by the key's name; modifierBits: ModifierBits of the ticked boxes.
extern std::uint16_t capturedKey;
extern std::u16string keyText;
extern std::uint8_t modifierBits;

// The KEYBOARD KEY dialog; captures keys exactly while it exists.
class CKeyboard : public QDialog {
  Q_OBJECT

 public:
  explicit CKeyboard(QWidget* parent = nullptr);
  ~CKeyboard() override;
};

}  // namespace qm4::ui
