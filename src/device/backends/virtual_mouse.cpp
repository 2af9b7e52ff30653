// The virtual mouse: the firmware model's in-process face, with its three hidraw collections, per-connection input
// queues, hotplug notices through an eventfd, and open errors.
#include "device/backends/virtual_mouse.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <utility>

#include "device/device_ids.h"

namespace qm4::device {

namespace {

using InputReport = MouseModel::InputReport;

// Which of the mouse's top-level collections a hidraw node carries.
enum class Role { mouse, event, config };

// One hidraw node of the mouse, one collection each, in the order enumeration lists them.
struct Node {
  // Only config nodes answer feature calls, and only event nodes get an input queue. A mouse-role
  // node opens, but its reads end only by timeout, cancel or unplug.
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
// Three nodes; PathOf numbers HID ids with this as the stride between plug-ins.
constexpr int kNodeCount = static_cast<int>(std::size(kNodes));
// The kernel numbers HID devices on; the first plug-in gets this one.
constexpr int kFirstHidId = 6;
// Generations start at 0 and only grow, so -1 never matches a connection's generation.
constexpr int kUnplugged = -1;

// The udev DEVPATH of a node in a plug-in, with the HID id in upper-case hex.
std::string PathOf(int node, int generation) {
  char path[160];
  // Each plug-in gets fresh HID ids, so an old path never matches a new one. Generation 0, node 1
  // gives id 6+0+1 = 7 (.0007); generation 1, node 0 gives 6+3+0 = 9 (.0009).
  std::snprintf(path, sizeof path, "/devices/pci0000:00/0000:00:14.0/usb1/1-2/%s/0003:%04X:%04X.%04X/hidraw/hidraw%d",
                kNodes[node].usbInterface, kVendorId, kProductId, kFirstHidId + generation * kNodeCount + node,
                kNodes[node].hidraw);
  return path;
}

// unknownReport and gone both become failed; a fault returns whatever result was injected, for
// example transient.
HidResult ResultOf(const MouseModel::Answer& answer) {
  switch (answer.outcome) {
    case MouseModel::Outcome::done:
      return HidResult::ok;
    case MouseModel::Outcome::faulted:
      return answer.fault.result;
    default:
      return HidResult::failed;
  }
}

}  // namespace

// The model and what only the in-process face keeps: which plug-in is live, the input queue of each open event
// connection (like hidraw's per-descriptor queues), open errors and hotplug notices. The face's lock is never held
// while calling into the model; the model's input sink takes it under the model's lock.
struct VirtualMouseFace {
  MouseModel model;
  mutable std::mutex mutex;
  // Woken when an input report is queued or the mouse is unplugged.
  std::condition_variable inputCv;
  // Follows the model's generation while plugged and is kUnplugged otherwise; connections judge
  // liveness by this, not by the model.
  int liveGeneration = 0;
  int openConnections = 0;
  // Pointers to each open event connection's own deque. They are added and removed under the face
  // lock, so the sink never touches a destroyed queue.
  std::vector<std::deque<InputReport>*> eventQueues;
  // Applied to every Open until changed.
  OpenError openError = OpenError::none;
  std::string lockPath;
  std::function<void()> onLocked;
  bool hotplugStarted = false;
  int hotplugFd = -1;
  std::vector<DeviceNotice> notices;

  VirtualMouseFace() {
    // Lock order is model, then face: the sink runs under the model's lock and takes the face
    // lock. Each queue gets its own copy of every report.
    model.SetInputSink([this](const InputReport& report) {
      std::lock_guard lock(mutex);
      for (auto* queue : eventQueues)
        queue->push_back(report);
      inputCv.notify_all();
    });
  }
  ~VirtualMouseFace() {
    if (hotplugFd >= 0) close(hotplugFd);
  }
  VirtualMouseFace(const VirtualMouseFace&) = delete;
  VirtualMouseFace& operator=(const VirtualMouseFace&) = delete;

  // Marks the live plug-in (kUnplugged for none) and sends a notice per node of `generation`. Face lock held.
  void SetLive(int live, DeviceNotice::Kind kind, int generation) {
    liveGeneration = live;
    // Blocked readers wake to recheck Alive.
    inputCv.notify_all();
    // Before Start, no notices are kept and the eventfd is not signalled, so changes before Start
    // are never reported.
    if (!hotplugStarted) return;
    for (int node = 0; node < kNodeCount; ++node)
      notices.push_back({kind, PathOf(node, generation)});
    const std::uint64_t one = 1;
    // One write per change, though a notice is queued for each node; the eventfd counter only
    // needs to be nonzero.
    [[maybe_unused]] const ssize_t written = write(hotplugFd, &one, sizeof one);
  }
};

namespace {

// An open hidraw node of the virtual mouse.
class VirtualConnection final : public HidConnection {
 public:
  using State = VirtualMouseFace;

  VirtualConnection(std::shared_ptr<State> state, Role role, int generation)
      : state_(std::move(state)), role_(role), generation_(generation) {
    std::lock_guard lock(state_->mutex);
    ++state_->openConnections;
    // Only event connections receive input reports.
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
    // Wrong-role calls fail without reaching the model, so no frame is recorded.
    if (role_ != Role::config) return HidResult::failed;
    return ResultOf(state_->model.SetFeature(generation_, report));
  }

  HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    if (role_ != Role::config) return HidResult::failed;
    const MouseModel::Answer answer = state_->model.GetFeature(generation_, report);
    // *received is set only on success; otherwise it keeps the caller's value.
    if (answer.outcome == MouseModel::Outcome::done && received) *received = answer.count;
    return ResultOf(answer);
  }

  HidResult Read(std::span<std::uint8_t> report, int timeoutMs, std::size_t* received) override {
    std::unique_lock lock(state_->mutex);
    const auto ready = [&] { return !Alive() || cancelled_ || !queue_.empty(); };
    if (timeoutMs < 0) {
      state_->inputCv.wait(lock, ready);
    } else {
      // On timeout the predicate is still false; the code below then returns ok with 0 bytes.
      state_->inputCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    // Unplug outranks cancel and queued reports: reports still queued are never delivered.
    if (!Alive()) return HidResult::failed;
    std::size_t count = 0;
    // A cancelled connection leaves its queue untouched and reads 0 bytes.
    if (!queue_.empty() && !cancelled_) {
      const InputReport next = queue_.front();
      queue_.pop_front();
      // An 8-byte report into a 4-byte buffer yields 4 bytes; the rest is dropped.
      count = std::min(next.size(), report.size());
      std::copy_n(next.begin(), count, report.begin());
    }
    if (received) *received = count;
    return HidResult::ok;
  }

  void CancelRead() override {
    std::lock_guard lock(state_->mutex);
    // Never cleared, so every later Read returns at once.
    cancelled_ = true;
    state_->inputCv.notify_all();
  }

 private:
  bool Alive() const { return state_->liveGeneration == generation_; }

  std::shared_ptr<State> state_;
  Role role_;
  int generation_;
  bool cancelled_ = false;
  std::deque<InputReport> queue_;
};

// The udev monitor's stand-in: notices of unplug and plug, signalled through an eventfd.
class VirtualHotplug final : public HotplugSource {
 public:
  explicit VirtualHotplug(std::shared_ptr<VirtualMouseFace> state) : state_(std::move(state)) {}

  bool Start() override {
    std::lock_guard lock(state_->mutex);
    // Created once; a repeated Start reuses it. If eventfd fails, hotplug stays unstarted.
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
      // Reading resets the eventfd counter to zero, so fd stops polling readable; with nothing
      // pending the read fails and is ignored.
      [[maybe_unused]] const ssize_t got = read(state_->hotplugFd, &count, sizeof count);
    }
    // Hands over every queued notice and leaves the list empty.
    return std::exchange(state_->notices, {});
  }

 private:
  std::shared_ptr<VirtualMouseFace> state_;
};

}  // namespace

struct VirtualMouse::State : VirtualMouseFace {};

// The hotplug source shares the same state, so it sees notices from Unplug and Plug.
VirtualMouse::VirtualMouse() : state_(std::make_shared<State>()), hotplug_(std::make_unique<VirtualHotplug>(state_)) {}

VirtualMouse::~VirtualMouse() {
  // Connections may outlive the mouse object (they share its state): they see a mouse that is gone.
  state_->model.Unplug();
  std::lock_guard lock(state_->mutex);
  state_->liveGeneration = kUnplugged;
  state_->inputCv.notify_all();
}

std::vector<HidDeviceEntry> VirtualMouse::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<HidDeviceEntry> entries;
  if (!state_->model.Plugged()) return entries;
  // A vendor or product ID of 0 matches any.
  if ((vendorId != 0 && vendorId != kVendorId) || (productId != 0 && productId != kProductId)) return entries;
  const int generation = state_->model.Generation();
  for (int node = 0; node < kNodeCount; ++node) {
    entries.push_back({PathOf(node, generation), kVendorId, kProductId, kNodes[node].usagePage, kNodes[node].usage});
  }
  return entries;
}

std::unique_ptr<HidConnection> VirtualMouse::Open(const std::string& path, OpenError* error) {
  OpenError failure = OpenError::none;
  {
    std::lock_guard lock(state_->mutex);
    // An injected open error skips the path lookup, even when the mouse is unplugged.
    failure = state_->openError;
  }
  int found = -1;
  // A path from an earlier plug-in carries a different HID id and fails to match.
  const int generation = state_->model.Generation();
  if (failure == OpenError::none) {
    for (int node = 0; node < kNodeCount && state_->model.Plugged(); ++node) {
      // Plugged is rechecked on every pass; once unplugged, nothing matches.
      if (PathOf(node, generation) == path) found = node;
    }
    if (found < 0) failure = OpenError::failed;
  }
  if (error) *error = failure;
  if (failure != OpenError::none) return nullptr;
  // The connection is bound to the generation current at open.
  return std::make_unique<VirtualConnection>(state_, kNodes[found].role, generation);
}

std::string VirtualMouse::LockPath(const HidDeviceEntry&) {
  // The same test-set path is returned for every entry.
  std::lock_guard lock(state_->mutex);
  return state_->lockPath;
}

void VirtualMouse::SetLockPath(const std::string& path) {
  std::lock_guard lock(state_->mutex);
  state_->lockPath = path;
}

void VirtualMouse::Locked() {
  std::function<void()> onLocked;
  {
    std::lock_guard lock(state_->mutex);
    // Copied out so the callback runs without the face lock and may call back into the mouse.
    onLocked = state_->onLocked;
  }
  if (onLocked) onLocked();
}

void VirtualMouse::SetOnLocked(std::function<void()> onLocked) {
  std::lock_guard lock(state_->mutex);
  state_->onLocked = std::move(onLocked);
}

ConfigBlock VirtualMouse::FactoryBlock() {
  return MouseModel::FactoryBlock();
}

ConfigBlock VirtualMouse::StoredBlock() const {
  return state_->model.StoredBlock();
}

void VirtualMouse::SetStoredBlock(const ConfigBlock& block) {
  state_->model.SetStoredBlock(block);
}

void VirtualMouse::SetFirmwareVersion(std::uint16_t version) {
  state_->model.SetFirmwareVersion(version);
}

void VirtualMouse::SetBusyPolls(int polls) {
  state_->model.SetBusyPolls(polls);
}

void VirtualMouse::SetStuckBusy(bool stuck) {
  state_->model.SetStuckBusy(stuck);
}

void VirtualMouse::FailNextCalls(int calls, HidResult kind) {
  // In-process faults carry no errno.
  state_->model.FailNextCalls(calls, {kind, 0});
}

void VirtualMouse::SetRefuseWrite(bool refuse) {
  state_->model.SetRefuseWrite(refuse);
}

void VirtualMouse::SetOpenError(OpenError error) {
  std::lock_guard lock(state_->mutex);
  state_->openError = error;
}

void VirtualMouse::PressCpiButton() {
  state_->model.PressCpiButton();
}

void VirtualMouse::SetPollingDivisor(std::uint8_t divisor) {
  state_->model.SetPollingDivisor(divisor);
}

void VirtualMouse::SendInputReport(const std::array<std::uint8_t, 8>& report) {
  state_->model.SendInputReport(report);
}

void VirtualMouse::Unplug() {
  // Notices go out only when the plug state really changed. Removal paths use the generation of
  // the plug-in that was removed.
  if (!state_->model.Unplug()) return;
  const int generation = state_->model.Generation();
  std::lock_guard lock(state_->mutex);
  state_->SetLive(kUnplugged, DeviceNotice::Kind::removal, generation);
}

void VirtualMouse::Plug() {
  if (!state_->model.Plug()) return;
  const int generation = state_->model.Generation();
  std::lock_guard lock(state_->mutex);
  // The new generation becomes live, so connections opened from now on are alive and older ones
  // stay gone.
  state_->SetLive(generation, DeviceNotice::Kind::arrival, generation);
}

bool VirtualMouse::Plugged() const {
  return state_->model.Plugged();
}

HotplugSource& VirtualMouse::hotplug() {
  return *hotplug_;
}

MouseModel& VirtualMouse::model() {
  return state_->model;
}

std::vector<VirtualMouse::Frame> VirtualMouse::Frames() const {
  return state_->model.Frames();
}

void VirtualMouse::ClearFrames() {
  state_->model.ClearFrames();
}

int VirtualMouse::OpenConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->openConnections;
}

}  // namespace qm4::device
