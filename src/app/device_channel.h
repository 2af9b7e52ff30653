// The window's line to the device threads, opened before the window so that the first read of the mouse overlaps
// building it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "device/device_worker.h"
#include "device/dispatch_queue.h"
#include "device/operations.h"

namespace qm4::app {

// Owns the device worker and the dispatch queue that the worker's results and the event listener's events come back
// through. Constructing it starts the start-up read (open, device information, block, event listener) at once; the
// window takes the result from the queue. Install the backend and the sleeper first.
class DeviceChannel {
 public:
  // Throws std::system_error when the queue gets no descriptor; the program's main says why and ends.
  DeviceChannel();
  // Lets the transfer in flight finish, stops the worker and the event listener, and drops the event dispatcher.
  ~DeviceChannel();
  DeviceChannel(const DeviceChannel&) = delete;
  DeviceChannel& operator=(const DeviceChannel&) = delete;

  device::DispatchQueue& queue() { return queue_; }
  device::DeviceWorker& worker() { return worker_; }

  // Set by the window; each runs on the user-interface thread, from the queue.
  std::function<void(const device::MouseReading&)> onStartUpRead;
  std::function<void(std::uint8_t code, std::uint8_t payload)> onEvent;
  // A job has waited long for another program's hold on the mouse, or that wait is over.
  std::function<void(const device::LockWaitNotice&)> onLockWait;

 private:
  device::DispatchQueue queue_;
  device::DeviceWorker worker_;
};

// A new channel, or null after saying on standard error, as `program`, why it cannot start.
std::unique_ptr<DeviceChannel> StartDeviceChannel(const char* program);

}  // namespace qm4::app
