// The mouse behind one qm4ctl command: backend choice, the virtual mouse's file, the lock, and checked transfers.
#include "cli/mouse_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

// Reads as the window reads at start-up: up to five attempts, 100 ms apart.
constexpr int kReadAttempts = 5;
constexpr int kReadRetryMs = 100;

template <typename Step>
bool WithAttempts(Step step) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (step()) return true;
    device::GetSleeper().Sleep(kReadRetryMs);
  }
  return false;
}

std::string UsbId() {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", device::kVendorId, device::kProductId);
  return text;
}

ConfigBlock LoadVirtualFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    const ConfigBlock factory = device::VirtualMouse::FactoryBlock();
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(factory.data()), static_cast<std::streamsize>(factory.size()));
    if (!file.flush()) throw CommandError(1, "cannot create the virtual mouse's file " + path);
    return factory;
  }
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file.good() && !file.eof()) throw CommandError(1, "cannot read the virtual mouse's file " + path);
  if (bytes.size() != kConfigBlockSize) {
    throw CommandError(1, path + " holds " + std::to_string(bytes.size()) + " bytes; a virtual mouse's file holds " +
                              std::to_string(kConfigBlockSize));
  }
  ConfigBlock block{};
  std::transform(bytes.begin(), bytes.end(), block.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
  return block;
}

}  // namespace

std::string NotFoundText() {
  return "no QM4 mouse found (USB ID " + UsbId() +
         "); plug it in, or try the commands on the virtual mouse with --virtual=FILE";
}

std::string AccessDeniedText() {
  return "the mouse is plugged in, but this user may not open it: install the udev rule 60-qm4-config.rules "
         "(the package puts it in /usr/lib/udev/rules.d), then unplug the mouse and plug it back in";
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
  }
}

MouseSession::~MouseSession() {
  device::StopEventListener();
  device::SetEventDispatcher(nullptr);
  device::ResetTransportState();
  ResetConfigState();
}

void MouseSession::Open() {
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
  bool accessDenied = false;
  if (device::OpenConfigInterface(device::kProductId, &accessDenied) == 0) ThrowNotOpened(accessDenied);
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

device::DeviceInfo MouseSession::ReadInfo() {
  device::DeviceInfo info;
  if (!WithAttempts([&] { return device::ReadDeviceInfo(info) == device::kDone; })) {
    throw CommandError(3, "the mouse did not answer the request for its firmware version");
  }
  return info;
}

ConfigBlock MouseSession::ReadBlock() {
  ConfigBlock block{};
  if (!WithAttempts([&] { return device::ReadConfigBlockInto(block) == device::kDone; })) {
    throw CommandError(3, "the mouse did not send its settings");
  }
  return block;
}

void MouseSession::WriteAndVerify(const MouseConfig& config) {
  if (!device::WriteConfigBlockWithAttempts(config)) {
    throw CommandError(3, "the mouse refused the new settings (" +
                              std::to_string(device::kWriteAttemptDelaysMs.size()) + " attempts)");
  }
  ConfigBlock block{};
  if (!WithAttempts([&] { return device::ReadConfigBlockInto(block) == device::kDone; })) {
    throw CommandError(3, "the new settings were sent, but the mouse did not send them back for checking");
  }
  MouseConfig held;
  DecodeConfigFrom(block, held);
  if (held == config) return;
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
  if (device::FactoryReset() != device::kDone) throw CommandError(3, "the mouse did not confirm the factory reset");
}

void MouseSession::SaveVirtualFile() {
  if (!virtualMouse_ || virtualFile_.empty()) return;
  const ConfigBlock block = virtualMouse_->StoredBlock();
  if (block == savedBlock_) return;
  // Written beside the file and renamed over it, so an interrupted save never leaves half a mouse.
  const std::string temporary = virtualFile_ + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!file.flush()) throw CommandError(1, "cannot save the virtual mouse's file " + virtualFile_);
  }
  if (std::rename(temporary.c_str(), virtualFile_.c_str()) != 0) {
    throw CommandError(1, "cannot save the virtual mouse's file " + virtualFile_ + ": " + std::strerror(errno));
  }
  savedBlock_ = block;
}

}  // namespace qm4::cli
