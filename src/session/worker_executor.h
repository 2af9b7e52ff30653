// The session's executor on the device worker: jobs run on the worker's thread, completions come back through the
// dispatch queue that the front end's thread drains.
#pragma once

#include "device/device_worker.h"
#include "device/dispatch_queue.h"
#include "session/executor.h"

namespace qm4::session {

// Runs the session's jobs on a DeviceWorker and posts their completions to a DispatchQueue.
class WorkerExecutor final : public Executor {
 public:
  WorkerExecutor(device::DeviceWorker& worker, device::DispatchQueue& queue) : worker_(worker), queue_(queue) {}
  bool Run(std::function<void()> job, std::function<void()> done) override;
  void CancelPosted() override { worker_.CancelPosted(); }

 private:
  device::DeviceWorker& worker_;
  device::DispatchQueue& queue_;
};

}  // namespace qm4::session
