// Finding the configuration collection and exchanging feature reports with the mouse's retry and busy rules.
#include "device/transport.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "device/change_stamp.h"
#include "device/commands.h"
#include "device/device_ids.h"

namespace qm4::device {

std::unique_ptr<HidConnection> g_deviceHandle;
std::atomic<std::uint16_t> g_deviceFound = 0;
CMyCriticalSection g_deviceLock;

namespace {

// The backend in force before one is installed: no device exists.
class NoHidBackend final : public HidBackend {
 public:
  std::vector<HidDeviceEntry> Enumerate(std::uint16_t, std::uint16_t) override { return {}; }
  std::unique_ptr<HidConnection> Open(const std::string&, OpenError* error) override {
    if (error) *error = OpenError::failed;
    return nullptr;
  }
};

NoHidBackend g_noBackend;
// The lock path of the collection in g_deviceHandle; touched with it, on the thread that owns it.
std::string g_deviceLockPath;
RealSleeper g_realSleeper;
HidBackend* g_backend = nullptr;
Sleeper* g_sleeper = &g_realSleeper;

constexpr int kRetryCount = 3;
constexpr int kRetryPauseMs = 50;
constexpr int kBusyPollPauseMs = 100;
constexpr int kBusyPollStepMs = 100;
constexpr int kBusyPollLimitMs = 1000;

HidResult GetOnce(std::uint8_t* report, std::size_t length) {
  std::size_t received = 0;
  return g_deviceHandle->GetFeature(std::span<std::uint8_t>(report, length), &received);
}

std::uint8_t StatusByte(const std::uint8_t* report, std::size_t length) {
  return length > 1 ? report[1] : 0;
}

}  // namespace

namespace {

std::mutex g_waitMutex;
std::condition_variable g_waitCv;
bool g_waitsCancelled = false;

}  // namespace

void RealSleeper::Sleep(int ms) {
  std::unique_lock lock(g_waitMutex);
  g_waitCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_waitsCancelled; });
}

void SetWaitsCancelled(bool cancelled) {
  {
    std::lock_guard lock(g_waitMutex);
    g_waitsCancelled = cancelled;
  }
  g_waitCv.notify_all();
}

bool WaitsCancelled() {
  std::lock_guard lock(g_waitMutex);
  return g_waitsCancelled;
}

void SetHidBackend(HidBackend* backend) {
  g_backend = backend;
}

HidBackend& GetHidBackend() {
  return g_backend ? *g_backend : g_noBackend;
}

void SetSleeper(Sleeper* sleeper) {
  g_sleeper = sleeper ? sleeper : &g_realSleeper;
}

Sleeper& GetSleeper() {
  return *g_sleeper;
}

int OpenConfigInterface(std::uint16_t productId, bool* accessDenied) {
  if (accessDenied) *accessDenied = false;
  g_deviceHandle.reset();

  HidBackend& backend = GetHidBackend();
  for (const HidDeviceEntry& entry : backend.Enumerate(kVendorId, productId)) {
    // The enumeration already carries the attributes and the top-level usage, so collections that cannot be the
    // configuration interface are passed over without opening them.
    if (entry.vendorId != kVendorId || entry.productId != productId) continue;
    if (entry.usagePage != kConfigUsagePage || entry.usage != kConfigUsage) continue;
    OpenError error = OpenError::none;
    std::unique_ptr<HidConnection> connection = backend.Open(entry.path, &error);
    if (!connection) {
      if (error == OpenError::accessDenied && accessDenied) *accessDenied = true;
      continue;
    }
    g_deviceHandle = std::move(connection);
    g_deviceLockPath = backend.LockPath(entry);
    g_deviceFound = 1;
    return 1;
  }
  return 0;
}

std::string ConfigInterfaceLockPath() {
  // An open collection is locked as it was found, which spares an enumeration on every job.
  if (g_deviceHandle) return g_deviceLockPath;
  HidBackend& backend = GetHidBackend();
  for (const HidDeviceEntry& entry : backend.Enumerate(kVendorId, kProductId)) {
    if (entry.vendorId == kVendorId && entry.productId == kProductId && entry.usagePage == kConfigUsagePage &&
        entry.usage == kConfigUsage)
      return backend.LockPath(entry);
  }
  return {};
}

int SendFeatureWithRetry(std::uint8_t* report, std::size_t length) {
  if (!g_deviceHandle) return 0;
  const std::vector<std::uint8_t> saved(report, report + length);
  const std::span<const std::uint8_t> frame(report, length);

  HidResult result = g_deviceHandle->SendFeature(frame);
  if (result == HidResult::ok) return 1;
  if (result != HidResult::transient) return 0;

  // Only the first failure's kind decides whether to retry; the retries' errors are not judged.
  for (int attempt = 0; attempt < kRetryCount; ++attempt) {
    std::copy(saved.begin(), saved.end(), report);
    result = g_deviceHandle->SendFeature(frame);
    if (result == HidResult::ok) break;
    GetSleeper().Sleep(kRetryPauseMs);
  }
  return result == HidResult::ok ? 1 : 0;
}

int GetFeatureWithRetry(std::uint8_t* report, std::size_t length) {
  if (!g_deviceHandle) return 0;
  const std::vector<std::uint8_t> saved(report, report + length);
  Sleeper& sleeper = GetSleeper();

  HidResult result = GetOnce(report, length);
  if (result == HidResult::ok) {
    if (StatusByte(report, length) != kStatusBusy) return 1;
    // Busy: up to ten polls, 100 ms apart, with an extra wait that grows by 100 ms on each busy answer.
    bool lastOk = true;
    for (int counter = 0; counter < kBusyPollLimitMs; counter += kBusyPollStepMs) {
      sleeper.Sleep(kBusyPollPauseMs);
      std::copy(saved.begin(), saved.end(), report);
      lastOk = GetOnce(report, length) == HidResult::ok;
      if (lastOk && StatusByte(report, length) == kStatusDone) return 1;
      if (lastOk && StatusByte(report, length) == kStatusBusy) sleeper.Sleep(counter);
    }
    return lastOk ? 1 : 0;
  }

  if (result != HidResult::transient) return 0;
  // Each retry reads twice back to back into the same buffer and judges only the second read.
  for (int attempt = 0; attempt < kRetryCount; ++attempt) {
    GetOnce(report, length);
    result = GetOnce(report, length);
    if (result == HidResult::ok) break;
    sleeper.Sleep(kRetryPauseMs);
  }
  return result == HidResult::ok ? 1 : 0;
}

void ResetTransportState() {
  g_deviceHandle.reset();
  g_deviceLockPath.clear();
  g_deviceFound = 0;
  g_backend = nullptr;
  g_sleeper = &g_realSleeper;
  SetWaitsCancelled(false);
  SetChangeStamp(nullptr);
}

}  // namespace qm4::device
