// The virtual mouse: its firmware model (stored block, command replies, status byte, events), its three hidraw
// collections, hotplug notices through an eventfd, and fault injection.
#include "device/backends/virtual_mouse.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <utility>

#include "device/commands.h"
#include "device/device_ids.h"
#include "device/event_listener.h"

namespace qm4::device {

namespace {

using InputReport = std::array<std::uint8_t, 8>;
using Frame = VirtualMouse::Frame;

// Which of the mouse's top-level collections a hidraw node carries.
enum class Role { mouse, event, config };

// One hidraw node of the mouse, one collection each, in the order enumeration lists them.
struct Node {
  Role role;
  std::uint16_t usagePage;
  std::uint16_t usage;
  const char* usbInterface;
  int hidraw;
};

constexpr Node kNodes[] = {
    {Role::mouse, 0x0001, 0x0002, "1-2:1.0", 2},
    {Role::event, kEventUsagePage, kEventUsage, "1-2:1.1", 3},
    {Role::config, kConfigUsagePage, kConfigUsage, "1-2:1.2", 4},
};
constexpr int kNodeCount = static_cast<int>(std::size(kNodes));
// The kernel numbers HID devices on; the first plug-in gets this one.
constexpr int kFirstHidId = 6;

// Reply bytes of the device-information command.
constexpr std::size_t kInfoOffset = 16;
constexpr std::uint8_t kStatusFailed = 2;

void PutLe16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

ConfigBlock EncodeBlock(const MouseConfig& config) {
  ConfigBlock block{};
  EncodeConfig(config, block);
  return block;
}

// What the mouse holds when it leaves the box: factory settings, but 1000 Hz and the third level active.
ConfigBlock InitialBlock() {
  MouseConfig config;
  DecodeConfigFrom(VirtualMouse::FactoryBlock(), config);
  config.pollingDivisor = 8;
  config.activeCpiLevel = 2;
  config.header0 = 0x5A;
  config.reserved20[0] = 0x3C;
  return EncodeBlock(config);
}

}  // namespace

// Everything the virtual mouse holds, shared by the mouse object, its connections and its hotplug source.
struct VirtualMouseState {
  mutable std::mutex mutex;
  // Woken when an input report is queued or the mouse is unplugged.
  std::condition_variable inputCv;

  ConfigBlock stored = InitialBlock();
  std::uint16_t firmwareVersion = 0x0105;

  // Replies waiting to be read, as the last command left them.
  std::vector<std::uint8_t> shortReply = std::vector<std::uint8_t>(kShortReportSize, 0);
  std::vector<std::uint8_t> blockReply = std::vector<std::uint8_t>(kBlockReportSize, 0);

  int pendingBusyPolls = 0;
  int busyRemaining = 0;
  bool stuckBusy = false;
  int failCalls = 0;
  HidResult failKind = HidResult::failed;
  bool refuseWrite = false;
  OpenError openError = OpenError::none;

  bool plugged = true;
  int generation = 0;  // one per plug-in; a connection of an earlier one stays dead
  int openConnections = 0;
  std::vector<std::deque<InputReport>*> eventQueues;  // one per open event connection, like hidraw's per-fd queues
  std::vector<Frame> frames;

  bool hotplugStarted = false;
  int hotplugFd = -1;
  std::vector<DeviceNotice> notices;

  VirtualMouseState() {
    shortReply[0] = kShortReportId;
    blockReply[0] = kBlockReportId;
  }
  ~VirtualMouseState() {
    if (hotplugFd >= 0) close(hotplugFd);
  }

  // The udev DEVPATH of a node in the current plug-in, with the HID id in upper-case hex.
  std::string PathOf(int node) const {
    char path[160];
    std::snprintf(path, sizeof path, "/devices/pci0000:00/0000:00:14.0/usb1/1-2/%s/0003:%04X:%04X.%04X/hidraw/hidraw%d",
                  kNodes[node].usbInterface, kVendorId, kProductId, kFirstHidId + generation * kNodeCount + node,
                  kNodes[node].hidraw);
    return path;
  }

  void Notify(DeviceNotice::Kind kind) {
    if (!hotplugStarted) return;
    for (int node = 0; node < kNodeCount; ++node)
      notices.push_back({kind, PathOf(node)});
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(hotplugFd, &one, sizeof one);
  }

  void QueueInput(const InputReport& report) {
    frames.push_back({Frame::Kind::inputReport, std::vector<std::uint8_t>(report.begin(), report.end())});
    for (auto* queue : eventQueues)
      queue->push_back(report);
    inputCv.notify_all();
  }

  // The firmware's answer to a request that reached it. False for a report the collection does not have.
  bool HandleRequest(std::span<const std::uint8_t> report) {
    if (report.size() < 2) return false;
    if (report[0] == kShortReportId) {
      std::fill(shortReply.begin() + 1, shortReply.end(), 0);
      shortReply[1] = kStatusDone;
      switch (report[1]) {
        case kCmdDeviceInfo:
          // Bytes around the device information are filled too, so a copy off by one shows.
          shortReply[15] = 0x33;
          shortReply[kInfoOffset] = 0x01;
          PutLe16(&shortReply[kInfoOffset + 1], firmwareVersion);
          PutLe16(&shortReply[kInfoOffset + 3], kProductId);
          shortReply[kInfoOffset + 13] = 0x7E;
          shortReply[kInfoOffset + 14] = 0x44;
          break;
        case kCmdReadBlock:
          std::fill(blockReply.begin() + 1, blockReply.end(), 0);
          blockReply[1] = kStatusDone;
          std::copy(stored.begin(), stored.end(), blockReply.begin() + kBlockOffsetInReport);
          break;
        case kCmdFactoryReset:
          stored = VirtualMouse::FactoryBlock();
          break;
        default:
          shortReply[1] = kStatusFailed;
          break;
      }
    } else if (report[0] == kBlockReportId) {
      std::fill(shortReply.begin() + 1, shortReply.end(), 0);
      const bool valid = report.size() == kBlockReportSize && report[1] == kCmdWriteBlock;
      if (valid && !refuseWrite) {
        std::copy_n(report.begin() + kBlockOffsetInReport, kConfigBlockSize, stored.begin());
        shortReply[1] = kStatusDone;
      } else {
        shortReply[1] = kStatusFailed;
      }
    } else {
      return false;
    }
    busyRemaining = pendingBusyPolls;
    pendingBusyPolls = 0;
    return true;
  }

  // The reply a read of reportId gets now; empty for a report the collection does not have.
  std::vector<std::uint8_t> Reply(std::uint8_t reportId) {
    const std::vector<std::uint8_t>* reply = nullptr;
    if (reportId == kShortReportId) reply = &shortReply;
    if (reportId == kBlockReportId) reply = &blockReply;
    if (!reply) return {};
    if (stuckBusy || busyRemaining > 0) {
      if (!stuckBusy) --busyRemaining;
      std::vector<std::uint8_t> busy(reply->size(), 0);
      busy[0] = reportId;
      busy[1] = kStatusBusy;
      return busy;
    }
    return *reply;
  }

  // Consumes one injected failure; ok when none is pending.
  HidResult TakeInjectedFailure() {
    if (failCalls <= 0) return HidResult::ok;
    --failCalls;
    return failKind;
  }
};

namespace {

// An open hidraw node of the virtual mouse.
class VirtualConnection final : public HidConnection {
 public:
  using State = VirtualMouseState;

  VirtualConnection(std::shared_ptr<State> state, Role role) : state_(std::move(state)), role_(role) {
    std::lock_guard lock(state_->mutex);
    generation_ = state_->generation;
    ++state_->openConnections;
    if (role_ == Role::event) state_->eventQueues.push_back(&queue_);
  }

  ~VirtualConnection() override {
    std::lock_guard lock(state_->mutex);
    --state_->openConnections;
    std::erase(state_->eventQueues, &queue_);
  }

  VirtualConnection(const VirtualConnection&) = delete;
  VirtualConnection& operator=(const VirtualConnection&) = delete;

  HidResult SendFeature(std::span<const std::uint8_t> report) override {
    std::lock_guard lock(state_->mutex);
    if (!Alive() || role_ != Role::config) return HidResult::failed;
    Frame frame{Frame::Kind::setFeature, std::vector<std::uint8_t>(report.begin(), report.end())};
    frame.result = state_->TakeInjectedFailure();
    if (frame.result == HidResult::ok && !state_->HandleRequest(report)) frame.result = HidResult::failed;
    state_->frames.push_back(frame);
    return frame.result;
  }

  HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    std::lock_guard lock(state_->mutex);
    if (!Alive() || role_ != Role::config || report.empty()) return HidResult::failed;
    Frame frame{Frame::Kind::getFeature, std::vector<std::uint8_t>(report.begin(), report.end())};
    frame.result = state_->TakeInjectedFailure();
    if (frame.result == HidResult::ok) {
      const std::vector<std::uint8_t> reply = state_->Reply(report[0]);
      if (reply.empty()) {
        frame.result = HidResult::failed;
      } else {
        // A reply shorter than the buffer leaves the rest as it was; a longer one is cut, as hidraw does.
        const std::size_t count = std::min(reply.size(), report.size());
        std::copy_n(reply.begin(), count, report.begin());
        if (received) *received = count;
        frame.bytes.assign(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(count));
      }
    }
    state_->frames.push_back(frame);
    return frame.result;
  }

  HidResult Read(std::span<std::uint8_t> report, int timeoutMs, std::size_t* received) override {
    std::unique_lock lock(state_->mutex);
    const auto ready = [&] { return !Alive() || cancelled_ || !queue_.empty(); };
    if (timeoutMs < 0) {
      state_->inputCv.wait(lock, ready);
    } else {
      state_->inputCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    if (!Alive()) return HidResult::failed;
    std::size_t count = 0;
    if (!queue_.empty() && !cancelled_) {
      const InputReport next = queue_.front();
      queue_.pop_front();
      count = std::min(next.size(), report.size());
      std::copy_n(next.begin(), count, report.begin());
    }
    if (received) *received = count;
    return HidResult::ok;
  }

  void CancelRead() override {
    std::lock_guard lock(state_->mutex);
    cancelled_ = true;
    state_->inputCv.notify_all();
  }

 private:
  bool Alive() const { return state_->plugged && state_->generation == generation_; }

  std::shared_ptr<State> state_;
  Role role_;
  int generation_ = 0;
  bool cancelled_ = false;
  std::deque<InputReport> queue_;
};

// The udev monitor's stand-in: notices of unplug and plug, signalled through an eventfd.
class VirtualHotplug final : public HotplugSource {
 public:
  explicit VirtualHotplug(std::shared_ptr<VirtualMouseState> state) : state_(std::move(state)) {}

  bool Start() override {
    std::lock_guard lock(state_->mutex);
    if (state_->hotplugFd < 0) state_->hotplugFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    state_->hotplugStarted = state_->hotplugFd >= 0;
    return state_->hotplugStarted;
  }

  int fd() const override {
    std::lock_guard lock(state_->mutex);
    return state_->hotplugStarted ? state_->hotplugFd : -1;
  }

  std::vector<DeviceNotice> TakeNotices() override {
    std::lock_guard lock(state_->mutex);
    if (state_->hotplugFd >= 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(state_->hotplugFd, &count, sizeof count);
    }
    return std::exchange(state_->notices, {});
  }

 private:
  std::shared_ptr<VirtualMouseState> state_;
};

}  // namespace

struct VirtualMouse::State : VirtualMouseState {};

VirtualMouse::VirtualMouse() : state_(std::make_shared<State>()), hotplug_(std::make_unique<VirtualHotplug>(state_)) {}

VirtualMouse::~VirtualMouse() {
  // Connections may outlive the mouse object (they share its state); wake any reader so it sees the end.
  std::lock_guard lock(state_->mutex);
  state_->plugged = false;
  state_->inputCv.notify_all();
}

std::vector<HidDeviceEntry> VirtualMouse::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
  std::lock_guard lock(state_->mutex);
  std::vector<HidDeviceEntry> entries;
  if (!state_->plugged) return entries;
  if ((vendorId != 0 && vendorId != kVendorId) || (productId != 0 && productId != kProductId)) return entries;
  for (int node = 0; node < kNodeCount; ++node) {
    entries.push_back({state_->PathOf(node), kVendorId, kProductId, kNodes[node].usagePage, kNodes[node].usage});
  }
  return entries;
}

std::unique_ptr<HidConnection> VirtualMouse::Open(const std::string& path, OpenError* error) {
  Role role = Role::mouse;
  {
    std::lock_guard lock(state_->mutex);
    OpenError failure = state_->openError;
    int found = -1;
    if (failure == OpenError::none) {
      for (int node = 0; node < kNodeCount && state_->plugged; ++node) {
        if (state_->PathOf(node) == path) found = node;
      }
      if (found < 0) failure = OpenError::failed;
    }
    if (error) *error = failure;
    if (failure != OpenError::none) return nullptr;
    role = kNodes[found].role;
  }
  return std::make_unique<VirtualConnection>(state_, role);
}

ConfigBlock VirtualMouse::FactoryBlock() {
  MouseConfig config;
  LoadDefaultConfig(config);
  config.header0 = 0x5B;
  config.reserved7 = 0x03;
  config.reserved15 = {0x11, 0x22, 0x33, 0x44, 0x55};
  for (std::size_t i = 0; i < config.reserved20.size(); ++i)
    config.reserved20[i] = static_cast<std::uint8_t>(0xA0 + i);
  return EncodeBlock(config);
}

ConfigBlock VirtualMouse::StoredBlock() const {
  std::lock_guard lock(state_->mutex);
  return state_->stored;
}

void VirtualMouse::SetStoredBlock(const ConfigBlock& block) {
  std::lock_guard lock(state_->mutex);
  state_->stored = block;
}

void VirtualMouse::SetFirmwareVersion(std::uint16_t version) {
  std::lock_guard lock(state_->mutex);
  state_->firmwareVersion = version;
}

void VirtualMouse::SetBusyPolls(int polls) {
  std::lock_guard lock(state_->mutex);
  state_->pendingBusyPolls = polls;
}

void VirtualMouse::SetStuckBusy(bool stuck) {
  std::lock_guard lock(state_->mutex);
  state_->stuckBusy = stuck;
}

void VirtualMouse::FailNextCalls(int calls, HidResult kind) {
  std::lock_guard lock(state_->mutex);
  state_->failCalls = calls;
  state_->failKind = kind;
}

void VirtualMouse::SetRefuseWrite(bool refuse) {
  std::lock_guard lock(state_->mutex);
  state_->refuseWrite = refuse;
}

void VirtualMouse::SetOpenError(OpenError error) {
  std::lock_guard lock(state_->mutex);
  state_->openError = error;
}

void VirtualMouse::PressCpiButton() {
  constexpr std::size_t kActiveLevelByte = 13;
  constexpr std::size_t kLevelCountByte = 14;
  std::lock_guard lock(state_->mutex);
  if (!state_->plugged) return;
  const int count = std::clamp<int>(state_->stored[kLevelCountByte], 1, kCpiLevelCount);
  const auto level = static_cast<std::uint8_t>((state_->stored[kActiveLevelByte] + 1) % count);
  state_->stored[kActiveLevelByte] = level;
  state_->QueueInput({kEventReportId, kEventActiveLevel, level, 0, 0, 0, 0, 0});
}

void VirtualMouse::SetPollingDivisor(std::uint8_t divisor) {
  constexpr std::size_t kPollingDivisorByte = 5;
  std::lock_guard lock(state_->mutex);
  if (!state_->plugged) return;
  state_->stored[kPollingDivisorByte] = divisor;
  state_->QueueInput({kEventReportId, kEventPollingRate, divisor, 0, 0, 0, 0, 0});
}

void VirtualMouse::SendInputReport(const std::array<std::uint8_t, 8>& report) {
  std::lock_guard lock(state_->mutex);
  if (!state_->plugged) return;
  state_->QueueInput(report);
}

void VirtualMouse::Unplug() {
  std::lock_guard lock(state_->mutex);
  if (!state_->plugged) return;
  state_->plugged = false;
  state_->inputCv.notify_all();
  state_->Notify(DeviceNotice::Kind::removal);
}

void VirtualMouse::Plug() {
  std::lock_guard lock(state_->mutex);
  if (state_->plugged) return;
  // A fresh power-up: new HID ids, no command in progress.
  ++state_->generation;
  state_->plugged = true;
  state_->pendingBusyPolls = 0;
  state_->busyRemaining = 0;
  std::fill(state_->shortReply.begin() + 1, state_->shortReply.end(), 0);
  std::fill(state_->blockReply.begin() + 1, state_->blockReply.end(), 0);
  state_->Notify(DeviceNotice::Kind::arrival);
}

bool VirtualMouse::Plugged() const {
  std::lock_guard lock(state_->mutex);
  return state_->plugged;
}

HotplugSource& VirtualMouse::hotplug() {
  return *hotplug_;
}

std::vector<VirtualMouse::Frame> VirtualMouse::Frames() const {
  std::lock_guard lock(state_->mutex);
  return state_->frames;
}

void VirtualMouse::ClearFrames() {
  std::lock_guard lock(state_->mutex);
  state_->frames.clear();
}

int VirtualMouse::OpenConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->openConnections;
}

}  // namespace qm4::device
