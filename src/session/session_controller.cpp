// The session's states and truth rules: what a read, a write or a reset found becomes what the view shows only when
// it is still true.
#include "session/session_controller.h"

#include <utility>

#include "device/commands.h"
#include "device/event_listener.h"
#include "device/transport.h"
#include "session/pending_edits.h"

namespace qm4::session {

namespace {

// An event of the mouse's own this soon after a write may have been sent before the write landed.
constexpr auto kEventAfterWrite = std::chrono::milliseconds(300);

bool IsOwnChange(std::uint8_t code) {
  return code == device::kEventActiveLevel || code == device::kEventPollingRate;
}

// True when block holds config, except for the level and polling rate, which the mouse's own buttons change.
bool HoldsBesideOwnChanges(const ConfigBlock& block, const MouseConfig& config) {
  MouseConfig held;
  DecodeConfigFrom(block, held);
  MouseConfig expected = config;
  expected.activeCpiLevel = held.activeCpiLevel;
  expected.pollingDivisor = held.pollingDivisor;
  return device::BlockHolds(block, expected);
}

// True when a and b reach the mouse alike, the acknowledgement (which the applied copy never takes) included.
bool SameWrite(const MouseConfig& a, const MouseConfig& b) {
  ConfigBlock left{};
  ConfigBlock right{};
  EncodeConfig(a, left);
  EncodeConfig(b, right);
  return left == right;
}

}  // namespace

SessionController::SessionController(Executor& executor, SessionView& view, Clock clock)
    : executor_(executor), view_(view), clock_(std::move(clock)) {}

template <typename Result>
void SessionController::Post(std::function<Result()> work, std::function<void(const Result&)> done) {
  auto result = std::make_shared<Result>();
  const bool taken =
      executor_.Run([work = std::move(work), result] { *result = work(); }, [done, result] { done(*result); });
  // An executor that takes no more jobs is closing: what was asked of it is reported as not found.
  if (!taken) done(Result{});
}

void SessionController::Start(bool hotplugAvailable, bool readPosted) {
  hotplugAvailable_ = hotplugAvailable;
  LoadDefaultConfig(g_config);
  LoadDefaultConfig(g_appliedConfig);
  // Nothing can be edited before the mouse's settings are on the pages.
  SetEditable(false);
  state_ = MouseState::arriving;
  if (readPosted) {
    BeginOperation(Operation::reading);
    readInFlight_ = true;
    eventDuringRead_ = false;
  } else {
    ReadMouse(device::ReadMouseAtStartUp);
  }
}

void SessionController::OnStartUpRead(const device::MouseReading& reading) {
  // Posted before the session existed, in generation 0: a removal since then makes it stale.
  if (generation_ == 0 && readInFlight_) ShowReading(reading);
  EndOperation();
}

void SessionController::ReadMouse(std::function<device::MouseReading()> read) {
  BeginOperation(Operation::reading);
  readInFlight_ = true;
  eventDuringRead_ = false;
  const int generation = generation_;
  Post<device::MouseReading>(std::move(read), [this, generation](const device::MouseReading& reading) {
    if (generation == generation_) ShowReading(reading);
    EndOperation();
  });
}

void SessionController::Open(bool readInfo, bool readBlock) {
  if (Busy()) return;
  state_ = MouseState::arriving;
  ReadMouse([readInfo, readBlock] { return device::ReadMouseForCommand(readInfo, readBlock); });
}

void SessionController::ShowReading(const device::MouseReading& reading) {
  lastReading_ = reading;
  readInFlight_ = false;
  const bool eventMeanwhile = std::exchange(eventDuringRead_, false);
  ReportAccessDenied(reading.opened, reading.accessDenied);
  if (!reading.opened || reading.gone) {
    // Presence follows what the transfers found: a mouse that could not be opened, or that vanished, is absent.
    if (reading.gone) {
      Remove();
    } else {
      state_ = MouseState::absent;
      known_ = false;
      view_.ShowFirmware(std::nullopt);
      SetEditable(false);
    }
    return;
  }
  if (reading.infoAsked) {
    view_.ShowFirmware(reading.infoRead ? std::optional<std::uint16_t>(reading.info.firmwareVersion()) : std::nullopt);
  }
  // The controls are on only while the mouse is open and both its version and its settings were read (as far as
  // they were asked for).
  const bool usable = (reading.infoRead || !reading.infoAsked) && (reading.blockRead || !reading.blockAsked);
  state_ = usable ? MouseState::present : MouseState::unreadable;
  FollowStamp(reading);
  if (reading.blockRead) {
    if (usable) writeUnconfirmed_ = false;
    Adopt(reading.block, reading.stamp, g_appliedConfig, false);
    // Switched on before the pages load: switching unchecks the level radios, and loading checks the active one.
    if (usable) SetEditable(true);
    view_.LoadSettings();
  }
  if (!usable) SetEditable(false);
  // Loading may have replaced a value the pages cannot show (a stored angle of -128 shows as 0): then the copies
  // differ and "APPLY" offers to write what the pages show.
  view_.SetApplyEnabled(editable_ && ConfigsDiffer());
  // The block was read before an event of the mouse's own that came meanwhile, and may not show it.
  if (usable && eventMeanwhile) ReadBack();
}

void SessionController::ReadBack() {
  BeginOperation(Operation::reading);
  readInFlight_ = true;
  eventDuringRead_ = false;
  const int generation = generation_;
  Post<device::MouseReading>(device::ReadBlockBack, [this, generation](const device::MouseReading& reading) {
    if (generation == generation_) {
      readInFlight_ = false;
      const bool eventMeanwhile = std::exchange(eventDuringRead_, false);
      if (reading.blockRead) {
        // Edits made meanwhile stay pending; what they leave alone follows the mouse.
        Adopt(reading.block, reading.stamp, g_appliedConfig, true);
        view_.LoadSettings();
        view_.SetApplyEnabled(editable_ && (ConfigsDiffer() || state_ == MouseState::uncertain));
        if (eventMeanwhile) ReadBack();
      } else if (reading.gone) {
        Remove();
      }
    }
    EndOperation();
  });
}

void SessionController::Adopt(const ConfigBlock& block, std::optional<device::Stamp> stamp, const MouseConfig& base,
                              bool keepEdits) {
  // base may be one of the copies this replaces.
  const MouseConfig before = base;
  const MouseConfig edited = g_config;
  const bool hasEdits = keepEdits && edited != before;
  g_receivedBlock = block;
  DecodeConfig(g_appliedConfig);
  DecodeConfig(g_config);
  if (hasEdits) KeepPendingEdits(before, edited, g_config);
  seenStamp_ = stamp;
  lastKnown_ = block;
  known_ = true;
}

device::WriteGuard SessionController::Guard() const {
  device::WriteGuard guard;
  if (known_) {
    guard.check = true;
    guard.seenStamp = seenStamp_;
    guard.lastKnown = lastKnown_;
  }
  return guard;
}

void SessionController::CheckPresence() {
  const int generation = generation_;
  Post<bool>(device::MousePresent, [this, generation](const bool& present) {
    if (generation != generation_) return;
    if (present && state_ == MouseState::absent) {
      Arrive();
    } else if (!present && state_ != MouseState::absent) {
      Remove();
    }
  });
}

void SessionController::ReadAgain() {
  if (Busy()) return;
  if (state_ == MouseState::absent) state_ = MouseState::arriving;
  ReadMouse(device::ReadMouseAtStartUp);
}

void SessionController::OnNotice(const device::DeviceNotice& notice) {
  if (notice.kind == device::DeviceNotice::Kind::rescan) {
    CheckPresence();
    return;
  }
  if (!device::PathNamesMouse(notice.path)) return;
  // One mouse brings several nodes and so several notices; they make one arrival and one removal.
  if (notice.kind == device::DeviceNotice::Kind::arrival) {
    if (state_ == MouseState::absent) Arrive();
  } else if (state_ != MouseState::absent) {
    Remove();
  }
}

void SessionController::Arrive() {
  state_ = MouseState::arriving;
  ReadMouse(device::ReadMouseOnArrival);
}

void SessionController::Remove() {
  state_ = MouseState::absent;
  readInFlight_ = false;
  eventDuringRead_ = false;
  known_ = false;
  showChangedElsewhere_ = false;
  ++generation_;
  // What is still running or queued for the mouse stops waiting for it; the worker then closes it.
  executor_.CancelPosted();
  executor_.Run(device::ForgetMouse, [] {});
  device::g_deviceFound = 0;
  view_.ShowFirmware(std::nullopt);
  SetEditable(false);
  if (operations_ == 0) ShowIdleStatus();
}

void SessionController::OnDeviceEvent(std::uint8_t code, std::uint8_t payload) {
  if (!IsOwnChange(code)) return;
  if (readInFlight_) eventDuringRead_ = true;
  // An event that overlaps a write may report a change the write then undid: the write's read-back shows what the
  // mouse holds. One that comes just after a write is as ambiguous (its report may have been on its way), so the
  // block is read again.
  if (writeInFlight_) {
    eventDuringWrite_ = true;
  } else if (writeEnded_ && clock_() - *writeEnded_ < kEventAfterWrite && state_ == MouseState::present) {
    ReadBack();
  }
  if (code == device::kEventActiveLevel) {
    g_config.activeCpiLevel = payload;
    g_appliedConfig.activeCpiLevel = payload;
  }
  // The known copy follows the mouse's own change, so the next write's guard does not take it for another program's.
  MouseConfig known;
  DecodeConfigFrom(lastKnown_, known);
  if (code == device::kEventActiveLevel) {
    known.activeCpiLevel = payload;
  } else {
    known.pollingDivisor = payload;
  }
  EncodeConfig(known, lastKnown_);
  // The polling rate's copies follow in the view, which knows which divisors its list offers.
  view_.ShowDeviceEvent(code, payload);
}

bool SessionController::BeginWrite() {
  if (Busy()) return false;
  BeginOperation(Operation::writing);
  return true;
}

void SessionController::Apply() {
  // Nothing is stored while the mouse cannot be written: the pages keep their edits, and the copies stay as they are.
  if (!Writable() || !BeginWrite()) return;
  const MouseConfig beforeStore = g_config;
  view_.StorePages();
  const MouseConfig previouslyApplied = g_appliedConfig;
  CopyToApplied(g_config);
  const MouseConfig stored = g_config;
  Write([this, beforeStore, previouslyApplied, stored](WriteResult result) {
    const bool written = result == WriteResult::held;
    // A mouse that could not even be opened took nothing: the copies are as they were before the click, and the
    // pages keep showing the edits.
    if (!lastWriteOpened_) g_config = beforeStore;
    if (!written) {
      // Nothing the mouse holds came from this write: the applied copy goes back, and the edits stay pending.
      g_appliedConfig = previouslyApplied;
      UpdateApplyState();
    } else if (SameWrite(g_config, stored)) {
      view_.SetApplyEnabled(false);
    } else {
      UpdateApplyState();  // edits made during the write are still pending
    }
    EndWrite();
  });
}

bool SessionController::SwitchLevel() {
  if (!Writable() || !BeginWrite()) return false;
  const MouseConfig beforeSwitch = g_config;
  // Pending changes of these four options are dropped: the mouse gets the applied values.
  g_config.angleSnapping = g_appliedConfig.angleSnapping;
  g_config.liftOffDistance = g_appliedConfig.liftOffDistance;
  g_config.liftOffLed = g_appliedConfig.liftOffLed;
  g_config.sensorTuning = g_appliedConfig.sensorTuning;

  const MouseConfig appliedBefore = g_appliedConfig;
  g_appliedConfig.activeCpiLevel = g_config.activeCpiLevel;
  g_appliedConfig.cpiLevelCount = g_config.cpiLevelCount;
  const std::uint8_t active = g_config.activeCpiLevel;
  if (active < kCpiLevelCount) {
    g_appliedConfig.cpi[active] = g_config.cpi[active];
    // Pending edits of the other levels are dropped from the working copy.
    for (std::size_t level = 0; level < g_config.cpi.size(); ++level) {
      if (level != active) g_config.cpi[level] = g_appliedConfig.cpi[level];
    }
  }
  Write([this, appliedBefore, beforeSwitch](WriteResult result) {
    if (result != WriteResult::held) {
      // Nothing the mouse holds came from this write, so the applied copy must not claim the new level.
      g_appliedConfig = appliedBefore;
      if (!lastWriteOpened_) g_config = beforeSwitch;
      UpdateApplyState();
    }
    EndWrite();
  });
  return true;
}

void SessionController::Write(std::function<void(WriteResult result)> done, bool verify) {
  // The write carries the settings as they stand now; edits made while it runs stay pending.
  const MouseConfig block = g_config;
  const device::WriteGuard guard = Guard();
  const int generation = generation_;
  writeInFlight_ = true;
  eventDuringWrite_ = false;
  Post<device::WriteOutcome>(
      [block, guard, verify] { return device::WriteMouse(block, guard, verify); },
      [this, generation, block, verify, done = std::move(done)](const device::WriteOutcome& outcome) {
        writeInFlight_ = false;
        writeEnded_ = clock_();
        const bool eventMeanwhile = std::exchange(eventDuringWrite_, false);
        if (generation != generation_ || outcome.cancelled) {
          lastWriteOpened_ = false;
          done(WriteResult::cancelled);
          return;
        }
        ReportAccessDenied(outcome.opened, outcome.accessDenied);
        lastWrite_ = outcome;
        lastWriteOpened_ = outcome.opened;
        // With verify, the level and the polling rate may differ only when the mouse's own buttons changed them
        // meanwhile.
        const bool holds = outcome.blockRead && (device::BlockHolds(outcome.block, block) ||
                                                 (eventMeanwhile && HoldsBesideOwnChanges(outcome.block, block)));
        WriteResult result = WriteResult::held;
        if (!outcome.opened) {
          result = outcome.accessDenied ? WriteResult::accessDenied : WriteResult::absent;
        } else if (outcome.overtaken) {
          result = WriteResult::overtaken;
        } else if (outcome.accepted) {
          if (verify)
            result = !outcome.blockRead ? WriteResult::notReadBack : holds ? WriteResult::held : WriteResult::notHeld;
        } else if (outcome.delivered) {
          result = WriteResult::unconfirmed;
        } else {
          result = outcome.gone ? WriteResult::gone : WriteResult::refused;
        }
        if (outcome.accepted) {
          // What this program now knows the mouse holds: the frame it sent, as the mouse confirmed it.
          lastKnown_ = ConfigBlock{};
          EncodeConfig(block, lastKnown_);
          seenStamp_ = outcome.stamp;
          if (state_ == MouseState::uncertain) state_ = MouseState::present;
          writeUnconfirmed_ = false;
          known_ = true;
        } else if (outcome.delivered) {
          // The mouse may hold this block or the one before: the session cannot know, says so, and offers to read.
          state_ = MouseState::uncertain;
          writeUnconfirmed_ = true;
          known_ = false;
        }
        done(result);
        if (result == WriteResult::held) view_.WriteHeld(block);
        // As after an uncertain reset, "APPLY" stays on so the user can write what the pages show.
        if (result == WriteResult::unconfirmed) view_.SetApplyEnabled(editable_);
        if (outcome.overtaken || (verify && outcome.accepted && !holds && outcome.blockRead)) {
          // What the mouse holds now, with the user's edits still pending on top of it.
          Adopt(outcome.block, outcome.stamp, g_appliedConfig, true);
          view_.LoadSettings();
          view_.SetApplyEnabled(editable_ && ConfigsDiffer());
          view_.ShowProblem(outcome.overtaken ? Problem::overtaken : Problem::notHeld);
        } else if (outcome.gone) {
          Remove();
        } else if (outcome.accepted && eventMeanwhile && !verify) {
          // The mouse's own buttons acted while it was written: the write may have put back what they changed.
          ReadBack();
        }
      });
}

WriteResult SessionController::WriteAndVerify(const MouseConfig& config) {
  if (!BeginWrite()) return WriteResult::notStarted;
  g_config = config;
  WriteResult result = WriteResult::notStarted;
  Write(
      [this, &result](WriteResult written) {
        result = written;
        EndWrite();
      },
      true);
  return result;
}

void SessionController::FollowStamp(const device::MouseReading& reading) {
  if (watch_ != nullptr && reading.opened) watch_->Follow(reading.stampPath);
}

void SessionController::OnChangeNotice() {
  if (watch_ != nullptr && !watch_->TakeChanges()) return;
  changedElsewhere_ = false;
  if (state_ == MouseState::absent || state_ == MouseState::arriving) return;
  if (changeCheckInFlight_) {
    changeNoticeAgain_ = true;
    return;
  }
  CheckChange();
}

void SessionController::CheckChange() {
  changeCheckInFlight_ = true;
  const std::optional<device::Stamp> seen = known_ ? seenStamp_ : std::nullopt;
  const int generation = generation_;
  Post<device::MouseReading>([seen] { return device::ReadBlockIfStampMoved(seen); },
                             [this, generation](const device::MouseReading& reading) {
                               changeCheckInFlight_ = false;
                               if (generation == generation_ && reading.blockRead) {
                                 MouseConfig held;
                                 MouseConfig before;
                                 DecodeConfigFrom(reading.block, held);
                                 DecodeConfigFrom(lastKnown_, before);
                                 const bool changed = !known_ || held != before;
                                 if (Busy()) {
                                   // A write runs: its guard reads the stamp and the block itself, under the lock,
                                   // before it writes.
                                 } else if (changed) {
                                   Adopt(reading.block, reading.stamp, g_appliedConfig, true);
                                   if (state_ == MouseState::uncertain) state_ = MouseState::present;
                                   writeUnconfirmed_ = false;
                                   view_.LoadSettings();
                                   view_.SetApplyEnabled(editable_ && ConfigsDiffer());
                                   changedElsewhere_ = true;
                                   showChangedElsewhere_ = true;
                                   ShowIdleStatus();
                                 } else {
                                   seenStamp_ = reading.stamp;
                                 }
                               } else if (generation == generation_ && reading.gone) {
                                 Remove();
                               }
                               if (std::exchange(changeNoticeAgain_, false)) CheckChange();
                             });
}

void SessionController::EndWrite() {
  EndOperation();
}

void SessionController::FactoryReset() {
  if (!Writable() || Busy()) return;
  BeginOperation(Operation::resetting);
  readInFlight_ = true;  // the reset reads the block back
  eventDuringRead_ = false;
  const int generation = generation_;
  Post<device::ResetOutcome>(device::ResetMouse, [this, generation](const device::ResetOutcome& outcome) {
    readInFlight_ = false;
    const bool eventMeanwhile = std::exchange(eventDuringRead_, false);
    if (generation == generation_) {
      lastReset_ = outcome;
      writeUnconfirmed_ = false;
      ReportAccessDenied(outcome.opened, outcome.accessDenied);
      if (outcome.blockRead) {
        // What the mouse holds now, confirmed or not, rather than the defaults assumed: its factory block keeps
        // bytes of the mouse's own that the next write must carry back.
        Adopt(outcome.block, outcome.stamp, g_appliedConfig, false);
      } else if (outcome.confirmed) {
        LoadDefaultConfig(g_config);
        LoadDefaultConfig(g_appliedConfig);
        known_ = false;
      }
      if (outcome.confirmed || outcome.blockRead) {
        state_ = MouseState::present;
        view_.LoadSettings();
        view_.SetApplyEnabled(editable_ && ConfigsDiffer());
        // A button of the mouse's own acted during the read-back, whose reply may predate it.
        if (outcome.blockRead && eventMeanwhile) ReadBack();
      } else if (outcome.gone) {
        Remove();
      } else if (outcome.opened) {
        // The mouse may hold its factory settings or the old ones: the session cannot know. It says so, and "APPLY"
        // stays on so the user can write what the pages show.
        state_ = MouseState::uncertain;
        known_ = false;
        view_.SetApplyEnabled(editable_);
      }
    }
    EndOperation();
  });
}

void SessionController::BeginOperation(Operation operation) {
  ++operations_;
  showChangedElsewhere_ = false;
  switch (operation) {
    case Operation::reading:
      operationStatus_ = Status::reading;
      break;
    case Operation::writing:
      operationStatus_ = Status::writing;
      break;
    case Operation::resetting:
      operationStatus_ = Status::resetting;
      break;
  }
  view_.ShowStatus(*operationStatus_, true, false);
}

void SessionController::EndOperation() {
  if (operations_ > 0 && --operations_ == 0) {
    operationStatus_.reset();
    ShowIdleStatus();
  }
}

void SessionController::ShowIdleStatus() {
  Status status = Status::connected;
  bool readAgain = false;
  switch (state_) {
    case MouseState::absent:
    case MouseState::arriving:
      status = hotplugAvailable_ ? Status::noMouse : Status::noMouseNoDetection;
      readAgain = !hotplugAvailable_;
      break;
    case MouseState::present:
      status = showChangedElsewhere_ ? Status::changedElsewhere : Status::connected;
      break;
    case MouseState::unreadable:
      status = known_ ? Status::versionNotRead : Status::settingsNotRead;
      readAgain = true;
      break;
    case MouseState::uncertain:
      status = writeUnconfirmed_ ? Status::writeUnconfirmed : Status::uncertain;
      readAgain = true;
      break;
  }
  view_.ShowStatus(status, false, readAgain);
}

void SessionController::SetEditable(bool editable) {
  editable_ = editable;
  view_.SetEditable(editable);
}

void SessionController::ReportAccessDenied(bool opened, bool accessDenied) {
  // Without the udev rule the mouse is there but closed to this user; a silently disabled window would hide that.
  if (!opened && accessDenied && !accessDeniedShown_) {
    accessDeniedShown_ = true;
    view_.ShowProblem(Problem::accessDenied);
  }
}

}  // namespace qm4::session
