// The tool's window on the virtual mouse, started as the programs start it, with the protocol's waits counted.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "app/updater_app.h"
#include "bench_probe.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"

namespace {

// Sleeps for real and adds up what the protocol asked for, so the report can tell the waits from the work.
class CountingSleeper final : public qm4::device::Sleeper {
 public:
  void Sleep(int ms) override {
    totalMs += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  std::atomic<int> totalMs{0};
};

}  // namespace

int main(int argc, char** argv) {
  qm4::device::VirtualMouse mouse;
  CountingSleeper sleeper;
  qm4::device::SetHidBackend(&mouse);
  qm4::device::SetSleeper(&sleeper);
  // As qm4-config does: the start-up read runs while the application starts and the window is built.
  auto channel = std::make_unique<qm4::app::DeviceChannel>();
  qm4::app::CUpdaterApp app(argc, argv);
  {
    qm4::app::CUpdaterDlg window(&mouse.hotplug(), std::move(channel));
    window.WaitForStartUp(1500);
    std::printf("protocol_wait_ms %d\n", sleeper.totalMs.load());
    qm4::bench::FirstPaintProbe probe(window, argc, argv);
    window.show();
    app.exec();
  }
  qm4::device::g_deviceHandle.reset();
  return 0;
}
