// The sequences behind start-up, arrival, "APPLY", the level switch, "Factory Reset" and removal.
#include "device/operations.h"

#include "device/device_ids.h"
#include "device/event_listener.h"
#include "device/sleeper.h"
#include "device/transport.h"

namespace qm4::device {

namespace {

constexpr int kArrivalSettleMs = 900;
constexpr int kArrivalAttempts = 5;
constexpr int kArrivalRetryMs = 100;

// Opens the mouse unless it is open already.
bool EnsureOpen(bool& accessDenied) {
  accessDenied = false;
  if (g_deviceFound != 0) return true;
  return OpenConfigInterface(kProductId, &accessDenied) != 0;
}

// Up to five attempts of one step, 100 ms apart; true once one succeeded.
template <typename Step>
bool WithAttempts(Step step) {
  for (int attempt = 0; attempt < kArrivalAttempts && !WaitsCancelled(); ++attempt) {
    if (step()) return true;
    GetSleeper().Sleep(kArrivalRetryMs);
  }
  return false;
}

MouseReading ReadOpenedMouse() {
  MouseReading reading;
  reading.opened = OpenConfigInterface(kProductId, &reading.accessDenied) != 0;
  if (!reading.opened) return reading;
  reading.infoRead = WithAttempts([&] { return ReadDeviceInfo(reading.info) == kDone; });
  if (WaitsCancelled()) return reading;
  StartEventListener();
  reading.blockRead = WithAttempts([&] { return ReadConfigBlockInto(reading.block) == kDone; });
  return reading;
}

}  // namespace

MouseReading ReadMouseAtStartUp() {
  return ReadOpenedMouse();
}

MouseReading ReadMouseOnArrival() {
  GetSleeper().Sleep(kArrivalSettleMs);
  if (WaitsCancelled()) return MouseReading{};
  return ReadOpenedMouse();
}

MouseReading ReadBlockBack() {
  MouseReading reading;
  reading.opened = g_deviceFound != 0;
  if (reading.opened) reading.blockRead = ReadConfigBlockInto(reading.block) == kDone;
  return reading;
}

bool MousePresent() {
  for (const HidDeviceEntry& entry : GetHidBackend().Enumerate(kVendorId, kProductId)) {
    if (entry.vendorId == kVendorId && entry.productId == kProductId && entry.usagePage == kConfigUsagePage &&
        entry.usage == kConfigUsage)
      return true;
  }
  return false;
}

WriteOutcome WriteMouse(const MouseConfig& config) {
  WriteOutcome outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (outcome.opened) outcome.written = WriteConfigBlockWithAttempts(config);
  outcome.gone = outcome.opened && !outcome.written && !MousePresent();
  return outcome;
}

ResetOutcome ResetMouse() {
  ResetOutcome outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (!outcome.opened) return outcome;
  outcome.confirmed = FactoryReset() == kDone;
  outcome.blockRead = ReadConfigBlockInto(outcome.block) == kDone;
  outcome.gone = !outcome.confirmed && !outcome.blockRead && !MousePresent();
  return outcome;
}

void ForgetMouse() {
  CCriticalSectionAutoLock lock(g_deviceLock);
  g_deviceHandle.reset();
  g_deviceFound = 0;
}

}  // namespace qm4::device
