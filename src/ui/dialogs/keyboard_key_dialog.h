// "KEYBOARD KEY": a modal pop-up that shows the last key pressed or released anywhere on the desktop and lets the
// user add Shift, Ctrl, Win and Alt.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qm4::ui {

// The results of the last "OK", read by the Button Mapping page right after the dialog ends with OK.
// capturedKey: Windows virtual-key code of the last named key event (kept between uses); keyText: the modifier prefixes
// followed by the key's name; modifierBits: ModifierBits of the ticked boxes.
extern std::uint16_t capturedKey;
extern std::u16string keyText;
extern std::uint8_t modifierBits;

// The KEYBOARD KEY dialog; captures keys exactly while it exists.
//
// The capture starts when the dialog is built (and again when it is shown after it ended) and stops when it ends,
// whichever way, or is destroyed. Only the "OK" button confirms; Enter and Escape do nothing, the close box cancels.
// A key without a name is ignored. At "OK" with a box ticked, a use of the dialog in which no named key arrived
// leaves capturedKey 0, so modifiers alone store no key.
class CKeyboard : public QDialog {
  Q_OBJECT

 public:
  explicit CKeyboard(QWidget* parent = nullptr);
  ~CKeyboard() override;

  void done(int result) override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void InstallHook();
  void RemoveHook();
  void OnCapturedKey(std::uint16_t vk);
  void OnClickedOk();

  QLabel* keyName_;
  QCheckBox* shift_;
  QCheckBox* ctrl_;
  QCheckBox* win_;
  QCheckBox* alt_;
  QPushButton* ok_;
  bool keyArrivedThisUse_ = false;
  // The English name of the key the label shows in the user's language; the caption stores the English name.
  std::u16string shownKey_;
  bool hookFailedUnreported_ = false;
};

}  // namespace qm4::ui
