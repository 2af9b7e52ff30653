// The mouse behind one qm4ctl command: backend choice, the virtual mouse's file, the lock, and checked transfers.
#include "cli/mouse_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <variant>

#include "cli/printable.h"
#include "cli/virtual_file.h"
#include "config/profile.h"
#include "device/backends/hidapi_backend.h"
#include "device/backends/virtual_mouse.h"
#include "device/device_ids.h"
#include "device/event_listener.h"
#include "device/operations.h"
#include "device/transport.h"
#include "session/translation.h"

namespace qm4::cli {

using session::Substitute;
using session::Translate;

namespace {

// The virtual mouse answers at once; the protocol's fixed waits are for the real mouse's firmware.
class NoWaits final : public device::Sleeper {
 public:
  // Every wait the protocol asks for returns at once; the constructor installs this only when the
  // hidapi backend is not used.
  void Sleep(int) override {}
};

// The block of the virtual mouse's file, created with the factory contents when missing.
ConfigBlock LoadVirtualFile(const std::string& path) {
  // A result that is neither a refusal nor a block falls through to creating the file with the
  // factory block. A refusal or a failed create becomes exit code 1.
  const VirtualFileResult result = ReadVirtualFile(path);
  if (const auto* refused = std::get_if<VirtualFileRefused>(&result)) throw CommandError(1, refused->message);
  if (const auto* block = std::get_if<ConfigBlock>(&result)) return *block;
  const ConfigBlock factory = device::VirtualMouse::FactoryBlock();
  if (const std::string error = CreateVirtualFile(path, factory); !error.empty()) throw CommandError(1, error);
  return factory;
}

}  // namespace

// The search resumes at the replaced spot, and ": " holds no newline, so each pair of newlines is
// joined once. For example, "Mouse not found.\n\nPlug it in." becomes "mouse not found: Plug it
// in". Only the first letter is lowered, and only ASCII A to Z. Only one final stop is dropped.
std::string OneLine(std::string text) {
  for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at))
    text.replace(at, 2, ": ");
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// The session's own not-found text, put on one line, fills {problem}; the hint about
// --virtual=FILE follows it.
std::string NotFoundText() {
  return Substitute(Translate("{problem}; plug it in, or try the commands on the virtual mouse with --virtual=FILE"),
                    {{"problem", OneLine(session::NotFoundText())}});
}

// The translated lead-in is looked up after ": ". For example, "...: to fix this, install X"
// becomes "...: install X". Only the first match is replaced, and a translation that does not
// match leaves the text whole.
std::string AccessDeniedText() {
  std::string text = OneLine(session::AccessDeniedText());
  // "...: to fix this, install ..." reads better without the lead-in on one line.
  // TRANSLATORS: the lead-in of the second paragraph of the text about a mouse this user may not open, as it reads
  // on one line after ": " with its first letter in lower case; qm4ctl leaves it out there.
  const std::string leadIn = std::string(": ") + Translate("to fix this, ");
  if (const std::size_t at = text.find(leadIn); at != std::string::npos) text.replace(at, leadIn.size(), ": ");
  return text;
}

// There are three branches: the virtual mouse, a test's backend, or hidapi. Only the hidapi branch
// sets real_, so the other two also get the NoWaits sleeper. The backends are passed as raw
// pointers, and the unique_ptr members keep them alive for the session.
MouseSession::MouseSession(const MouseChoice& choice, std::ostream& err) : err_(err) {
  if (choice.virtualMouse) {
    virtualMouse_ = std::make_unique<device::VirtualMouse>();
    virtualFile_ = choice.virtualFile;
    if (!virtualFile_.empty()) {
      // savedBlock_ is the baseline SaveVirtualFile compares against. A load failure throws out of
      // the constructor, so no session exists.
      savedBlock_ = LoadVirtualFile(virtualFile_);
      virtualMouse_->SetStoredBlock(savedBlock_);
      // Programs that share the file take turns on it as on a mouse, and each lock loads what another one saved.
      virtualMouse_->SetLockPath(virtualFile_);
      // The callback captures this; copying is deleted, so the session is never copied away from
      // the pointer the virtual mouse holds.
      virtualMouse_->SetOnLocked([this] { ReloadVirtualFile(); });
    }
    device::SetHidBackend(virtualMouse_.get());
  } else if (choice.backend != nullptr) {
    device::SetHidBackend(choice.backend);
  } else {
    hidapi_ = device::MakeHidapiBackend();
    device::SetHidBackend(hidapi_.get());
    real_ = true;
  }
  if (!real_) {
    noWaits_ = std::make_unique<NoWaits>();
    device::SetSleeper(noWaits_.get());
  }
}

// Does nothing for a real mouse or an in-memory virtual one. A failed load keeps the block the
// virtual mouse already stores. reloadFailureSaid_ lets only the first failure in a session reach
// err_.
void MouseSession::ReloadVirtualFile() {
  if (!virtualMouse_ || virtualFile_.empty()) return;
  try {
    savedBlock_ = LoadVirtualFile(virtualFile_);
    virtualMouse_->SetStoredBlock(savedBlock_);
  } catch (const CommandError& error) {
    if (!reloadFailureSaid_) err_ << "qm4ctl: " << error.what() << std::endl;
    reloadFailureSaid_ = true;
  }
}

// The listener is stopped before its dispatcher is cleared. lock_ and the other members are
// destroyed after this body, so the lock is released only once the device layer's state has been
// reset.
MouseSession::~MouseSession() {
  device::StopEventListener();
  device::SetEventDispatcher(nullptr);
  device::ResetTransportState();
  ResetConfigState();
}

// lock_ is created by the first Open and kept, so later Opens in the same session reuse it without
// waiting again.
void MouseSession::Open(bool readInfo, bool readBlock) {
  // The window's device worker takes the same lock on the mouse, so the two never interleave requests and replies.
  if (!lock_) {
    device::LockWait wait;
    wait.onLongWait = [this](const std::string& holder) {
      err_ << "qm4ctl: "
           << Substitute(Translate("waiting for {program}, which is using the mouse..."), {{"program", holder}})
           << std::endl;
    };
    // Taking it loads what another program saved in the virtual mouse's file meanwhile (ReloadVirtualFile).
    lock_ = std::make_unique<device::ProcessLock>(wait);
  }
  controller_.Open(readInfo, readBlock);
  const device::MouseReading& reading = controller_.lastReading();
  // The checks run in a fixed order. A reading that is opened and gone but has its block passes,
  // because the data arrived. Opened, gone, and no block gives exit code 2; not opened gives exit
  // code 2 as well. A missing info or block read then gives exit code 3.
  if (!reading.opened || (reading.gone && !reading.blockRead)) ThrowNotOpened(reading.accessDenied);
  if (readInfo && !reading.infoRead) {
    throw CommandError(3, OneLine(session::StatusText(session::Status::versionNotRead)));
  }
  if (readBlock && !reading.blockRead) throw CommandError(3, Translate("the mouse did not send its settings"));
}

// Each call decodes the last reading's block again, so it reflects the most recent Open or Follow.
MouseConfig MouseSession::Settings() const {
  MouseConfig config;
  DecodeConfigFrom(controller_.lastReading().block, config);
  return config;
}

void MouseSession::ThrowNotOpened(bool accessDenied) const {
  throw CommandError(2, accessDenied ? AccessDeniedText() : NotFoundText());
}

bool MouseSession::MouseListed() {
  return device::MousePresent();
}

// Returns the path of the first enumerated entry with the configuration usage page and usage.
// Returns "" when the backend lists none.
std::string MouseSession::InterfacePath() {
  for (const device::HidDeviceEntry& entry : device::GetHidBackend().Enumerate(device::kVendorId, device::kProductId)) {
    if (entry.usagePage == device::kConfigUsagePage && entry.usage == device::kConfigUsage) return entry.path;
  }
  return {};
}

// Only held counts as success; every other result is thrown through WriteResultError.
void MouseSession::WriteAndVerify(const MouseConfig& config) {
  const session::WriteResult result = controller_.WriteAndVerify(config);
  if (result == session::WriteResult::held) return;
  throw WriteResultError(result, config, controller_.lastWrite());
}

CommandError MouseSession::WriteResultError(session::WriteResult result, const MouseConfig& wanted,
                                            const device::WriteOutcome& outcome) {
  using session::WriteResult;
  switch (result) {
    case WriteResult::held:
      // The held result never reaches this switch from WriteAndVerify, which returns first.
      return CommandError(0, {});
    case WriteResult::absent:
    case WriteResult::gone:
    case WriteResult::cancelled:
      return CommandError(2, NotFoundText());
    case WriteResult::accessDenied:
      return CommandError(2, AccessDeniedText());
    case WriteResult::notStarted:
      return CommandError(3, Translate("the mouse is busy with another operation"));
    case WriteResult::overtaken:
      return CommandError(3, OneLine(session::OvertakenText()));
    case WriteResult::refused:
      return CommandError(3, Substitute(Translate("the mouse refused the new settings ({count} attempts)"),
                                        {{"count", std::to_string(device::kWriteAttemptDelaysMs.size())}}));
    case WriteResult::unconfirmed:
      return CommandError(3,
                          Substitute(Translate("the mouse did not confirm the new settings ({count} attempts): it may "
                                               "hold them or the old ones; qm4ctl show reads what it holds"),
                                     {{"count", std::to_string(device::kWriteAttemptDelaysMs.size())}}));
    case WriteResult::notReadBack:
      return CommandError(3,
                          Translate("the new settings were sent, but the mouse did not send them back for checking"));
    // Only notHeld leaves the switch, and it goes on to list the settings that differ.
    case WriteResult::notHeld:
      break;
  }
  MouseConfig held;
  DecodeConfigFrom(outcome.block, held);
  std::string differences;
  const auto want = ProfileSettings(wanted);
  const auto got = ProfileSettings(held);
  // Wanted and held settings are compared by position in ProfileSettings order; entries past the
  // shorter list are not compared. Each difference adds a line such as "\n  polling_rate_hz: wrote
  // 1000, holds 500".
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (want[i] != got[i])
      differences += "\n  " + Substitute(Translate("{key}: wrote {wrote}, holds {holds}"),
                                         {{"key", want[i].first}, {"wrote", want[i].second}, {"holds", got[i].second}});
  }
  return CommandError(3, std::string(Translate("the mouse holds other settings than were written:")) + differences);
}

// The watch is created once and handed to the controller before the read. This local lock, unlike
// Open's lock_, is released when Follow returns.
void MouseSession::Follow() {
  if (!watch_) {
    watch_ = device::MakeInotifyChangeWatch();
    controller_.WatchChanges(watch_.get());
  }
  const device::ProcessLock lock;
  controller_.Open(false, true);
  const device::MouseReading& reading = controller_.lastReading();
  if (!reading.opened || (reading.gone && !reading.blockRead)) ThrowNotOpened(reading.accessDenied);
  if (!reading.blockRead) throw CommandError(3, Translate("the mouse did not send its settings"));
}

std::vector<std::pair<std::string, std::string>> MouseSession::TakeChange() {
  std::vector<std::pair<std::string, std::string>> changed;
  // This is a copy taken before OnChangeNotice, which may update g_appliedConfig; the copy lets
  // the two be compared afterwards.
  const MouseConfig before = g_appliedConfig;
  {
    const device::ProcessLock lock;
    // The lock covers only the notice; the comparison below runs after it is released.
    controller_.OnChangeNotice();
  }
  if (!controller_.changedElsewhere()) return changed;
  const auto was = ProfileSettings(before);
  const auto now = ProfileSettings(g_appliedConfig);
  // Pairs are compared by position. Each pair that differs is reported with its new value.
  for (std::size_t i = 0; i < was.size() && i < now.size(); ++i) {
    if (was[i] != now[i]) changed.push_back(now[i]);
  }
  return changed;
}

void MouseSession::FactoryReset() {
  controller_.FactoryReset();
  // An unconfirmed reset is exit code 3.
  if (!controller_.lastReset().confirmed)
    throw CommandError(3, Translate("the mouse did not confirm the factory reset"));
}

void MouseSession::SaveVirtualFile() {
  if (!virtualMouse_ || virtualFile_.empty()) return;
  const ConfigBlock block = virtualMouse_->StoredBlock();
  // An unchanged block writes nothing.
  if (block == savedBlock_) return;
  // Written beside the file and renamed over it, so an interrupted save never leaves half a mouse.
  if (const std::string problem = cli::SaveVirtualFile(virtualFile_, block); !problem.empty()) {
    throw CommandError(1, problem);
  }
  // The baseline moves only after a successful save, so a failed save is tried again by the next
  // call.
  savedBlock_ = block;
}

}  // namespace qm4::cli
