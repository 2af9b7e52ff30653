// The "  Advanced Sensor  " page: motion sync, max fps, angle tuning, CPI downshift and smoothing tuning.
#pragma once

#include <QWidget>
#include <cstdint>

#include "config/mouse_config.h"

class QCheckBox;

namespace qm4::ui {

// The Advanced Sensor tab page.
class CSupportDlg : public QWidget {
  Q_OBJECT

 public:
  explicit CSupportDlg(QWidget* parent = nullptr);
  ~CSupportDlg() override;

  void LoadFromConfig();
  void StoreToConfig(MouseConfig& config);
  void EnableControls(bool enable);
};

}  // namespace qm4::ui
