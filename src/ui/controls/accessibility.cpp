// Accessible names, descriptions and tab order for the tool's windows.
#include "ui/controls/accessibility.h"

#include <QWidget>

namespace qm4::ui {

void SetAccessibleText(QWidget* control, const QString& name, const QString& description) {
  control->setAccessibleName(name);
  control->setAccessibleDescription(description);
}

void ChainTabOrder(std::span<QWidget* const> controls) {
  for (std::size_t i = 1; i < controls.size(); ++i)
    QWidget::setTabOrder(controls[i - 1], controls[i]);
}

}  // namespace qm4::ui
