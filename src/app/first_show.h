// Makes a window ready for its first show while what it is to show is still on its way.
#pragma once

class QEventLoop;
class QWidget;

namespace qm4::app {

// Does ahead of time what a window's first show does before it paints (styles, layouts, the native window and its
// cursors, the backing store's memory), then waits in the event loop for the content, so that the show paints at once.
class FirstShow {
 public:
  explicit FirstShow(QWidget& window) : window_(window) {}

  // Prepares the window, then runs the event loop until Ready() is called or capMs pass. Returns at once when the
  // content is ready already.
  void Wait(int capMs);
  // The content is there: a Wait in progress returns.
  void Ready();

 private:
  void Prepare();
  // Fills the next band of the backing store with the background; false once there is no more to fill.
  bool PrefillBand();

  QWidget& window_;
  bool ready_ = false;
  QEventLoop* loop_ = nullptr;
  int prefilledRows_ = 0;
};

}  // namespace qm4::app
