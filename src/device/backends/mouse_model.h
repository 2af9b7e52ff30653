// The mouse's firmware as a model: the stored 1024-byte block, the firmware version, the four commands with their
// status byte and busy answers, the event reports of its own buttons, fault injection, plug state and a record of
// every frame. The in-process virtual mouse and the emulated hidraw nodes of the tests both answer from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "config/mouse_config.h"
#include "device/hid_backend.h"

namespace qm4::device {

// One mouse's firmware and link state. Thread-safe: every member takes the model's own lock.
class MouseModel {
 public:
  using InputReport = std::array<std::uint8_t, 8>;

  // One feature-report exchange or input report seen by the mouse.
  struct Frame {
    enum class Kind { setFeature, getFeature, inputReport };
    Kind kind;
    std::vector<std::uint8_t> bytes;   // as sent (setFeature), as answered (getFeature, inputReport)
    HidResult result = HidResult::ok;  // what the call returned; an injected failure shows here
    int error = 0;                     // the errno of an injected failure, when one was given
  };

  // A failure injected before a feature call reaches the firmware. The in-process face returns `result`; an
  // emulated hidraw node answers the ioctl with errno `error`.
  struct Fault {
    HidResult result = HidResult::failed;
    int error = 0;
  };

  // How a feature call ended: answered, failed by an injected fault, a report the firmware does not have, or the
  // mouse (or the plug-in the caller opened) is gone.
  enum class Outcome { done, faulted, unknownReport, gone };
  struct Answer {
    Outcome outcome = Outcome::gone;
    Fault fault;            // when faulted
    std::size_t count = 0;  // bytes of the reply copied into the buffer (GetFeature, done)
  };

  // Receives every input report the mouse sends, in order, under the model's lock: it must return promptly and
  // must not call back into the model.
  using InputSink = std::function<void(const InputReport&)>;

  MouseModel();
  MouseModel(const MouseModel&) = delete;
  MouseModel& operator=(const MouseModel&) = delete;

  // A feature report sent by a connection opened in plug-in `generation`; report[0] is the report ID.
  Answer SetFeature(int generation, std::span<const std::uint8_t> report);
  // A feature report read by a connection opened in plug-in `generation`; report[0] names the report. When done,
  // the reply fills the buffer from byte 0 (report ID included), cut to the buffer; a shorter reply leaves the rest
  // of the buffer as it was.
  Answer GetFeature(int generation, std::span<std::uint8_t> report);

  // What the mouse holds.
  ConfigBlock StoredBlock() const;
  void SetStoredBlock(const ConfigBlock& block);
  void SetFirmwareVersion(std::uint16_t version);
  // The block a factory reset restores: the tool's defaults plus carried-through bytes of the mouse's own.
  static ConfigBlock FactoryBlock();

  // Fault injection.
  void SetBusyPolls(int polls);                // the next command's reply reads busy (3) for this many reads
  void SetStuckBusy(bool stuck);               // every reply reads busy
  void FailNextCalls(int calls, Fault fault);  // the next feature calls fail with fault
  void SetRefuseWrite(bool refuse);            // a write is answered with a failed status (2) and not stored

  // The mouse's own buttons: each sends an event report (03 02 level / 03 06 divisor) and changes the stored block.
  void PressCpiButton();
  void SetPollingDivisor(std::uint8_t divisor);
  // Sends any 8-byte input report on the event collection.
  void SendInputReport(const InputReport& report);
  void SetInputSink(InputSink sink);

  // Unplug: feature calls answer gone and the buttons send nothing. Plug: a fresh power-up with a new generation,
  // so connections of an earlier plug-in stay gone. Both return false when the mouse already was in that state.
  bool Unplug();
  bool Plug();
  bool Plugged() const;
  int Generation() const;

  std::vector<Frame> Frames() const;
  void ClearFrames();

 private:
  bool Alive(int generation) const { return plugged_ && generation == generation_; }
  bool HandleRequest(std::span<const std::uint8_t> report);
  std::vector<std::uint8_t> Reply(std::uint8_t reportId);
  bool TakeFault(Fault* fault);
  void QueueInput(const InputReport& report);

  mutable std::mutex mutex_;
  ConfigBlock stored_;
  std::uint16_t firmwareVersion_ = 0x0105;
  // Replies waiting to be read, as the last command left them.
  std::vector<std::uint8_t> shortReply_;
  std::vector<std::uint8_t> blockReply_;
  int pendingBusyPolls_ = 0;
  int busyRemaining_ = 0;
  bool stuckBusy_ = false;
  int failCalls_ = 0;
  Fault fault_;
  bool refuseWrite_ = false;
  bool plugged_ = true;
  int generation_ = 0;
  InputSink inputSink_;
  std::vector<Frame> frames_;
};

}  // namespace qm4::device
