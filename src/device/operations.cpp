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

}  // namespace

MouseReading ReadMouseAtStartUp() {
  MouseReading reading;
  reading.opened = OpenConfigInterface(kProductId, &reading.accessDenied) != 0;
  reading.infoRead = ReadDeviceInfo(reading.info) == kDone;
  reading.blockRead = ReadConfigBlockInto(reading.block) == kDone;
  StartEventListener();
  return reading;
}

MouseReading ReadMouseOnArrival() {
  MouseReading reading;
  Sleeper& sleeper = GetSleeper();
  sleeper.Sleep(kArrivalSettleMs);
  if (WaitsCancelled()) return reading;
  reading.opened = OpenConfigInterface(kProductId, &reading.accessDenied) != 0;

  for (int attempt = 0; attempt < kArrivalAttempts && !WaitsCancelled(); ++attempt) {
    if (ReadDeviceInfo(reading.info) == kDone) {
      reading.infoRead = true;
      break;
    }
    sleeper.Sleep(kArrivalRetryMs);
  }
  for (int attempt = 0; attempt < kArrivalAttempts && !WaitsCancelled(); ++attempt) {
    if (ReadConfigBlockInto(reading.block) == kDone) {
      reading.blockRead = true;
      break;
    }
    sleeper.Sleep(kArrivalRetryMs);
  }
  if (!WaitsCancelled()) StartEventListener();
  return reading;
}

WriteOutcome WriteMouse(const MouseConfig& config) {
  WriteOutcome outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (outcome.opened) outcome.written = WriteConfigBlockWithAttempts(config);
  return outcome;
}

ResetOutcome ResetMouse() {
  ResetOutcome outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (!outcome.opened) return outcome;
  outcome.confirmed = FactoryReset() == kDone;
  if (!outcome.confirmed) outcome.blockRead = ReadConfigBlockInto(outcome.block) == kDone;
  return outcome;
}

void ForgetMouse() {
  CCriticalSectionAutoLock lock(g_deviceLock);
  g_deviceHandle.reset();
  g_deviceFound = 0;
}

}  // namespace qm4::device
