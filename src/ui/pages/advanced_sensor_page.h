// The "  Advanced Sensor  " page: motion sync, max fps, angle tuning, CPI downshift and smoothing tuning.
#pragma once

#include <cstdint>

#include "config/mouse_config.h"
#include "ui/pages/tab_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace qm4::ui {

// The Advanced Sensor tab page.
class CSupportDlg : public TabPage {
  Q_OBJECT

 public:
  explicit CSupportDlg(QWidget* parent = nullptr);
  ~CSupportDlg() override;

  // Shows g_config. A stored angle outside -127..127 is shown as 0 and, when that changes the edit box, put into
  // g_config as 0.
  void LoadFromConfig();
  // Copies the controls into the record; bits 4..7 of sensorTuning and the other bits of filterFlags are kept.
  void StoreToConfig(MouseConfig& config);
  void EnableControls(bool enable);

 private:
  void OnMotionSyncClicked();
  void OnForceMaxFpsClicked();
  void OnTuningComboChanged();
  void OnSliderMoved();
  void OnEditChanged();
  // Moves the slider without raising its movement handling.
  void SetSliderPosition(int value);
  // Bits 0..3 of sensorTuning as the two combos stand.
  std::uint8_t TuningBits() const;

  QComboBox* downshiftCombo_ = nullptr;
  QComboBox* smoothingCombo_ = nullptr;
  QCheckBox* jitterCheck_ = nullptr;
  QCheckBox* motionSyncCheck_ = nullptr;
  QCheckBox* forceMaxFpsCheck_ = nullptr;
  QCheckBox* glassModeCheck_ = nullptr;
  QSlider* angleSlider_ = nullptr;
  QLineEdit* angleEdit_ = nullptr;

  // The "Motion Sync" checkbox's state as last exchanged with it.
  int motionSyncFlag = 0;
  int angleTuningValue = 0;
};

}  // namespace qm4::ui
