// The mouse's firmware model (MouseModel) behind HidBackend, in process: its three hidraw collections, unplug and
// re-plug with hotplug notices, open errors, and the model's block, commands, events, faults and frame record.
// Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/mouse_config.h"
#include "device/backends/mouse_model.h"
#include "device/hid_backend.h"
#include "device/hotplug.h"

namespace qm4::device {

class VirtualMouse final : public HidBackend {
 public:
  using Frame = MouseModel::Frame;

  VirtualMouse();
  ~VirtualMouse() override;

  // HidBackend
  std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  std::unique_ptr<HidConnection> Open(const std::string& path, OpenError* error) override;
  // The file set by SetLockPath, for every collection.
  std::string LockPath(const HidDeviceEntry& entry) override;

  // The file that programs sharing this mouse lock (qm4ctl --virtual=FILE locks FILE); empty, the default, for a mouse
  // that lives in one process only.
  void SetLockPath(const std::string& path);
  // Called whenever a program's lock on the mouse is taken in this process (HidBackend::Locked): a mouse kept in a
  // file loads it again there, since another program may have saved it.
  void Locked() override;
  void SetOnLocked(std::function<void()> onLocked);

  // What the mouse holds.
  ConfigBlock StoredBlock() const;
  void SetStoredBlock(const ConfigBlock& block);
  void SetFirmwareVersion(std::uint16_t version);
  // The block a factory reset restores: the tool's defaults plus carried-through bytes of the mouse's own.
  static ConfigBlock FactoryBlock();

  // Fault injection.
  void SetBusyPolls(int polls);                   // the next command's reply reads busy (3) for this many reads
  void SetStuckBusy(bool stuck);                  // every reply reads busy
  void FailNextCalls(int calls, HidResult kind);  // the next feature calls fail with kind
  void SetRefuseWrite(bool refuse);               // a write is answered with a failed status (2) and not stored
  void SetOpenError(OpenError error);             // opening any collection fails this way

  // The mouse's own buttons: each sends an event report (03 02 level / 03 06 divisor) and changes the stored block.
  void PressCpiButton();
  void SetPollingDivisor(std::uint8_t divisor);
  // Queues any 8-byte input report on the event collection.
  void SendInputReport(const std::array<std::uint8_t, 8>& report);

  // Unplug: open connections fail with `failed`, enumeration is empty, removal notices go out (one per hidraw node).
  void Unplug();
  // Plug back: arrival notices go out; connections opened before the unplug stay dead.
  void Plug();
  bool Plugged() const;

  // The notices of unplug and plug, as the udev monitor would deliver them.
  HotplugSource& hotplug();
  // The firmware model behind this face.
  MouseModel& model();

  std::vector<Frame> Frames() const;
  void ClearFrames();
  // Connections opened and not yet destroyed, dead ones included.
  int OpenConnectionCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<HotplugSource> hotplug_;
};

}  // namespace qm4::device
