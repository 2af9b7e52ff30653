// The sequences behind start-up, arrival, "APPLY", the level switch, "Factory Reset" and removal.
#include "device/operations.h"

#include <array>

#include "device/change_stamp.h"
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

bool ReadBlockWithAttempts(ConfigBlock& block) {
  return WithAttempts([&] { return ReadConfigBlockInto(block) == kDone; });
}

// A job cancelled before it started (the mouse it was for went away, and its lock wait may have been given up) reads
// and writes nothing: the mouse now listed may be another one, and this job may not hold its lock.
template <typename Result>
bool Cancelled(Result& result) {
  result.cancelled = WaitsCancelled();
  return result.cancelled;
}

void NoteStamp(MouseReading& reading) {
  reading.stamp = ReadMouseStamp();
  reading.stampPath = ConfigInterfaceLockPath();
}

MouseReading ReadOpenedMouse() {
  MouseReading reading;
  if (Cancelled(reading)) return reading;
  reading.opened = OpenConfigInterface(kProductId, &reading.accessDenied) != 0;
  if (!reading.opened) return reading;
  reading.infoRead = WithAttempts([&] { return ReadDeviceInfo(reading.info) == kDone; });
  if (WaitsCancelled()) return reading;
  StartEventListener();
  NoteStamp(reading);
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
  if (Cancelled(reading)) return reading;
  reading.opened = OpenConfigInterface(kProductId, &reading.accessDenied) != 0;
  if (!reading.opened) return reading;
  if (info) reading.infoRead = WithAttempts([&] { return ReadDeviceInfo(reading.info) == kDone; });
  NoteStamp(reading);
  if (block) reading.blockRead = ReadBlockWithAttempts(reading.block);
  reading.gone = ((info && !reading.infoRead) || (block && !reading.blockRead)) && !MousePresent();
  return reading;
}

MouseReading ReadBlockBack() {
  MouseReading reading;
  if (Cancelled(reading)) return reading;
  reading.opened = g_deviceFound != 0;
  if (!reading.opened) return reading;
  NoteStamp(reading);
  reading.blockRead = ReadConfigBlockInto(reading.block) == kDone;
  reading.gone = !reading.blockRead && !MousePresent();
  return reading;
}

MouseReading ReadBlockIfStampMoved(std::optional<Stamp> seen) {
  MouseReading reading;
  if (Cancelled(reading)) return reading;
  reading.opened = g_deviceFound != 0;
  if (!reading.opened) return reading;
  NoteStamp(reading);
  if (reading.stamp && ((seen && *seen == *reading.stamp) || reading.stamp == LastOwnStamp())) {
    reading.unchanged = true;
    return reading;
  }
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

bool SameOutsideOwnChanges(const ConfigBlock& a, const ConfigBlock& b) {
  // The bytes EncodeConfig writes are those where encoding one configuration over two different blocks agrees; the
  // level's and the polling rate's are those where encoding two configurations that differ only there disagrees.
  static const std::array<bool, kConfigBlockSize> kCompared = [] {
    MouseConfig config;
    LoadDefaultConfig(config);
    MouseConfig moved = config;
    moved.activeCpiLevel = static_cast<std::uint8_t>(config.activeCpiLevel ^ 0xFF);
    moved.pollingDivisor = static_cast<std::uint8_t>(config.pollingDivisor ^ 0xFF);
    ConfigBlock zeros{};
    ConfigBlock ones{};
    ones.fill(0xFF);
    ConfigBlock own{};
    EncodeConfig(config, zeros);
    EncodeConfig(config, ones);
    EncodeConfig(moved, own);
    std::array<bool, kConfigBlockSize> compared{};
    for (std::size_t i = 0; i < kConfigBlockSize; ++i)
      compared[i] = zeros[i] == ones[i] && own[i] == zeros[i];
    return compared;
  }();
  for (std::size_t i = 0; i < kConfigBlockSize; ++i) {
    if (kCompared[i] && a[i] != b[i]) return false;
  }
  return true;
}

bool BlockHolds(const ConfigBlock& block, const MouseConfig& config) {
  ConfigBlock expected = block;
  EncodeConfig(config, expected);
  return expected == block;
}

WriteOutcome WriteMouse(const MouseConfig& config, const WriteGuard& guard, bool verify) {
  WriteOutcome outcome;
  if (Cancelled(outcome)) return outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (!outcome.opened) return outcome;

  // Another program may have written since this one last read: its change is never silently undone.
  if (guard.check) {
    const std::optional<Stamp> stamp = ReadMouseStamp();
    if (!stamp || !guard.seenStamp || *stamp != *guard.seenStamp) {
      ConfigBlock held{};
      if (!ReadBlockWithAttempts(held)) {
        outcome.gone = !MousePresent();
        return outcome;
      }
      if (!SameOutsideOwnChanges(held, guard.lastKnown)) {
        outcome.overtaken = true;
        outcome.blockRead = true;
        outcome.block = held;
        outcome.stamp = stamp;
        return outcome;
      }
    }
  }

  // Each frame that reaches the mouse bumps the stamp, accepted or not.
  outcome.accepted = WriteConfigBlockWithAttempts(config, &outcome.delivered);
  outcome.stamp = ReadMouseStamp();
  if (verify && outcome.accepted && !WaitsCancelled()) outcome.blockRead = ReadBlockWithAttempts(outcome.block);
  outcome.gone = !outcome.accepted && !MousePresent();
  return outcome;
}

ResetOutcome ResetMouse() {
  ResetOutcome outcome;
  if (Cancelled(outcome)) return outcome;
  outcome.opened = EnsureOpen(outcome.accessDenied);
  if (!outcome.opened) return outcome;
  outcome.confirmed = FactoryReset() == kDone;
  // An unconfirmed reset may still have happened: it counts as a write, so other programs read before writing.
  BumpMouseStamp();
  outcome.stamp = ReadMouseStamp();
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
