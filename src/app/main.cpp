// qm4-config: the tool on the real mouse through hidapi, with udev arrival and removal notices.
#include <memory>

#include "app/updater_app.h"
#include "device/backends/hidapi_backend.h"
#include "device/hotplug.h"
#include "device/sleeper.h"
#include "device/transport.h"

int main(int argc, char** argv) {
  const std::unique_ptr<qm4::device::HidBackend> backend = qm4::device::MakeHidapiBackend();
  qm4::device::RealSleeper sleeper;
  qm4::device::SetHidBackend(backend.get());
  qm4::device::SetSleeper(&sleeper);
  // The mouse's waits run while the application connects to the display and builds the window.
  auto channel = std::make_unique<qm4::app::DeviceChannel>();
  qm4::app::CUpdaterApp app(argc, argv);
  const std::unique_ptr<qm4::device::HotplugSource> hotplug = qm4::device::MakeUdevHotplugSource();
  const int result = app.Run(hotplug.get(), std::move(channel));
  // The configuration handle stays open for the whole run; close it while its backend still exists.
  qm4::device::g_deviceHandle.reset();
  return result;
}
