// The "  Basic  " page: CPI levels, active level, polling rate, lift-off distance, angle snapping, LED.
#pragma once

#include <QWidget>
#include <cstdint>

#include "config/mouse_config.h"

class QCheckBox;

namespace qm4::ui {

// The Basic tab page.
class CSensorDlg : public QWidget {
  Q_OBJECT

 public:
  explicit CSensorDlg(QWidget* parent = nullptr);
  ~CSensorDlg() override;

  void LoadFromConfig();
  void StoreToConfig(MouseConfig& config);
  void EnableControls(bool enable);
  // The mouse reported another active level (event 2).
  void SetActiveLevelFromDevice(std::uint8_t level);
  // Selects a polling-rate item (0 "125Hz" .. 6 "8000Hz") without running the page's selection handling.
  void SelectPollingIndex(int index);
};

}  // namespace qm4::ui
