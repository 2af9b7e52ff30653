// Finding and opening the configuration collection, feature reports with the mouse's retry and busy rules,
// and the one lock under which every command runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "device/hid_backend.h"
#include "device/sleeper.h"

namespace qm4::device {

// Owns the device link's one mutex.
class CMyCriticalSection {
 public:
  CMyCriticalSection() = default;
  virtual ~CMyCriticalSection() = default;
  CMyCriticalSection(const CMyCriticalSection&) = delete;
  CMyCriticalSection& operator=(const CMyCriticalSection&) = delete;
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Scoped hold of a CMyCriticalSection, released on every return path.
class CCriticalSectionAutoLock {
 public:
  explicit CCriticalSectionAutoLock(CMyCriticalSection& section) : section_(section) { section_.Enter(); }
  virtual ~CCriticalSectionAutoLock() { section_.Leave(); }
  CCriticalSectionAutoLock(const CCriticalSectionAutoLock&) = delete;
  CCriticalSectionAutoLock& operator=(const CCriticalSectionAutoLock&) = delete;

 private:
  CMyCriticalSection& section_;
};

// The open configuration collection, or null. Written only by OpenConfigInterface.
extern std::unique_ptr<HidConnection> g_deviceHandle;
// 1 once OpenConfigInterface has retained the collection; cleared when the mouse goes away. Atomic, since the
// window reads it while the device worker opens the mouse.
extern std::atomic<std::uint16_t> g_deviceFound;
extern CMyCriticalSection g_deviceLock;

// The platform the device link runs on. Production installs the hidapi backend and a RealSleeper.
void SetHidBackend(HidBackend* backend);
HidBackend& GetHidBackend();
void SetSleeper(Sleeper* sleeper);
Sleeper& GetSleeper();

// Closes an earlier handle, then retains the first collection (in enumeration order) of the vendor ID and the given
// product ID with usage page 0xFF01, usage 2. Returns 1 and sets g_deviceFound when found, else 0.
// *accessDenied (when given) is set when a matching collection exists but could not be opened for lack of rights.
int OpenConfigInterface(std::uint16_t productId, bool* accessDenied = nullptr);

// The file to lock around a job on the mouse (HidBackend::LockPath): the open configuration collection's, or else the
// first listed one's; empty when the mouse is absent or its backend has nothing to lock. Call it on the thread that
// owns the configuration interface.
std::string ConfigInterfaceLockPath();

// Sends a feature report (report[0] = ID) with up to three retries on transient errors, 50 ms apart.
// Non-zero on success. The buffer holds what the caller gave on return.
int SendFeatureWithRetry(std::uint8_t* report, std::size_t length);

// Reads a feature report (report[0] = ID) with the retry and busy-polling rules. 1 on success (the caller judges the
// status byte in report[1]), 0 on failure. Blocks up to about 5.5 s while the mouse stays busy.
int GetFeatureWithRetry(std::uint8_t* report, std::size_t length);

// Returns g_deviceHandle, g_deviceFound, the backend and the sleeper to the program-start state (tests).
void ResetTransportState();

}  // namespace qm4::device
