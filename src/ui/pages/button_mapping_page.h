// The "  Button Mapping  " page: what the right, middle, side buttons and wheel do, and left-handed mode.
#pragma once

#include <QWidget>
#include <cstdint>

#include "config/mouse_config.h"

class QCheckBox;

namespace qm4::ui {

// The Button Mapping tab page.
class CMouseSet : public QWidget {
  Q_OBJECT

 public:
  explicit CMouseSet(QWidget* parent = nullptr);
  ~CMouseSet() override;

  void LoadFromConfig();
  // Enables "Left-handed Mode" (1028) and the six function buttons (1039-1044).
  void EnableMappingControls(bool enable);
};

}  // namespace qm4::ui
