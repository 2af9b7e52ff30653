// The sequences behind start-up, arrival, "APPLY", the level switch, "Factory Reset" and removal.
#include "device/operations.h"

#include "device/device_ids.h"
#include "device/event_listener.h"
#include "device/sleeper.h"
#include "device/transport.h"
#include "device/write_counter.h"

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

bool ReadBlockWithAttempts(ConfigBlock& block) {
  return WithAttempts([&] { return ReadConfigBlockInto(block) == kDone; });
}

MouseReading ReadOpenedMouse() {
  MouseReading reading;
  reading.opened = OpenConfigInterface(kProductId, &reading.accessDenied) != 0;
  if (!reading.opened) return reading;
  reading.infoRead = WithAttempts([&] { return ReadDeviceInfo(reading.info) == kDone; });
  if (WaitsCancelled()) return reading;
  StartEventListener();
  reading.writes = GetWriteCounter().Read();
  reading.blockRead = ReadBlockWithAttempts(reading.block);
  reading.gone = (!reading.infoRead || !reading.blockRead) && !MousePresent();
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

MouseReading ReadMouseForCommand(bool info, bool block) {
  MouseReading reading;
  reading.infoAsked = info;
  reading.blockAsked = block;
  reading.opened = OpenConfigInterface(kProductId, &reading.accessDenied) != 0;
  if (!reading.opened) return reading;
  if (info) reading.infoRead = WithAttempts([&] { return ReadDeviceInfo(reading.info) == kDone; });
  reading.writes = GetWriteCounter().Read();
  if (block) reading.blockRead = ReadBlockWithAttempts(reading.block);
  reading.gone = ((info && !reading.infoRead) || (block && !reading.blockRead)) && !MousePresent();
  return reading;
}

MouseReading ReadBlockBack() {
  MouseReading reading;
  reading.opened = g_deviceFound != 0;
  if (!reading.opened) return reading;
  reading.writes = GetWriteCounter().Read();
  reading.blockRead = ReadConfigBlockInto(reading.block) == kDone;
  reading.gone = !reading.blockRead && !MousePresent();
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

bool BlockHolds(const ConfigBlock& block, const MouseConfig& config) {
  ConfigBlock expected = block;
  EncodeConfig(config, expected);
  return expected == block;
}

WriteOutcome WriteMouse(const MouseConfig& config, const WriteGuard& guard, bool verify) {
  WriteOutcome outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (!outcome.opened) return outcome;

  // Another program may have written since this one last read: its change is never silently undone.
  WriteCounter& counter = GetWriteCounter();
  if (guard.check) {
    const std::optional<std::uint64_t> writes = counter.Read();
    if (!writes || !guard.seenWrites || *writes != *guard.seenWrites) {
      ConfigBlock held{};
      if (!ReadBlockWithAttempts(held)) {
        outcome.gone = !MousePresent();
        return outcome;
      }
      if (held != guard.lastKnown) {
        outcome.overtaken = true;
        outcome.blockRead = true;
        outcome.block = held;
        outcome.writes = writes;
        return outcome;
      }
    }
  }

  outcome.accepted = WriteConfigBlockWithAttempts(config);
  if (outcome.accepted) counter.Bump();
  outcome.writes = counter.Read();
  if (verify && outcome.accepted && !WaitsCancelled()) outcome.blockRead = ReadBlockWithAttempts(outcome.block);
  outcome.gone = !outcome.accepted && !MousePresent();
  return outcome;
}

ResetOutcome ResetMouse() {
  ResetOutcome outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (!outcome.opened) return outcome;
  outcome.confirmed = FactoryReset() == kDone;
  // An unconfirmed reset may still have happened: it counts as a write, so other programs read before writing.
  GetWriteCounter().Bump();
  outcome.writes = GetWriteCounter().Read();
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
