// The tool on the virtual mouse, started as qm4-config starts: main() starts the first read on its first line, with
// the protocol's waits counted, then builds the window, which reports when it first paints.
#include <cstdio>
#include <memory>

#include "app/device_channel.h"
#include "app/main_window.h"
#include "app/updater_app.h"
#include "bench_probe.h"
#include "counting_sleeper.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"

int main(int argc, char** argv) {
  qm4::device::VirtualMouse mouse;
  qm4::bench::CountingSleeper sleeper;
  qm4::device::SetHidBackend(&mouse);
  qm4::device::SetSleeper(&sleeper);
  auto channel = std::make_unique<qm4::app::DeviceChannel>();
  int result = 0;
  {
    qm4::app::CUpdaterApp app(argc, argv);
    qm4::app::CUpdaterDlg window(&mouse.hotplug(), std::move(channel));
    window.WaitForStartUp(1500);
    qm4::bench::FirstPaintProbe probe(window, argc, argv);
    window.show();
    result = QApplication::exec();
  }
  // Nothing but the start-up read waits on the mouse in this run, so every wait counted is the start-up's.
  std::printf("protocol_wait_ms %d\n", sleeper.totalMs.load());
  qm4::device::g_deviceHandle.reset();
  return result;
}
