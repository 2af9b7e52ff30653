// The device worker, its dispatch queue and the start-up read, set up before the window exists.
#include "app/device_channel.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "device/event_listener.h"

namespace qm4::app {

namespace {

constexpr int kTakeYieldCapMs = 10;

}  // namespace

DeviceChannel::DeviceChannel()
    : worker_([this](const device::LockWaitNotice& notice) {
        queue_.Post([this, notice] {
          if (onLockWait) onLockWait(notice);
        });
      }) {
  // The listener starts at the end of the start-up read, perhaps before the window is built: its events wait in the
  // queue until the window takes them.
  device::SetEventDispatcher([this](std::uint8_t code, std::uint8_t payload) {
    queue_.Post([this, code, payload] {
      if (onEvent) onEvent(code, payload);
    });
  });
  auto taken = std::make_shared<std::atomic<bool>>(false);
  worker_.Post([this, taken] {
    taken->store(true);
    const device::MouseReading reading = device::ReadMouseAtStartUp();
    queue_.Post([this, reading] {
      if (onStartUpRead) onStartUpRead(reading);
    });
  });
  // Until the worker has taken the read, this thread offers its processor rather than going on to load the window:
  // the first request then goes out at once, not whenever the scheduler gets another processor going for the new
  // thread. Capped, as the worker may be waiting for another program's lock on the mouse.
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTakeYieldCapMs);
  while (!taken->load() && std::chrono::steady_clock::now() < giveUpAt)
    std::this_thread::yield();
}

DeviceChannel::~DeviceChannel() {
  // No job runs once the worker has stopped, so nothing starts the listener again after it stops.
  worker_.Stop();
  device::StopEventListener();
  device::SetEventDispatcher(nullptr);
}

std::unique_ptr<DeviceChannel> StartDeviceChannel(const char* program) {
  try {
    return std::make_unique<DeviceChannel>();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "%s: cannot start: %s\n", program, error.what());
    return nullptr;
  }
}

}  // namespace qm4::app
