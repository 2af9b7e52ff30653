// The tool on the virtual mouse, started as qm4-config starts: the program starts the first read with the protocol's
// waits counted, then loads the window module (tool_window.cpp), which reports when the window first paints.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/device_channel.h"
#include "app/window_module.h"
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
  qm4::app::WindowLaunch launch;
  launch.argc = argc;
  launch.argv = argv;
  launch.hotplug = &mouse.hotplug();
  launch.channel = std::make_unique<qm4::app::DeviceChannel>();
  const int result = qm4::app::RunWindowModule(qm4::app::PathBesideProgram(QM4_WINDOW_MODULE_FROM_PROGRAM), launch);
  // Nothing but the start-up read waits on the mouse in this run, so every wait counted is the start-up's.
  std::printf("protocol_wait_ms %d\n", sleeper.totalMs.load());
  launch.channel.reset();
  qm4::device::g_deviceHandle.reset();
  return result;
}
