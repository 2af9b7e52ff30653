// The level radio and what a screen reader sees of it.
#include "ui/controls/level_radio.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace qm4::ui {

namespace {

// Qt would call a radio that is not auto-exclusive a check box; this one says it is a radio button, whether it is
// checked, and that it can be pressed.
class LevelRadioAccessible final : public QAccessibleWidget {
 public:
  explicit LevelRadioAccessible(LevelRadio* radio) : QAccessibleWidget(radio, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = radio()->isChecked();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == pressAction() && radio()->isEnabled()) {
      radio()->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  LevelRadio* radio() const { return static_cast<LevelRadio*>(widget()); }
};

QAccessibleInterface* LevelRadioAccessibleFactory(const QString&, QObject* object) {
  if (auto* radio = qobject_cast<LevelRadio*>(object)) return new LevelRadioAccessible(radio);
  return nullptr;
}

}  // namespace

LevelRadio::LevelRadio(QWidget* parent) : QRadioButton(parent) {
  // Installed before the first radio can be asked for; Qt owns the interfaces the factory makes.
  static const bool factoryInstalled = (QAccessible::installFactory(&LevelRadioAccessibleFactory), true);
  Q_UNUSED(factoryInstalled);
  setAutoExclusive(false);
}

LevelRadio::~LevelRadio() = default;

void LevelRadio::nextCheckState() {
  setChecked(true);
}

bool LevelRadio::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

}  // namespace qm4::ui
