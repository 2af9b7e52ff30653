// Takes the calls that the device threads hand to the user-interface thread, one at a time and in order.
#pragma once

#include <QObject>

#include "device/dispatch_queue.h"

class QSocketNotifier;
class QTimer;

namespace qm4::app {

// Drains a DispatchQueue on the user-interface thread when its descriptor becomes readable. A call never runs inside
// another one, nor while a modal dialog or a menu runs its own loop: the rest waits until that has closed.
class DispatchPump : public QObject {
  Q_OBJECT

 public:
  DispatchPump(device::DispatchQueue& queue, QObject* parent);
  // Stops taking calls (the window is going away).
  void Stop();

 private:
  void RunDispatched();

  device::DispatchQueue& queue_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* retry_ = nullptr;
  bool dispatching_ = false;
};

}  // namespace qm4::app
