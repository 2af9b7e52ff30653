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

// The open event collection; read only by the listener thread while it runs, replaced only after it was joined.
std::unique_ptr<HidConnection> g_listenerDevice;
// Called on the listener thread for each event; forwards (code, payload) to the dispatcher. Set before the thread
// starts and not changed while it runs.
std::function<int(std::uint8_t code, std::uint8_t payload)> g_eventCallback;

namespace {

constexpr std::size_t kEventReportSize = 8;
// Short enough that a stop request is noticed promptly; the mouse sends a few reports per second at most.
constexpr int kReadTimeoutMs = 100;
// At most one report per 80 ms, as the mouse expects.
constexpr auto kPauseAfterReport = std::chrono::milliseconds(80);

// Start and stop are serialised; the stop flag and its condition variable let a stop cut the pause short.
std::mutex g_controlMutex;
std::mutex g_stopMutex;
std::condition_variable g_stopCv;
bool g_stopRequested = false;
std::atomic<bool> g_threadRunning{false};
std::thread g_listenerThread;
EventDispatcher g_dispatcher;

bool StopRequested() {
  std::lock_guard lock(g_stopMutex);
  return g_stopRequested;
}

// Waits the pause after a report; true when a stop was requested meanwhile.
bool PauseOrStop() {
  std::unique_lock lock(g_stopMutex);
  return g_stopCv.wait_for(lock, kPauseAfterReport, [] { return g_stopRequested; });
}

bool IsHandledCode(std::uint8_t code) {
  return code == kEventActiveLevel || code == kEventPollingRate || code == kEventIgnored;
}

void StopLocked() {
  if (g_listenerThread.joinable()) {
    {
      std::lock_guard lock(g_stopMutex);
      g_stopRequested = true;
    }
    g_stopCv.notify_all();
    g_listenerThread.join();
  }
  // Closed only now that no read can be in progress on it.
  g_listenerDevice.reset();
  std::lock_guard lock(g_stopMutex);
  g_stopRequested = false;
}

}  // namespace

// The thread body. Ends when asked or when its device is gone; returns 0.
int ListenerThreadProc() {
  std::array<std::uint8_t, kEventReportSize> report{};
  while (g_listenerDevice && !StopRequested()) {
    report.fill(0);
    std::size_t received = 0;
    const HidResult result = g_listenerDevice->Read(report, kReadTimeoutMs, &received);
    if (result == HidResult::failed) break;                  // the device is gone
    if (result == HidResult::ok && received == 0) continue;  // timed out: look at the stop flag again
    // A report that was read is always delivered, even when a stop is pending, so a restart loses none.
    if (result == HidResult::ok && report[0] == kEventReportId && IsHandledCode(report[1])) {
      g_eventCallback(report[1], report[2]);
    }
    if (PauseOrStop()) break;
  }
  g_threadRunning = false;
  return 0;
}

void SetEventDispatcher(EventDispatcher dispatcher) {
  std::lock_guard lock(g_controlMutex);
  g_dispatcher = std::move(dispatcher);
}

int StartEventListener() {
  std::lock_guard lock(g_controlMutex);
  // Exactly one listener reads: the previous one is stopped and joined, and its device closed, first.
  StopLocked();

  g_eventCallback = [dispatcher = g_dispatcher](std::uint8_t code, std::uint8_t payload) {
    if (dispatcher) dispatcher(code, payload);
    return 1;
  };

  HidBackend& backend = GetHidBackend();
  for (const HidDeviceEntry& entry : backend.Enumerate(kVendorId, kProductId)) {
    if (entry.vendorId == kVendorId && entry.productId == kProductId && entry.usagePage == kEventUsagePage &&
        entry.usage == kEventUsage) {
      g_listenerDevice = backend.Open(entry.path, nullptr);
      break;
    }
  }
  if (!g_listenerDevice) return kListenerNoDevice;

  g_threadRunning = true;
  try {
    g_listenerThread = std::thread(ListenerThreadProc);
  } catch (const std::system_error&) {
    g_threadRunning = false;
    return kListenerThreadFailed;
  }
  return kListenerStarted;
}

void StopEventListener() {
  std::lock_guard lock(g_controlMutex);
  StopLocked();
}

bool EventListenerRunning() {
  return g_threadRunning;
}

}  // namespace qm4::device
