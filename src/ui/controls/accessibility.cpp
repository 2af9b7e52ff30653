// Accessible names, descriptions and tab order for the tool's windows.
#include "ui/controls/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QWidget>

namespace qm4::ui {

namespace {

// A combo box that cannot be edited, for a screen reader. Qt's own interface names the box by its current item and
// offers no text and no selected child, so a reader that names the box by its label (Orca does) finds no value to
// speak; this one keeps the name and the actions and also offers the current item as a text that cannot be edited.
class ComboBoxAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value || (kind == QAccessible::Name && combo()->accessibleName().isEmpty()))
      return combo()->currentText();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = combo()->view()->isVisible();
    return state;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      combo()->showPopup();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

  // The current item as a text without a caret or a selection.
  QString text(int start, int end) const override { return combo()->currentText().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(combo()->currentText().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* ComboBoxAccessibleFactory(const QString&, QObject* object) {
  auto* combo = qobject_cast<QComboBox*>(object);
  if (combo && !combo->isEditable()) return new ComboBoxAccessible(combo);
  return nullptr;
}

}  // namespace

void InstallComboBoxAccessible() {
  static const bool installed = (QAccessible::installFactory(&ComboBoxAccessibleFactory), true);
  Q_UNUSED(installed);
}

void SetAccessibleText(QWidget* control, const QString& name, const QString& description) {
  control->setAccessibleName(name);
  control->setAccessibleDescription(description);
}

void ChainTabOrder(std::span<QWidget* const> controls) {
  for (std::size_t i = 1; i < controls.size(); ++i)
    QWidget::setTabOrder(controls[i - 1], controls[i]);
}

}  // namespace qm4::ui
