// The "  Buttons  " page: multiclick filters, switch modes, slam-click filter and their acknowledgement.
#pragma once

#include <QWidget>
#include <cstdint>

#include "config/mouse_config.h"

class QCheckBox;

namespace qm4::ui {

// The Buttons tab page.
class CDlgDeb : public QWidget {
  Q_OBJECT

 public:
  explicit CDlgDeb(QWidget* parent = nullptr);
  ~CDlgDeb() override;

  void LoadFromConfig();
  void StoreToConfig(MouseConfig& config);
  void EnableMulticlickControls(bool enable);
  // "Slamclick Filter" and the acknowledgement checkbox (1064), which the main window enables, reads and hides.
  QCheckBox* slamclickCheck() const;
  QCheckBox* ackCheck() const;
};

}  // namespace qm4::ui
