// What the fuzz targets that drive the main window share: one offscreen QApplication for the whole run, and per
// input a fresh virtual mouse, the recorded waits and a window that has shown its start-up read.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"
#include "support/recording_sleeper.h"
#include "support/reset.h"

namespace qm4::fuzzing {

// Creates the application once, on the offscreen platform; call from LLVMFuzzerInitialize.
inline void StartApplication(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
}

// Runs the event loop until pred holds; false after 10 s.
inline bool RunUntil(const std::function<bool()>& pred) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A window on a virtual mouse, the program state reset before and after.
class WindowOnMouse {
 public:
  explicit WindowOnMouse(const ConfigBlock* stored = nullptr) {
    testing::ResetProgramState();
    if (stored != nullptr) mouse.SetStoredBlock(*stored);
    device::SetHidBackend(&mouse);
    device::SetSleeper(&sleeper);
    window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
    Settle();
  }
  ~WindowOnMouse() {
    window.reset();
    testing::ResetProgramState();
  }
  WindowOnMouse(const WindowOnMouse&) = delete;
  WindowOnMouse& operator=(const WindowOnMouse&) = delete;

  // Waits until every device operation has ended and its result is shown; a hang is a finding.
  void Settle() {
    if (!RunUntil([this] { return window->Idle(); })) __builtin_trap();
  }

  device::VirtualMouse mouse;
  testing::RecordingSleeper sleeper;
  std::unique_ptr<app::CUpdaterDlg> window;
};

}  // namespace qm4::fuzzing
