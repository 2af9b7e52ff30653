// The dispatch pump: the queue's eventfd, watched by a socket notifier, and a short retry while a dialog is open.
#include "app/dispatch_pump.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace qm4::app {

namespace {

// While a modal dialog or a menu runs its own loop, dispatched calls wait; this is how often they look again.
constexpr int kDispatchRetryMs = 20;

bool DialogOrMenuOpen() {
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

}  // namespace

DispatchPump::DispatchPump(device::DispatchQueue& queue, QObject* parent) : QObject(parent), queue_(queue) {
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  retry_->setInterval(kDispatchRetryMs);
  connect(retry_, &QTimer::timeout, this, &DispatchPump::RunDispatched);
  notifier_ = new QSocketNotifier(static_cast<qintptr>(queue_.fd()), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &DispatchPump::RunDispatched);
  // What came before the pump existed is taken at once.
  if (!queue_.Empty()) retry_->start(0);
}

void DispatchPump::Stop() {
  notifier_->setEnabled(false);
  retry_->stop();
}

void DispatchPump::RunDispatched() {
  queue_.Acknowledge();
  if (dispatching_) return;  // the call in progress has opened a loop of its own; the rest waits for it
  if (DialogOrMenuOpen()) {
    if (!queue_.Empty()) retry_->start(kDispatchRetryMs);
    return;
  }
  dispatching_ = true;
  while (std::function<void()> call = queue_.TakeOne()) {
    call();
    if (DialogOrMenuOpen()) break;
  }
  dispatching_ = false;
  if (!queue_.Empty()) retry_->start(kDispatchRetryMs);
}

}  // namespace qm4::app
