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

namespace qm4::cli {

namespace {

// The virtual mouse answers at once; the protocol's fixed waits are for the real mouse's firmware.
class NoWaits final : public device::Sleeper {
 public:
  void Sleep(int) override {}
};

// The block of the virtual mouse's file, created with the factory contents when missing.
ConfigBlock LoadVirtualFile(const std::string& path) {
  const VirtualFileResult result = ReadVirtualFile(path);
  if (const auto* refused = std::get_if<VirtualFileRefused>(&result)) throw CommandError(1, refused->message);
  if (const auto* block = std::get_if<ConfigBlock>(&result)) return *block;
  const ConfigBlock factory = device::VirtualMouse::FactoryBlock();
  if (const std::string error = CreateVirtualFile(path, factory); !error.empty()) throw CommandError(1, error);
  return factory;
}

}  // namespace

std::string OneLine(std::string text) {
  for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at))
    text.replace(at, 2, ": ");
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

std::string NotFoundText() {
  return OneLine(session::NotFoundText()) +
         "; plug it in, or try the commands on the virtual mouse with --virtual=FILE";
}

std::string AccessDeniedText() {
  std::string text = OneLine(session::AccessDeniedText());
  // "...: to fix this, install ..." reads better without the lead-in on one line.
  if (const std::size_t at = text.find(": to fix this, "); at != std::string::npos) text.replace(at, 15, ": ");
  return text;
}

MouseSession::MouseSession(const MouseChoice& choice, std::ostream& err) : err_(err) {
  if (choice.virtualMouse) {
    virtualMouse_ = std::make_unique<device::VirtualMouse>();
    virtualFile_ = choice.virtualFile;
    if (!virtualFile_.empty()) {
      savedBlock_ = LoadVirtualFile(virtualFile_);
      virtualMouse_->SetStoredBlock(savedBlock_);
      // Programs that share the file take turns on it as on a mouse.
      virtualMouse_->SetLockPath(virtualFile_);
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
  } else {
    // The window and the agent count writes in the same file, so they never write over what this command wrote.
    writeCounter_ = std::make_unique<device::FileWriteCounter>(device::WriteCounterPath());
    device::SetWriteCounter(writeCounter_.get());
  }
}

MouseSession::~MouseSession() {
  device::StopEventListener();
  device::SetEventDispatcher(nullptr);
  device::ResetTransportState();
  ResetConfigState();
}

void MouseSession::Open(bool readInfo, bool readBlock) {
  // The window's device worker takes the same lock on the mouse, so the two never interleave requests and replies.
  if (!lock_) {
    device::LockWait wait;
    wait.onLongWait = [this](const std::string& holder) {
      err_ << "qm4ctl: waiting for " << holder << ", which is using the mouse..." << std::endl;
    };
    lock_ = std::make_unique<device::ProcessLock>(wait);
    // What another program saved while this one waited is what the virtual mouse holds now.
    if (lock_->held() && virtualMouse_ && !virtualFile_.empty()) {
      savedBlock_ = LoadVirtualFile(virtualFile_);
      virtualMouse_->SetStoredBlock(savedBlock_);
    }
  }
  controller_.Open(readInfo, readBlock);
  const device::MouseReading& reading = controller_.lastReading();
  if (!reading.opened || (reading.gone && !reading.blockRead)) ThrowNotOpened(reading.accessDenied);
  if (readInfo && !reading.infoRead) {
    throw CommandError(3, OneLine(session::StatusText(session::Status::versionNotRead)));
  }
  if (readBlock && !reading.blockRead) throw CommandError(3, "the mouse did not send its settings");
}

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

std::string MouseSession::InterfacePath() {
  for (const device::HidDeviceEntry& entry : device::GetHidBackend().Enumerate(device::kVendorId, device::kProductId)) {
    if (entry.usagePage == device::kConfigUsagePage && entry.usage == device::kConfigUsage) return entry.path;
  }
  return {};
}

void MouseSession::WriteAndVerify(const MouseConfig& config) {
  g_config = config;
  bool written = false;
  if (controller_.BeginWrite()) {
    controller_.Write(
        [&written, this](bool held) {
          written = held;
          controller_.EndWrite();
        },
        true);
  }
  if (written) return;
  const device::WriteOutcome& outcome = controller_.lastWrite();
  if (!outcome.opened) ThrowNotOpened(outcome.accessDenied);
  if (outcome.overtaken) throw CommandError(3, OneLine(session::OvertakenText()));
  if (!outcome.accepted) {
    throw CommandError(3, "the mouse refused the new settings (" +
                              std::to_string(device::kWriteAttemptDelaysMs.size()) + " attempts)");
  }
  if (!outcome.blockRead) {
    throw CommandError(3, "the new settings were sent, but the mouse did not send them back for checking");
  }
  MouseConfig held;
  DecodeConfigFrom(outcome.block, held);
  std::string differences;
  const auto wanted = ProfileSettings(config);
  const auto got = ProfileSettings(held);
  for (std::size_t i = 0; i < wanted.size() && i < got.size(); ++i) {
    if (wanted[i] != got[i])
      differences += "\n  " + wanted[i].first + ": wrote " + wanted[i].second + ", holds " + got[i].second;
  }
  throw CommandError(3, "the mouse holds other settings than were written:" + differences);
}

void MouseSession::FactoryReset() {
  controller_.FactoryReset();
  if (!controller_.lastReset().confirmed) throw CommandError(3, "the mouse did not confirm the factory reset");
}

void MouseSession::SaveVirtualFile() {
  if (!virtualMouse_ || virtualFile_.empty()) return;
  const ConfigBlock block = virtualMouse_->StoredBlock();
  if (block == savedBlock_) return;
  // Written beside the file and renamed over it, so an interrupted save never leaves half a mouse.
  if (const std::string problem = cli::SaveVirtualFile(virtualFile_, block); !problem.empty()) {
    throw CommandError(1, problem);
  }
  savedBlock_ = block;
}

}  // namespace qm4::cli
