// The longest the window's event loop stops while the mouse is written, reset or plugged in, with the protocol's
// real waits. Prints "stall_ms OPERATION MS" lines for bench/run.sh.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/main_window.h"
#include "app/updater_app.h"
#include "config/mouse_config.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"
#include "ui/pages/basic_page.h"

namespace {

// Ticks every millisecond and keeps the longest gap between two ticks: how long the event loop was kept away.
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_ >= 0 && now - last_ > longest_) longest_ = now - last_;
      last_ = now;
    });
  }
  void Start() {
    longest_ = 0;
    last_ = -1;
    clock_.start();
    timer_.start();
  }
  double StopMs() {
    timer_.stop();
    return static_cast<double>(longest_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1;
  qint64 longest_ = 0;
};

// Runs the event loop for ms milliseconds.
void Spin(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Starts an operation from the event loop and measures the loop until the operation has surely ended.
double Measure(const std::function<void()>& operation, int settleMs) {
  StallMeter meter;
  meter.Start();
  Spin(50);
  QTimer::singleShot(0, operation);
  Spin(settleMs);
  return meter.StopMs();
}

template <typename T>
T* Child(QWidget& parent, const char* name) {
  return parent.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char** argv) {
  qm4::app::CUpdaterApp app(argc, argv);
  qm4::device::VirtualMouse mouse;
  qm4::device::RealSleeper sleeper;
  qm4::device::SetHidBackend(&mouse);
  qm4::device::SetSleeper(&sleeper);
  {
    qm4::app::CUpdaterDlg window(&mouse.hotplug());
    window.show();
    Spin(1500);

    const double level = Measure([&] { Child<QRadioButton>(*window.basicPage(), "1062")->click(); }, 1500);
    const double apply = Measure(
        [&] {
          // A pending edit for "APPLY" to carry.
          qm4::g_config.pollingDivisor = qm4::g_config.pollingDivisor == 8 ? 16 : 8;
          qm4::UpdateApplyState();
          Child<QPushButton>(window, "1043")->click();
        },
        1500);
    mouse.Unplug();
    Spin(500);
    const double arrival = Measure([&] { mouse.Plug(); }, 2500);
    const double reset = Measure([&] { Child<QPushButton>(window, "1039")->click(); }, 2500);

    std::printf("stall_ms level_switch %.1f\n", level);
    std::printf("stall_ms apply %.1f\n", apply);
    std::printf("stall_ms arrival %.1f\n", arrival);
    std::printf("stall_ms factory_reset %.1f\n", reset);
    std::fflush(stdout);
  }
  qm4::device::g_deviceHandle.reset();
  return 0;
}
