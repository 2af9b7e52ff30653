// The device worker, its dispatch queue and the start-up read, set up before the window exists.
#include "app/device_channel.h"

#include "device/event_listener.h"

namespace qm4::app {

DeviceChannel::DeviceChannel() {
  // The listener starts at the end of the start-up read, perhaps before the window is built: its events wait in the
  // queue until the window takes them.
  device::SetEventDispatcher([this](std::uint8_t code, std::uint8_t payload) {
    queue_.Post([this, code, payload] {
      if (onEvent) onEvent(code, payload);
    });
  });
  worker_.Post([this] {
    const device::MouseReading reading = device::ReadMouseAtStartUp();
    queue_.Post([this, reading] {
      if (onStartUpRead) onStartUpRead(reading);
    });
  });
}

DeviceChannel::~DeviceChannel() {
  // No job runs once the worker has stopped, so nothing starts the listener again after it stops.
  worker_.Stop();
  device::StopEventListener();
  device::SetEventDispatcher(nullptr);
}

}  // namespace qm4::app
