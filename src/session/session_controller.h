// The mouse session: what the tool knows of the mouse, which operation runs, and every rule about what a front end
// may show as the mouse's settings. Plain C++; the window, qm4ctl and the agent are its views.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "config/mouse_config.h"
#include "device/change_stamp.h"
#include "device/hotplug.h"
#include "device/operations.h"
#include "session/executor.h"
#include "session/session_texts.h"

namespace qm4::session {

// What the session knows of the mouse.
enum class MouseState {
  absent,      // not plugged in (or not openable)
  arriving,    // plugged in, and being read for the first time
  present,     // open, and its settings are the copies' applied settings
  unreadable,  // open, but its settings or its firmware version could not be read: nothing may be edited
  uncertain,   // a reset or a write was not confirmed and not read back: it holds the new settings or the old ones
};

// What one write through the session's write path came to: the one answer that the window, qm4ctl and the agent turn
// into their texts and exit codes.
enum class WriteResult {
  held,          // the mouse accepted the block and, when verified, holds it
  notStarted,    // another operation runs, or the mouse cannot be written now: nothing was tried
  absent,        // no mouse could be opened
  accessDenied,  // the mouse is there but closed to this user
  gone,          // the mouse went away during the write
  cancelled,     // the mouse went away before the write touched it
  overtaken,     // another program changed the mouse since this one read it: nothing was written
  refused,       // no frame reached the mouse: it holds what it held
  unconfirmed,   // frames reached the mouse, which confirmed none: it may hold the new block or the old one
  notHeld,       // verified: accepted, but read back it holds other settings
  notReadBack,   // verified: accepted, but it did not send the block back for checking
};

// A message the view shows once, in a box or on standard error.
enum class Problem {
  accessDenied,  // the mouse is there but closed to this user (said once per run)
  overtaken,     // another program wrote since this one read; nothing was written
  notHeld,       // the mouse accepted a write but holds other settings
};

// What the session shows through its view. Calls come on the session's thread.
class SessionView {
 public:
  virtual ~SessionView() = default;
  // The status line; busy while an operation runs; readAgain while reading again might help.
  virtual void ShowStatus(Status status, bool busy, bool readAgain) = 0;
  // The firmware version, or none (an empty label).
  virtual void ShowFirmware(std::optional<std::uint16_t> version) = 0;
  // Switches every control that edits or acts on the mouse on or off.
  virtual void SetEditable(bool editable) = 0;
  // The pages load what g_config holds.
  virtual void LoadSettings() = 0;
  // The pages store what they show into g_config ("APPLY").
  virtual void StorePages() = 0;
  // "APPLY" on or off.
  virtual void SetApplyEnabled(bool enabled) = 0;
  // The mouse changed its level (code 2) or polling rate (code 6) by itself; both copies already hold the change.
  virtual void ShowDeviceEvent(std::uint8_t code, std::uint8_t payload) = 0;
  virtual void ShowProblem(Problem problem) = 0;
  // A write the mouse accepted and holds, with the settings it carried.
  virtual void WriteHeld(const MouseConfig& written) { static_cast<void>(written); }
};

// A view that shows nothing: for a front end that reports what the session found through its last outcomes
// (qm4ctl, the agent). It keeps the problems it was told of.
class QuietView : public SessionView {
 public:
  void ShowStatus(Status, bool, bool) override {}
  void ShowFirmware(std::optional<std::uint16_t>) override {}
  void SetEditable(bool) override {}
  void LoadSettings() override {}
  void StorePages() override {}
  void SetApplyEnabled(bool) override {}
  void ShowDeviceEvent(std::uint8_t, std::uint8_t) override {}
  void ShowProblem(Problem problem) override { problems.push_back(problem); }
  std::vector<Problem> problems;
};

// The session controller. Every method runs on the session's thread (the user-interface thread in the window);
// device work goes through the executor, and its results come back tagged with the plug generation they started in,
// so a result from before a removal is dropped.
class SessionController {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  SessionController(Executor& executor, SessionView& view, Clock clock = std::chrono::steady_clock::now);
  SessionController(const SessionController&) = delete;
  SessionController& operator=(const SessionController&) = delete;

  // Start-up: both copies hold the defaults, nothing is editable, and the mouse is read (state arriving). With
  // readPosted, the start-up read was posted before the session existed and its result comes to OnStartUpRead;
  // otherwise Start posts it.
  void Start(bool hotplugAvailable, bool readPosted = false);
  void OnStartUpRead(const device::MouseReading& reading);
  // A command's start (qm4ctl): opens the mouse and reads what it asks for, without the event listener. The copies
  // hold the block when it was asked for and read.
  void Open(bool readInfo, bool readBlock);
  // Asks once whether the mouse is listed and follows the answer: after notices were lost, or once the notices are
  // watched, for a mouse unplugged before that.
  void CheckPresence();
  // "Read Again".
  void ReadAgain();
  // Reads the block again, as after an event that may have overtaken a read (the agent before it decides).
  void Refresh() { ReadBack(); }
  // The mouse's change stamp may have moved (the change watch's descriptor became readable): when another program
  // wrote, the block is read and shown, with the pending edits on top, and the status says so. A change this program
  // made itself is recognised by the stamp and costs no transfer.
  void OnChangeNotice();
  // The watch the session keeps on the mouse's stamp file; it follows the file each read names. Null: none.
  void WatchChanges(device::ChangeWatch* watch) { watch_ = watch; }
  // True when the last change notice found another program's change (qm4ctl watch, the agent); cleared by the next.
  bool changedElsewhere() const { return changedElsewhere_; }
  // The mouse went away, as a removal notice says (for a front end that follows the notices itself).
  void Forget() {
    if (state_ != MouseState::absent) Remove();
  }
  // An arrival, removal or rescan notice.
  void OnNotice(const device::DeviceNotice& notice);
  // An event of the mouse's own buttons: 2 active level, 6 polling rate; anything else is ignored.
  void OnDeviceEvent(std::uint8_t code, std::uint8_t payload);

  // "APPLY": the pages are stored into g_config and the whole block is written, unless an operation runs or the
  // mouse cannot be written.
  void Apply();
  // The write path that "APPLY", the level switch, qm4ctl and the agent share: claim it, write g_config as it stands
  // now, release it. done gets what the write came to (held: the mouse accepted the block, its status byte, and with
  // verify holds it when read back). Another program's change since the last read is never overwritten: nothing is
  // written, the copies take what the mouse holds with the pending edits on top, and the view is told. A write the
  // mouse never confirmed leaves the session uncertain, saying so and offering "Read Again".
  bool BeginWrite();
  void Write(std::function<void(WriteResult result)> done, bool verify = false);
  void EndWrite();
  // The Basic page's level switch, with the active level and the level count the page put in g_config: written at
  // once with the active level's CPI. Pending edits of angle snapping, lift-off distance, the lift-off LED, sensor
  // tuning and the other levels are dropped from g_config and the write; the applied copy claims the level, count
  // and active CPI while it is written and goes back when the mouse did not take them. A mouse that could not be
  // opened took nothing: g_config is as before the switch, as after "APPLY". False, with nothing changed, while
  // another operation runs or the mouse cannot be written.
  bool SwitchLevel();
  // qm4ctl and the agent: writes config and reads it back to check, all at once on the inline executor; the result
  // says what happened (notStarted while another operation runs).
  WriteResult WriteAndVerify(const MouseConfig& config);
  // "Factory Reset".
  void FactoryReset();

  // True while an operation runs (the window's applyBusy).
  bool Busy() const { return operations_ > 0; }
  MouseState state() const { return state_; }
  int generation() const { return generation_; }
  bool editable() const { return editable_; }
  // What the last read, write and reset found, for a front end that reports more than the view shows (qm4ctl).
  const device::MouseReading& lastReading() const { return lastReading_; }
  const device::WriteOutcome& lastWrite() const { return lastWrite_; }
  const device::ResetOutcome& lastReset() const { return lastReset_; }
  // True when the mouse is open and its settings can be written ("APPLY", the level switch, a profile).
  bool Writable() const { return state_ == MouseState::present || state_ == MouseState::uncertain; }

 private:
  enum class Operation { reading, writing, resetting };

  template <typename Result>
  void Post(std::function<Result()> work, std::function<void(const Result&)> done);
  void BeginOperation(Operation operation);
  void EndOperation();
  void ShowIdleStatus();
  void SetEditable(bool editable);
  void ReadMouse(std::function<device::MouseReading()> read);
  void ShowReading(const device::MouseReading& reading);
  void ReadBack();
  void Arrive();
  void Remove();
  // The mouse holds block, newer than the copies: the applied copy follows it, and pending edits stay on top.
  // With keepEdits, the fields in which g_config differs from base stay as g_config has them.
  void Adopt(const ConfigBlock& block, std::optional<device::Stamp> stamp, const MouseConfig& base, bool keepEdits);
  void FollowStamp(const device::MouseReading& reading);
  void CheckChange();
  device::WriteGuard Guard() const;
  void ReportAccessDenied(bool opened, bool accessDenied);

  Executor& executor_;
  SessionView& view_;
  Clock clock_;
  MouseState state_ = MouseState::absent;
  int generation_ = 0;
  int operations_ = 0;
  std::optional<Status> operationStatus_;
  bool hotplugAvailable_ = true;
  bool editable_ = false;
  bool accessDeniedShown_ = false;
  bool readInFlight_ = false;
  bool eventDuringRead_ = false;
  bool writeInFlight_ = false;
  bool eventDuringWrite_ = false;
  // Whether the last write's job could open the mouse.
  bool lastWriteOpened_ = false;
  device::MouseReading lastReading_;
  device::WriteOutcome lastWrite_;
  device::ResetOutcome lastReset_;
  std::optional<std::chrono::steady_clock::time_point> writeEnded_;
  // What this program last knew of the mouse: the change stamp and the block of its last read or write (the frame it
  // sent, with the mouse's own level and polling changes since).
  std::optional<device::Stamp> seenStamp_;
  ConfigBlock lastKnown_{};
  bool known_ = false;
  // The uncertain state came from a write rather than a reset.
  bool writeUnconfirmed_ = false;
  device::ChangeWatch* watch_ = nullptr;
  bool changeCheckInFlight_ = false;
  bool changeNoticeAgain_ = false;
  bool changedElsewhere_ = false;
  // The status says another program changed the mouse, until the next operation.
  bool showChangedElsewhere_ = false;
};

}  // namespace qm4::session
