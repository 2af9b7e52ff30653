// The application object: prepares the process and runs the main window until it is closed.
#pragma once

#include <QApplication>
#include <memory>

#include "app/device_channel.h"
#include "device/hotplug.h"

namespace qm4::app {

// The tool's application object.
class CUpdaterApp : public QApplication {
  Q_OBJECT

 public:
  CUpdaterApp(int& argc, char** argv);
  ~CUpdaterApp() override;

  // Shows the main window on the installed HID backend and sleeper and runs until the window is closed. A channel
  // made before the application object has its start-up read under way already.
  int Run(device::HotplugSource* hotplug, std::unique_ptr<DeviceChannel> channel = nullptr);
};

}  // namespace qm4::app
