// The window as a module that a program loads once its first read of the mouse is under way, so that loading the Qt
// libraries (tens of milliseconds before main() could run) overlaps the mouse's waits. Plain C++, no Qt.
#pragma once

#include <memory>
#include <string_view>

#include "app/device_channel.h"
#include "device/hotplug.h"

namespace qm4::app {

// What the program hands to the window module.
struct WindowLaunch {
  int argc = 0;
  char** argv = nullptr;
  // Made by the program before loading the module, its start-up read already running; null when the command line is
  // to be judged before the mouse is read.
  std::unique_ptr<DeviceChannel> channel;
  // Arrival and removal notices; null when the module opens its own.
  device::HotplugSource* hotplug = nullptr;
};

// The module's entry point, exported unmangled under kWindowMainSymbol. Returns the program's exit status.
using WindowMain = int (*)(WindowLaunch& launch);
inline constexpr const char* kWindowMainSymbol = "qm4_window_main";
// The build identity the module carries (QM4_BUILD_IDENTITY of build_identity.h), a null-terminated string exported
// unmangled under this name.
inline constexpr const char* kWindowIdentitySymbol = "qm4_window_build_identity";

// Loads the module at the absolute `path` and runs its entry point, once the core library (this code) and the module
// are found to come from the build whose identity is `programIdentity`. Otherwise, or when the module cannot be
// loaded, says why on stderr and returns 1. The module stays loaded: the Qt libraries it brought in clean up at exit.
int RunWindowModule(const char* path, std::string_view programIdentity, WindowLaunch& launch);

}  // namespace qm4::app
