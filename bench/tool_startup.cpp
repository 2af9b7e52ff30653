// The tool on the virtual mouse, started as qm4-config starts: the program starts the first read with the protocol's
// waits counted, then loads the window module (tool_window.cpp), which reports when the window first paints.
#include <cstdio>
#include <memory>

#include "app/device_channel.h"
#include "app/window_module.h"
#include "build_identity.h"
#include "counting_sleeper.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"

int main(int argc, char** argv) {
  qm4::device::VirtualMouse mouse;
  qm4::bench::CountingSleeper sleeper;
  qm4::device::SetHidBackend(&mouse);
  qm4::device::SetSleeper(&sleeper);
  qm4::app::WindowLaunch launch;
  launch.argc = argc;
  launch.argv = argv;
  launch.hotplug = &mouse.hotplug();
  launch.channel = std::make_unique<qm4::app::DeviceChannel>();
  const int result = qm4::app::RunWindowModule(QM4_WINDOW_MODULE_PATH, QM4_BUILD_IDENTITY, launch);
  // Nothing but the start-up read waits on the mouse in this run, so every wait counted is the start-up's.
  std::printf("protocol_wait_ms %d\n", sleeper.totalMs.load());
  launch.channel.reset();
  qm4::device::g_deviceHandle.reset();
  return result;
}
