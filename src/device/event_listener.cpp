// The listener thread: reads input report 3 from the event collection and hands each event on, in order.
#include "device/event_listener.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "device/device_ids.h"
#include "device/hid_backend.h"
#include "device/transport.h"

namespace qm4::device {

namespace {

constexpr std::size_t kEventReportSize = 8;
// At most one report per 80 ms, as the mouse expects.
constexpr auto kPauseAfterReport = std::chrono::milliseconds(80);

// Owns everything of the one listener: its thread, its open event collection, the dispatcher and the stop request.
// A static instance, so a process that ends through exit() stops and joins the thread before the std::thread is
// destroyed (a joinable one would end the process through std::terminate).
class ListenerOwner {
 public:
  ListenerOwner() = default;
  ~ListenerOwner() { Stop(); }
  ListenerOwner(const ListenerOwner&) = delete;
  ListenerOwner& operator=(const ListenerOwner&) = delete;

  void SetDispatcher(EventDispatcher dispatcher) {
    std::lock_guard lock(controlMutex_);
    dispatcher_ = std::move(dispatcher);
  }

  int Start() {
    std::lock_guard lock(controlMutex_);
    // Exactly one listener reads: the previous one is stopped and joined, and its device closed, first.
    StopLocked();

    HidBackend& backend = GetHidBackend();
    for (const HidDeviceEntry& entry : backend.Enumerate(kVendorId, kProductId)) {
      if (entry.vendorId == kVendorId && entry.productId == kProductId && entry.usagePage == kEventUsagePage &&
          entry.usage == kEventUsage) {
        device_ = backend.Open(entry.path, nullptr);
        break;
      }
    }
    if (!device_) return kListenerNoDevice;

    running_ = true;
    try {
      thread_ = std::thread([this, device = device_.get(), dispatcher = dispatcher_] { Run(*device, dispatcher); });
    } catch (const std::system_error&) {
      running_ = false;
      device_.reset();
      return kListenerThreadFailed;
    }
    return kListenerStarted;
  }

  void Stop() {
    std::lock_guard lock(controlMutex_);
    StopLocked();
  }

  bool Running() const { return running_; }

 private:
  // The thread body. Sleeps in the read until a report comes or a stop cancels it; ends when asked or when its
  // device is gone.
  void Run(HidConnection& device, const EventDispatcher& dispatcher) {
    std::array<std::uint8_t, kEventReportSize> report{};
    while (!StopRequested()) {
      report.fill(0);
      std::size_t received = 0;
      const HidResult result = device.Read(report, -1, &received);
      if (result == HidResult::failed) break;                  // the device is gone
      if (result == HidResult::ok && received == 0) continue;  // cancelled: the loop condition sees the stop
      // A report that was read is always delivered, even when a stop is pending, so a restart loses none.
      if (result == HidResult::ok && IsDispatchedEvent(report) && dispatcher) dispatcher(report[1], report[2]);
      if (PauseOrStop()) break;
    }
    running_ = false;
  }

  bool StopRequested() {
    std::lock_guard lock(stopMutex_);
    return stopRequested_;
  }

  // Waits the pause after a report; true when a stop was requested meanwhile.
  bool PauseOrStop() {
    std::unique_lock lock(stopMutex_);
    return stopCv_.wait_for(lock, kPauseAfterReport, [this] { return stopRequested_; });
  }

  void StopLocked() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(stopMutex_);
        stopRequested_ = true;
      }
      stopCv_.notify_all();
      device_->CancelRead();
      thread_.join();
    }
    // Closed only now that no read can be in progress on it.
    device_.reset();
    std::lock_guard lock(stopMutex_);
    stopRequested_ = false;
  }

  // Start and stop are serialised; the stop flag and its condition variable cut the pause short, CancelRead the
  // read.
  std::mutex controlMutex_;
  std::mutex stopMutex_;
  std::condition_variable stopCv_;
  bool stopRequested_ = false;
  std::atomic<bool> running_{false};
  EventDispatcher dispatcher_;
  // The open event collection; read only by the thread while it runs, replaced only after it was joined.
  std::unique_ptr<HidConnection> device_;
  std::thread thread_;
};

ListenerOwner& Listener() {
  static ListenerOwner owner;
  return owner;
}

}  // namespace

bool IsDispatchedEvent(std::span<const std::uint8_t> report) {
  if (report.size() < 3 || report[0] != kEventReportId) return false;
  const std::uint8_t code = report[1];
  return code == kEventActiveLevel || code == kEventPollingRate || code == kEventIgnored;
}

void SetEventDispatcher(EventDispatcher dispatcher) {
  Listener().SetDispatcher(std::move(dispatcher));
}

int StartEventListener() {
  return Listener().Start();
}

void StopEventListener() {
  Listener().Stop();
}

bool EventListenerRunning() {
  return Listener().Running();
}

}  // namespace qm4::device
