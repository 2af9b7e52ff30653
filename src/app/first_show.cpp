// The first show's preparation: the native window with both cursors, and the backing store filled band by band.
#include "app/first_show.h"

#include <QBackingStore>
#include <QEventLoop>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace qm4::app {

namespace {

// Rows of the backing store filled per turn of the event loop while the content is on its way: about a millisecond.
constexpr int kPrefillBandRows = 64;

}  // namespace

void FirstShow::Prepare() {
  window_.ensurePolished();
  // The native window is made with the arrow and then given its own cursor back (the busy one while the mouse is
  // read), so that both cursors are loaded now rather than when the content comes.
  const bool ownCursor = window_.testAttribute(Qt::WA_SetCursor);
  const QCursor own = window_.cursor();
  if (ownCursor) window_.unsetCursor();
  static_cast<void>(window_.winId());
  if (ownCursor) window_.setCursor(own);
}

bool FirstShow::PrefillBand() {
  QBackingStore* store = window_.backingStore();
  const int height = window_.height();
  if (store == nullptr || window_.isVisible() || prefilledRows_ >= height) return false;
  if (prefilledRows_ == 0) store->resize(window_.size());
  const QRect band(0, prefilledRows_, window_.width(), std::min(kPrefillBandRows, height - prefilledRows_));
  store->beginPaint(QRegion(band));
  if (QPaintDevice* device = store->paintDevice()) {
    QPainter painter(device);
    painter.fillRect(band, window_.palette().window());
  }
  store->endPaint();
  prefilledRows_ = band.y() + band.height();
  return prefilledRows_ < height;
}

void FirstShow::Wait(int capMs) {
  Prepare();
  if (ready_) return;
  QEventLoop loop;
  loop_ = &loop;
  QTimer::singleShot(capMs, &loop, &QEventLoop::quit);
  // Meanwhile the backing store is filled with the background, a band per turn of the loop: the first paint would
  // otherwise fault its memory in page by page between the show and the first frame. A band is short, so the
  // content waits for one at most. The first frame repaints it all.
  QTimer prefill;
  prefill.setInterval(0);
  QObject::connect(&prefill, &QTimer::timeout, &loop, [this, &prefill] {
    if (!PrefillBand()) prefill.stop();
  });
  prefill.start();
  loop.exec();
  loop_ = nullptr;
}

void FirstShow::Ready() {
  ready_ = true;
  if (loop_ != nullptr) loop_->quit();
}

}  // namespace qm4::app
