// The HID operations the device link needs, behind an interface so the virtual mouse and tests can stand in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qm4::device {

// Outcome of one HID call. `transient` is a device that is busy or not ready (the retry rules apply);
// `failed` is everything else (gone, access denied, ...).
enum class HidResult { ok, transient, failed };

// Why an open failed; access denied is told apart so the user can be pointed at the fix.
enum class OpenError { none, accessDenied, failed };

// One top-level collection of one HID device, as enumeration lists it.
struct HidDeviceEntry {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
};

// An open collection. Destroying it closes it. Not safe for use by two threads at once.
class HidConnection {
 public:
  virtual ~HidConnection() = default;
  // report[0] is the report ID; the whole buffer is sent.
  virtual HidResult SendFeature(std::span<const std::uint8_t> report) = 0;
  // report[0] holds the report ID to read; on ok the reply fills the buffer from byte 0 (report ID included) and
  // *received is the byte count. A reply shorter than the buffer leaves the rest as the request had it.
  virtual HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) = 0;
  // Reads one input report (report ID in byte 0), waiting at most timeoutMs, or until a report comes when timeoutMs
  // is negative. ok with *received == 0 is a timeout or a cancelled read.
  virtual HidResult Read(std::span<std::uint8_t> report, int timeoutMs, std::size_t* received) = 0;
  // The one call another thread may make while Read runs: wakes a waiting Read and makes every later Read return at
  // once with no report, so a reader blocked without a timeout can be stopped.
  virtual void CancelRead() = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // One entry per collection, in enumeration order; 0 for an ID means any.
  virtual std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // Null on failure, with the reason in *error when given.
  virtual std::unique_ptr<HidConnection> Open(const std::string& path, OpenError* error) = 0;
  // The file that every program of every user opens as one and the same object for the collection `entry`, which
  // they flock to keep their requests apart (the hidraw node); empty when there is nothing to lock (a mouse inside
  // this process).
  virtual std::string LockPath(const HidDeviceEntry& entry) {
    static_cast<void>(entry);
    return {};
  }
  // Called on the thread that took the lock on the mouse (a ProcessLock on LockPath), right after taking it: a mouse
  // kept in a file that other programs save loads it again here.
  virtual void Locked() {}
};

}  // namespace qm4::device
