// The "  Buttons  " page: multiclick filters, switch modes, slam-click filter and their acknowledgement.
#pragma once

#include <array>
#include <cstdint>

#include "config/mouse_config.h"
#include "ui/pages/tab_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace qm4::ui {

// Items of the two "SPDT:" combos, by index.
enum SpdtMode : int { kSpdtOff = 0, kSpdtVeloSpeed = 1, kSpdtVeloSafe = 2 };

// The Buttons tab page.
class CDlgDeb : public TabPage {
  Q_OBJECT

 public:
  // Rows in the order left, right, middle, forward, back; row i edits button slot i.
  static constexpr int kRowCount = 5;

  explicit CDlgDeb(QWidget* parent = nullptr);
  ~CDlgDeb() override;

  // Shows g_config without changing it: out-of-range filter bytes are shown clamped.
  void LoadFromConfig();
  void StoreToConfig(MouseConfig& config);
  // Sliders, edit boxes and "SPDT:" combos; a left or right row in a switch mode keeps its slider and box disabled.
  void EnableMulticlickControls(bool enable);
  // "Slamclick Filter" and the acknowledgement checkbox (1064), which the main window enables, reads and hides.
  QCheckBox* slamclickCheck() const;
  QCheckBox* ackCheck() const;

 private:
  // One multiclick row; spdt is null for the rows without a switch mode.
  struct Row {
    QSlider* slider = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* spdt = nullptr;
  };

  void OnSliderMoved(int row);
  void OnEditChanged(int row);
  void OnSpdtChanged(int row);
  void OnSlamclickClicked();
  void OnAckClicked();
  // Moves a slider without raising its movement handling.
  void SetSliderPosition(int row, int value);
  // Writes a number into a row's edit box with updatingControls set.
  void WriteEditValue(int row, int value);
  // The filter byte a left or right row stands for: its switch mode, or the slider's position.
  std::uint8_t RowFilter(int row) const;

  std::array<Row, kRowCount> rows_{};
  QCheckBox* slamclick_ = nullptr;
  QCheckBox* ack_ = nullptr;

  std::array<std::uint8_t, kRowCount> multiclickValue{8, 8, 8, 8, 8};
  int acknowledgementFlag = 0;
  // Set while the page writes into one of its edit boxes, so that the box's change is not taken as typed.
  int updatingControls = 0;
};

}  // namespace qm4::ui
