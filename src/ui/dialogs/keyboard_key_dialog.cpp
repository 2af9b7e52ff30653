// Placeholder until the dialog is built.
#include "ui/dialogs/keyboard_key_dialog.h"

namespace qm4::ui {

std::uint16_t capturedKey = 0;
std::u16string keyText;
std::uint8_t modifierBits = 0;

CKeyboard::CKeyboard(QWidget* parent) : QDialog(parent) {}
CKeyboard::~CKeyboard() = default;

}  // namespace qm4::ui
