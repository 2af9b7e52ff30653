// The four commands of the configuration collection: request frame, fixed wait, reply, result code.
#include "device/commands.h"

#include <algorithm>
#include <vector>

#include "device/change_stamp.h"
#include "device/transport.h"

namespace qm4::device {

namespace {

// Waits the mouse needs between a request and its reply.
constexpr int kDeviceInfoWaitMs = 50;
constexpr int kReadBlockWaitMs = 80;
constexpr int kFactoryResetWaitMs = 1100;

// Device information sits at reply bytes 16..29.
constexpr std::size_t kDeviceInfoOffset = 16;
static_assert(kDeviceInfoOffset + DeviceInfo{}.raw.size() <= kShortReportSize);
static_assert(kBlockOffsetInReport + kConfigBlockSize + 1 == kBlockReportSize);

// A short request: report 0xA1 with the command in byte 1, all else zero.
std::array<std::uint8_t, kShortReportSize> ShortRequest(std::uint8_t command) {
  std::array<std::uint8_t, kShortReportSize> report{};
  report[0] = kShortReportId;
  report[1] = command;
  return report;
}

// A read request: the report ID in byte 0, all else zero.
template <std::size_t N>
std::array<std::uint8_t, N> ReadRequest(std::uint8_t reportId) {
  std::array<std::uint8_t, N> report{};
  report[0] = reportId;
  return report;
}

}  // namespace

int ReadDeviceInfo(DeviceInfo& info) {
  CCriticalSectionAutoLock lock(g_deviceLock);
  auto request = ShortRequest(kCmdDeviceInfo);
  const int sent = SendFeatureWithRetry(request.data(), request.size());
  GetSleeper().Sleep(kDeviceInfoWaitMs);
  if (!sent) return kNotDelivered;

  auto reply = ReadRequest<kShortReportSize>(kShortReportId);
  if (GetFeatureWithRetry(reply.data(), reply.size()) != 1 || reply[1] != kStatusDone) return kNoReply;
  std::copy_n(reply.begin() + kDeviceInfoOffset, info.raw.size(), info.raw.begin());
  return kDone;
}

int ReadConfigBlock() {
  ConfigBlock block{};
  const int result = ReadConfigBlockInto(block);
  if (result != kDone) return result;
  g_receivedBlock = block;
  DecodeConfig(g_config);
  return kDone;
}

int ReadConfigBlockInto(ConfigBlock& block) {
  CCriticalSectionAutoLock lock(g_deviceLock);
  auto request = ShortRequest(kCmdReadBlock);
  const int sent = SendFeatureWithRetry(request.data(), request.size());
  GetSleeper().Sleep(kReadBlockWaitMs);
  if (!sent) return kNotDelivered;

  std::vector<std::uint8_t> reply(kBlockReportSize, 0);
  reply[0] = kBlockReportId;
  if (GetFeatureWithRetry(reply.data(), reply.size()) == 0 || reply[1] != kStatusDone) return kNotDelivered;
  std::copy_n(reply.begin() + kBlockOffsetInReport, kConfigBlockSize, block.begin());
  return kDone;
}

int WriteConfigBlock(const MouseConfig& config, std::uint16_t delayMs, bool* delivered) {
  CCriticalSectionAutoLock lock(g_deviceLock);
  if (delivered) *delivered = false;
  ConfigBlock block{};
  EncodeConfig(config, block);
  std::vector<std::uint8_t> request(kBlockReportSize, 0);
  request[0] = kBlockReportId;
  request[1] = kCmdWriteBlock;
  std::copy(block.begin(), block.end(), request.begin() + kBlockOffsetInReport);

  const int sent = SendFeatureWithRetry(request.data(), request.size());
  if (delivered) *delivered = sent != 0;
  GetSleeper().Sleep(delayMs);
  if (!sent) return kNotDelivered;

  // One plain read of the status: the callers retry the whole write with a longer delay instead of polling.
  if (!g_deviceHandle) return kWriteNoReply;
  auto status = ReadRequest<kShortReportSize>(kShortReportId);
  std::size_t received = 0;
  if (g_deviceHandle->GetFeature(status, &received) != HidResult::ok) return kWriteNoReply;
  return status[1];
}

int FactoryReset() {
  CCriticalSectionAutoLock lock(g_deviceLock);
  auto request = ShortRequest(kCmdFactoryReset);
  if (!SendFeatureWithRetry(request.data(), request.size())) return kNoReply;
  GetSleeper().Sleep(kFactoryResetWaitMs);

  auto reply = ReadRequest<kShortReportSize>(kShortReportId);
  if (GetFeatureWithRetry(reply.data(), reply.size()) == 0 || reply[1] != kStatusDone) return kNoReply;
  return kDone;
}

bool WriteConfigBlockWithAttempts(const MouseConfig& config, bool* delivered) {
  if (delivered) *delivered = false;
  for (std::uint16_t delayMs : kWriteAttemptDelaysMs) {
    bool frameDelivered = false;
    const int result = WriteConfigBlock(config, delayMs, &frameDelivered);
    // The mouse may hold a frame it never confirmed: other programs must read it before they write.
    if (frameDelivered) {
      BumpMouseStamp();
      if (delivered) *delivered = true;
    }
    if (result == kDone) return true;
    // A cancelled write stops after the attempt in flight: the frame that went out is never cut short.
    if (WaitsCancelled()) break;
  }
  return false;
}

}  // namespace qm4::device
