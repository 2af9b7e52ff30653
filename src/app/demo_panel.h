// The demo's control panel for the virtual mouse: plug it in and out, use its buttons, inject faults and watch the
// block it holds.
#pragma once

#include <QString>
#include <QWidget>

#include "config/mouse_config.h"
#include "device/backends/virtual_mouse.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qm4::app {

// A readable listing of every field of a settings record.
QString DescribeConfig(const MouseConfig& config);

// The virtual mouse's panel in the demo.
class DemoPanel : public QWidget {
  Q_OBJECT

 public:
  explicit DemoPanel(device::VirtualMouse& mouse, QWidget* parent = nullptr);
  ~DemoPanel() override;

  // Re-reads the block the mouse holds into the view.
  void Refresh();

 private:
  void TogglePlug();

  device::VirtualMouse& mouse_;
  QLabel* plugState_ = nullptr;
  QPushButton* plugButton_ = nullptr;
  QComboBox* pollingRate_ = nullptr;
  QSpinBox* busyPolls_ = nullptr;
  QSpinBox* failCalls_ = nullptr;
  QComboBox* failKind_ = nullptr;
  QPlainTextEdit* blockView_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
};

}  // namespace qm4::app
