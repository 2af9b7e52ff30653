// The tab pages' shared base: font and the Esc and Enter keys.
#include "ui/pages/tab_page.h"

#include <QKeyEvent>

#include "ui/controls/dialog_keys.h"
#include "ui/controls/dialog_units.h"

namespace qm4::ui {

TabPage::TabPage(QWidget* parent) : QWidget(parent) {
  setFont(DialogFont());
}

TabPage::~TabPage() = default;

void TabPage::keyPressEvent(QKeyEvent* event) {
  if (!IsEscapeOrEnter(event->key())) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (event->key() != Qt::Key_Escape) OnEnterKey();
  event->accept();
}

void TabPage::OnEnterKey() {}

}  // namespace qm4::ui
