// A window held at one size: fixed size hints, no maximize hint, and a filter that undoes maximizing.
#include "ui/controls/fixed_size_window.h"

#include <QEvent>
#include <QWidget>

namespace qm4::ui {
namespace {

// Puts a window back to its normal state whenever it is maximized or made full screen; owned by the window.
class FixedSizeFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) {
      auto* window = static_cast<QWidget*>(watched);
      const Qt::WindowStates state = window->windowState();
      if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        window->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void KeepFixedSize(QWidget* window) {
  window->setFixedSize(window->size());
  window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  window->installEventFilter(new FixedSizeFilter(window));
}

}  // namespace qm4::ui
