// The "  Button Mapping  " page: what the right, middle, side buttons and wheel do, and left-handed mode.
#pragma once

#include <array>
#include <cstdint>

#include "config/button_functions.h"
#include "config/mouse_config.h"
#include "ui/pages/tab_page.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QString;

namespace qm4::ui {

// The Button Mapping tab page. Every choice is written into g_config at once; "APPLY" sends it.
class CMouseSet : public TabPage {
  Q_OBJECT

 public:
  // Menu commands, and the controls' resource numbers.
  static constexpr int kCmdKeyboardKey = 8040;
  static constexpr int kCmdCpiLoop = 8051;
  static constexpr int kCmdFixedCpi = 8052;
  static constexpr int kCmdDisable = 8060;
  static constexpr int kLeftHandedBox = 1028;
  static constexpr int kFirstAssignButton = 1039;
  static constexpr int kAssignButtonCount = 6;

  explicit CMouseSet(QWidget* parent = nullptr);
  ~CMouseSet() override;

  // Fills Left-handed Mode, the row-1 label, currentSlot and the six captions from g_config.
  void LoadFromConfig();
  // Enables "Left-handed Mode" (1028) and the six function buttons (1039-1044).
  void EnableMappingControls(bool enable);

  // The slot (0..4, 6 or 7) the next menu command is applied to.
  int currentSlot() const { return currentSlot_; }

  // The click on assignment button 1039..1044: picks the slot and opens the assignment menu below the button.
  // Blocks in the menu's event loop, and in a pop-up dialog when one is chosen.
  void OpenAssignmentMenu(int buttonId);
  // Every command that reaches the page: menu commands assign, then "APPLY" is re-evaluated, then button and
  // checkbox clicks go on to their handlers.
  void OnCommand(int command);
  // The click on "Left-handed Mode": moves row 1's function between the left and right button slots.
  void ToggleLeftHanded();

 protected:
  // Enter on an assignment button opens its menu, as Space does.
  void OnEnterKey() override;

 private:
  void BuildMenu();
  // Writes a function into slot currentSlot (param2 always 0); the slot's filter stays.
  void AssignFunction(const ButtonFunction& function);
  // Sets the caption of currentSlot's assignment button.
  void SetCurrentRowText(const QString& text);
  // Writes the key captured by the KEYBOARD KEY dialog into slot currentSlot.
  void StoreKeyAssignment();
  void RunFixedCpiDialog();
  void RunKeyboardDialog();
  QPushButton* ButtonForSlot(int slot) const;
  // Sets row 1's caption for the mode: "Left Button" or "Right Button".
  void ShowRowOneLabel(bool leftHanded);
  // Names each assignment button for a screen reader after its row and function ("Forward Button: FORWARD"); called
  // whenever a caption or row 1's label changes.
  void NameButtons();

  QMenu* mouseMenu_ = nullptr;
  QMenu* cpiMenu_ = nullptr;
  QMenu* mediaMenu_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* fixedCpiAction_ = nullptr;
  int currentSlot_ = 0;
  std::array<QLabel*, kAssignButtonCount> labels_{};
  std::int32_t leftHanded_ = 0;
  QCheckBox* leftHandedBox_ = nullptr;
  std::array<QPushButton*, kAssignButtonCount> buttons_{};
};

}  // namespace qm4::ui
