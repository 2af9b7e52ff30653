// The mouse's firmware model: command replies, status byte and busy answers, events, faults and plug state.
#include "device/backends/mouse_model.h"

#include <algorithm>
#include <utility>

#include "device/commands.h"
#include "device/device_ids.h"
#include "device/event_listener.h"

namespace qm4::device {

namespace {

// Reply bytes of the device-information command.
constexpr std::size_t kInfoOffset = 16;
// Status byte of a command the firmware rejects: an unknown command on the short report, or a
// block write that is malformed or refused.
constexpr std::uint8_t kStatusFailed = 2;
// Bytes of the stored block that the mouse's own buttons change.
constexpr std::size_t kPollingDivisorByte = 5;
constexpr std::size_t kActiveLevelByte = 13;
// PressCpiButton clamps this count to 1..kCpiLevelCount, so a stored count of 0 still gives a
// usable modulus.
constexpr std::size_t kLevelCountByte = 14;

// Little-endian, low byte first: 0x0105 is written as 05 01.
void PutLe16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// The block starts zeroed, so any byte EncodeConfig leaves alone stays zero.
ConfigBlock EncodeBlock(const MouseConfig& config) {
  ConfigBlock block{};
  EncodeConfig(config, block);
  return block;
}

// What the mouse holds when it leaves the box: factory settings, but 1000 Hz and the third level active.
ConfigBlock InitialBlock() {
  MouseConfig config;
  // Starting from the decoded factory block keeps its carried-through bytes. Only the fields set
  // below differ, and header0 (0x5A against 0x5B) and reserved20[0] (0x3C against 0xA0) let a test
  // tell the initial block from one a factory reset wrote.
  DecodeConfigFrom(MouseModel::FactoryBlock(), config);
  config.pollingDivisor = 8;
  config.activeCpiLevel = 2;
  config.header0 = 0x5A;
  config.reserved20[0] = 0x3C;
  return EncodeBlock(config);
}

// A reply buffer holding only its report ID.
std::vector<std::uint8_t> EmptyReply(std::uint8_t reportId, std::size_t size) {
  std::vector<std::uint8_t> reply(size, 0);
  reply[0] = reportId;
  return reply;
}

}  // namespace

// Both replies start with only their report ID, so a read before any command sees status byte 0.
MouseModel::MouseModel()
    : stored_(InitialBlock()),
      shortReply_(EmptyReply(kShortReportId, kShortReportSize)),
      blockReply_(EmptyReply(kBlockReportId, kBlockReportSize)) {}

MouseModel::Answer MouseModel::SetFeature(int generation, std::span<const std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  Answer answer;
  // A dead connection gets the default Answer, whose outcome is gone, and no frame is recorded.
  if (!Alive(generation)) return answer;
  Frame frame{Frame::Kind::setFeature, std::vector<std::uint8_t>(report.begin(), report.end())};
  // The fault is taken before the firmware sees the request, so a faulted write changes nothing in
  // stored_ and does not arm busy polls.
  if (TakeFault(&answer.fault)) {
    answer.outcome = Outcome::faulted;
    frame.result = answer.fault.result;
    frame.error = answer.fault.error;
  } else if (HandleRequest(report)) {
    answer.outcome = Outcome::done;
  } else {
    answer.outcome = Outcome::unknownReport;
    frame.result = HidResult::failed;
  }
  frames_.push_back(std::move(frame));
  return answer;
}

MouseModel::Answer MouseModel::GetFeature(int generation, std::span<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  Answer answer;
  if (!Alive(generation)) return answer;
  // Without byte 0 there is no report ID to answer for; no frame is recorded.
  if (report.empty()) {
    answer.outcome = Outcome::unknownReport;
    return answer;
  }
  Frame frame{Frame::Kind::getFeature, std::vector<std::uint8_t>(report.begin(), report.end())};
  // Reads consume injected faults too: FailNextCalls counts set and get calls alike.
  if (TakeFault(&answer.fault)) {
    answer.outcome = Outcome::faulted;
    frame.result = answer.fault.result;
    frame.error = answer.fault.error;
  } else if (const std::vector<std::uint8_t> reply = Reply(report[0]); !reply.empty()) {
    // A reply longer than the buffer is cut, as hidraw does.
    answer.outcome = Outcome::done;
    answer.count = std::min(reply.size(), report.size());
    std::copy_n(reply.begin(), answer.count, report.begin());
    // The frame keeps the bytes answered in place of the request buffer. For example, a 4-byte
    // buffer records the first 4 reply bytes.
    frame.bytes.assign(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(answer.count));
  } else {
    answer.outcome = Outcome::unknownReport;
    frame.result = HidResult::failed;
  }
  frames_.push_back(std::move(frame));
  return answer;
}

// The firmware's answer to a request that reached it. False for a report the collection does not have.
bool MouseModel::HandleRequest(std::span<const std::uint8_t> report) {
  // A request needs at least the report ID and the command byte.
  if (report.size() < 2) return false;
  if (report[0] == kShortReportId) {
    // Cleared before each command so nothing of the previous reply lingers; the status defaults to
    // done.
    std::fill(shortReply_.begin() + 1, shortReply_.end(), 0);
    shortReply_[1] = kStatusDone;
    switch (report[1]) {
      case kCmdDeviceInfo:
        // Bytes around the device information are filled too, so a copy off by one shows.
        shortReply_[15] = 0x33;
        shortReply_[kInfoOffset] = 0x01;
        // The version goes in bytes 17–18. The default 0x0105 gives 17 = 0x05 and 18 = 0x01, and
        // the product ID follows in bytes 19–20.
        PutLe16(&shortReply_[kInfoOffset + 1], firmwareVersion_);
        PutLe16(&shortReply_[kInfoOffset + 3], kProductId);
        shortReply_[kInfoOffset + 13] = 0x7E;
        shortReply_[kInfoOffset + 14] = 0x44;
        break;
      case kCmdReadBlock:
        std::fill(blockReply_.begin() + 1, blockReply_.end(), 0);
        blockReply_[1] = kStatusDone;
        // The short reply keeps its done status too, so reading either report after this command
        // sees done.
        std::copy(stored_.begin(), stored_.end(), blockReply_.begin() + kBlockOffsetInReport);
        break;
      case kCmdFactoryReset:
        stored_ = FactoryBlock();
        break;
      default:
        // An unknown command still returns true. The feature call succeeds, and the failure shows
        // only in the status byte; busy polls are still armed.
        shortReply_[1] = kStatusFailed;
        break;
    }
  } else if (report[0] == kBlockReportId) {
    // A block write is answered on the short report, not the block report.
    std::fill(shortReply_.begin() + 1, shortReply_.end(), 0);
    // A wrong size or command byte earns a failed status rather than unknownReport, and a refused
    // write leaves stored_ unchanged.
    const bool valid = report.size() == kBlockReportSize && report[1] == kCmdWriteBlock;
    if (valid && !refuseWrite_) {
      std::copy_n(report.begin() + kBlockOffsetInReport, kConfigBlockSize, stored_.begin());
      shortReply_[1] = kStatusDone;
    } else {
      shortReply_[1] = kStatusFailed;
    }
  } else {
    return false;
  }
  // Busy polls armed by SetBusyPolls apply to the next handled command only. With SetBusyPolls(2),
  // the first two reads after that command read busy and the third reads the reply.
  busyRemaining_ = pendingBusyPolls_;
  pendingBusyPolls_ = 0;
  return true;
}

// The reply a read of reportId gets now; empty for a report the collection does not have.
std::vector<std::uint8_t> MouseModel::Reply(std::uint8_t reportId) {
  const std::vector<std::uint8_t>* reply = nullptr;
  if (reportId == kShortReportId) reply = &shortReply_;
  if (reportId == kBlockReportId) reply = &blockReply_;
  if (!reply) return {};
  // One busy counter serves both report IDs, so a read of either counts. A stuck mouse never
  // counts down.
  if (stuckBusy_ || busyRemaining_ > 0) {
    if (!stuckBusy_) --busyRemaining_;
    // The busy reply is as long as the real reply but holds only the report ID and the busy
    // status.
    std::vector<std::uint8_t> busy = EmptyReply(reportId, reply->size());
    busy[1] = kStatusBusy;
    return busy;
  }
  return *reply;
}

// Consumes one injected failure; false when none is pending.
bool MouseModel::TakeFault(Fault* fault) {
  // With FailNextCalls(2, f), the next two feature calls fail with f and the third reaches the
  // firmware.
  if (failCalls_ <= 0) return false;
  --failCalls_;
  *fault = fault_;
  return true;
}

void MouseModel::QueueInput(const InputReport& report) {
  // Input is recorded whether or not a sink is set; the sink runs while the model's lock is held.
  frames_.push_back({Frame::Kind::inputReport, std::vector<std::uint8_t>(report.begin(), report.end())});
  if (inputSink_) inputSink_(report);
}

// Static, touching no member, so it takes no lock. reserved20 is filled with 0xA0, 0xA1, … by
// position.
ConfigBlock MouseModel::FactoryBlock() {
  MouseConfig config;
  LoadDefaultConfig(config);
  config.header0 = 0x5B;
  config.reserved7 = 0x03;
  config.reserved15 = {0x11, 0x22, 0x33, 0x44, 0x55};
  for (std::size_t i = 0; i < config.reserved20.size(); ++i)
    config.reserved20[i] = static_cast<std::uint8_t>(0xA0 + i);
  return EncodeBlock(config);
}

ConfigBlock MouseModel::StoredBlock() const {
  std::lock_guard lock(mutex_);
  return stored_;
}

void MouseModel::SetStoredBlock(const ConfigBlock& block) {
  std::lock_guard lock(mutex_);
  stored_ = block;
}

void MouseModel::SetFirmwareVersion(std::uint16_t version) {
  std::lock_guard lock(mutex_);
  firmwareVersion_ = version;
}

// Arms the count for the next handled command; a reply already waiting is not affected.
void MouseModel::SetBusyPolls(int polls) {
  std::lock_guard lock(mutex_);
  pendingBusyPolls_ = polls;
}

void MouseModel::SetStuckBusy(bool stuck) {
  std::lock_guard lock(mutex_);
  stuckBusy_ = stuck;
}

void MouseModel::FailNextCalls(int calls, Fault fault) {
  std::lock_guard lock(mutex_);
  failCalls_ = calls;
  fault_ = fault;
}

void MouseModel::SetRefuseWrite(bool refuse) {
  std::lock_guard lock(mutex_);
  refuseWrite_ = refuse;
}

void MouseModel::PressCpiButton() {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  const int count = std::clamp<int>(stored_[kLevelCountByte], 1, kCpiLevelCount);
  // The level wraps: with count 4 and active level 3, the result is (3+1)%4 = 0. A stored level at
  // or above the count also lands inside the range.
  const auto level = static_cast<std::uint8_t>((stored_[kActiveLevelByte] + 1) % count);
  stored_[kActiveLevelByte] = level;
  QueueInput({kEventReportId, kEventActiveLevel, level, 0, 0, 0, 0, 0});
}

void MouseModel::SetPollingDivisor(std::uint8_t divisor) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  // The divisor is stored and reported as given, with no range check.
  stored_[kPollingDivisorByte] = divisor;
  QueueInput({kEventReportId, kEventPollingRate, divisor, 0, 0, 0, 0, 0});
}

void MouseModel::SendInputReport(const InputReport& report) {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  QueueInput(report);
}

void MouseModel::SetInputSink(InputSink sink) {
  std::lock_guard lock(mutex_);
  inputSink_ = std::move(sink);
}

bool MouseModel::Unplug() {
  std::lock_guard lock(mutex_);
  if (!plugged_) return false;
  // The generation is left alone here; only Plug advances it.
  plugged_ = false;
  return true;
}

bool MouseModel::Plug() {
  std::lock_guard lock(mutex_);
  if (plugged_) return false;
  // A fresh power-up: no command in progress.
  ++generation_;
  plugged_ = true;
  // Only the command state is reset. The stored block, the firmware version, pending faults,
  // stuck-busy and refuse-write all survive a replug.
  pendingBusyPolls_ = 0;
  busyRemaining_ = 0;
  // A read after replug sees status 0, not an answer to a command from the earlier plug-in.
  std::fill(shortReply_.begin() + 1, shortReply_.end(), 0);
  std::fill(blockReply_.begin() + 1, blockReply_.end(), 0);
  return true;
}

bool MouseModel::Plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

int MouseModel::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::vector<MouseModel::Frame> MouseModel::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

void MouseModel::ClearFrames() {
  std::lock_guard lock(mutex_);
  frames_.clear();
}

}  // namespace qm4::device
