// qm4-config: the tool on the real mouse. The program opens the mouse and starts reading it, then loads the window
// module from its absolute path (QM4_WINDOW_MODULE_PATH), whose Qt libraries take about as long to load as the mouse
// takes to answer. The module must come from the program's build.
#include <memory>

#include "app/device_channel.h"
#include "app/window_module.h"
#include "build_identity.h"
#include "device/backends/hidapi_backend.h"
#include "device/sleeper.h"
#include "device/transport.h"
#include "device/write_counter.h"

int main(int argc, char** argv) {
  const std::unique_ptr<qm4::device::HidBackend> backend = qm4::device::MakeHidapiBackend();
  qm4::device::RealSleeper sleeper;
  qm4::device::SetHidBackend(backend.get());
  qm4::device::SetSleeper(&sleeper);
  // qm4ctl and the agent count their writes in the same file: the window never writes over what they wrote.
  qm4::device::FileWriteCounter writeCounter(qm4::device::WriteCounterPath());
  qm4::device::SetWriteCounter(&writeCounter);

  qm4::app::WindowLaunch launch;
  launch.argc = argc;
  launch.argv = argv;
  // A plain start, as the desktop entry makes it, reads the mouse at once. Arguments are judged first: --help and
  // --version answer without touching the mouse, and a wrong one ends the run before it is read.
  if (argc <= 1) {
    launch.channel = qm4::app::StartDeviceChannel("qm4-config");
    if (!launch.channel) return 1;
  }
  const int result = qm4::app::RunWindowModule(QM4_WINDOW_MODULE_PATH, QM4_BUILD_IDENTITY, launch);
  // A channel that never reached the window stops its threads here. The configuration handle stays open for the
  // whole run; close it while its backend still exists.
  launch.channel.reset();
  qm4::device::g_deviceHandle.reset();
  qm4::device::SetWriteCounter(nullptr);
  return result;
}
