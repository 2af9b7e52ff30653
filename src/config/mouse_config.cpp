// Codec between MouseConfig and the configuration block, the defaults, and the "APPLY" state rule.
#include "config/mouse_config.h"

#include <algorithm>
#include <utility>

namespace qm4 {

// The working configuration. UpdateApplyState compares it with g_appliedConfig through their
// encoded field bytes.
MouseConfig g_config;
// CopyToApplied overwrites every field except multiclickAck, which keeps the value it held before
// the copy.
MouseConfig g_appliedConfig;
// DecodeConfig reads this raw block; ResetConfigState zeroes it.
ConfigBlock g_receivedBlock{};

namespace {

// The hook is a function-local static, so it exists on first use. While it is empty,
// UpdateApplyState computes the difference but tells no one.
std::function<void(bool)>& ApplyStateHook() {
  static std::function<void(bool)> hook;
  return hook;
}

// Byte offsets of the configuration block.
constexpr std::size_t kHeader0 = 0;
constexpr std::size_t kPollingDivisor = 5;
constexpr std::size_t kFilterFlags = 6;
constexpr std::size_t kReserved7 = 7;
constexpr std::size_t kLiftOffLed = 8;
constexpr std::size_t kLiftOffDistance = 9;
constexpr std::size_t kAngleSnapping = 10;
constexpr std::size_t kSensorTuning = 11;
constexpr std::size_t kMotionSync = 12;
constexpr std::size_t kActiveCpiLevel = 13;
constexpr std::size_t kCpiLevelCountByte = 14;
constexpr std::size_t kReserved15 = 15;  // 5 bytes
constexpr std::size_t kReserved20 = 20;  // 15 bytes
constexpr std::size_t kCpiLevels = 35;   // 4 levels of 5 bytes: flag, x (LE), y (LE)
constexpr std::size_t kCpiLevelSize = 5;
constexpr std::size_t kButtons = 55;  // 8 slots of 7 bytes: kind, code, param1 (LE), param2 (LE), filter
constexpr std::size_t kButtonSize = 7;
constexpr std::size_t kGlassMode = 111;
constexpr std::size_t kAngleTuning = 112;
constexpr std::size_t kForceMaxFps = 113;
constexpr std::size_t kMulticlickAck = 114;

// Each assert ties a run of offsets to the next: 15 + 5 = 20, 20 + 15 = 35, 35 + 4 × 5 = 55 and 55
// + 8 × 7 = 111. A changed count or size then stops the build instead of letting fields overlap.
static_assert(kReserved15 + 5 == kReserved20);
static_assert(kReserved20 + 15 == kCpiLevels);
static_assert(kCpiLevels + kCpiLevelCount * kCpiLevelSize == kButtons);
static_assert(kButtons + kButtonSlotCount * kButtonSize == kGlassMode);
// The last field is byte 114, so the field bytes number 115. Bytes past them in a longer block are
// never read or written here.
static_assert(kMulticlickAck + 1 == kConfigFieldBytes);
static_assert(kConfigFieldBytes <= kConfigBlockSize);

// Little-endian: the bytes 0x40 0x06 read as 0x0640, which is 1600.
std::uint16_t ReadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void WriteLe16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// Decoding reads only the named offsets. Bytes 1 to 4 and everything past the field bytes are
// ignored.
void DecodeConfigFrom(std::span<const std::uint8_t, kConfigBlockSize> block, MouseConfig& dst) {
  const std::uint8_t* b = block.data();
  dst.header0 = b[kHeader0];
  dst.pollingDivisor = b[kPollingDivisor];
  dst.filterFlags = b[kFilterFlags];
  dst.reserved7 = b[kReserved7];
  dst.liftOffLed = b[kLiftOffLed];
  dst.liftOffDistance = b[kLiftOffDistance];
  dst.angleSnapping = b[kAngleSnapping];
  dst.sensorTuning = b[kSensorTuning];
  dst.motionSync = b[kMotionSync];
  dst.activeCpiLevel = b[kActiveCpiLevel];
  dst.cpiLevelCount = b[kCpiLevelCountByte];
  std::copy_n(b + kReserved15, dst.reserved15.size(), dst.reserved15.begin());
  std::copy_n(b + kReserved20, dst.reserved20.size(), dst.reserved20.begin());
  for (std::size_t i = 0; i < dst.cpi.size(); ++i) {
    const std::uint8_t* p = b + kCpiLevels + kCpiLevelSize * i;
    // Level i starts at 35 + 5 × i. Level 3, for example, takes its flag from byte 50, x from
    // 51..52 and y from 53..54.
    dst.cpi[i] = CpiLevel{p[0], ReadLe16(p + 1), ReadLe16(p + 3)};
  }
  for (std::size_t j = 0; j < dst.button.size(); ++j) {
    const std::uint8_t* p = b + kButtons + kButtonSize * j;
    // Slot j starts at 55 + 7 × j. Slot 2, for example, has kind at 69, code at 70, param1 at
    // 71..72, param2 at 73..74 and filter at 75.
    dst.button[j] = ButtonSlot{p[0], p[1], ReadLe16(p + 2), ReadLe16(p + 4), p[6]};
  }
  dst.glassMode = b[kGlassMode];
  // The byte 0xFE reads as -2.
  dst.angleTuning = static_cast<std::int8_t>(b[kAngleTuning]);  // two's complement
  dst.forceMaxFps = b[kForceMaxFps];
  dst.multiclickAck = b[kMulticlickAck];
}

void DecodeConfig(MouseConfig& dst) {
  DecodeConfigFrom(g_receivedBlock, dst);
}

// Encoding writes only the field bytes, and the other bytes of dst keep what they held.
// ConfigsDiffer therefore encodes into blocks it has zeroed first.
void EncodeConfig(const MouseConfig& src, std::span<std::uint8_t, kConfigBlockSize> dst) {
  std::uint8_t* b = dst.data();
  b[kHeader0] = src.header0;
  b[kPollingDivisor] = src.pollingDivisor;
  b[kFilterFlags] = src.filterFlags;
  b[kReserved7] = src.reserved7;
  b[kLiftOffLed] = src.liftOffLed;
  b[kLiftOffDistance] = src.liftOffDistance;
  b[kAngleSnapping] = src.angleSnapping;
  b[kSensorTuning] = src.sensorTuning;
  b[kMotionSync] = src.motionSync;
  b[kActiveCpiLevel] = src.activeCpiLevel;
  b[kCpiLevelCountByte] = src.cpiLevelCount;
  std::copy(src.reserved15.begin(), src.reserved15.end(), b + kReserved15);
  std::copy(src.reserved20.begin(), src.reserved20.end(), b + kReserved20);
  for (std::size_t i = 0; i < src.cpi.size(); ++i) {
    std::uint8_t* p = b + kCpiLevels + kCpiLevelSize * i;
    p[0] = src.cpi[i].flag;
    WriteLe16(p + 1, src.cpi[i].x);
    WriteLe16(p + 3, src.cpi[i].y);
  }
  for (std::size_t j = 0; j < src.button.size(); ++j) {
    std::uint8_t* p = b + kButtons + kButtonSize * j;
    const ButtonSlot& slot = src.button[j];
    p[0] = slot.kind;
    p[1] = slot.code;
    WriteLe16(p + 2, slot.param1);
    WriteLe16(p + 4, slot.param2);
    p[6] = slot.filter;
  }
  b[kGlassMode] = src.glassMode;
  b[kAngleTuning] = static_cast<std::uint8_t>(src.angleTuning);
  b[kForceMaxFps] = src.forceMaxFps;
  b[kMulticlickAck] = src.multiclickAck;
}

void LoadDefaultConfig(MouseConfig& config) {
  static constexpr std::uint16_t kDefaultCpi[kCpiLevelCount] = {400, 800, 1600, 3200};
  // The pairs are kind and code. They match kLeftClick, kRightClick, kMiddleClick, kForward,
  // kBack, kCpiLoop, kScrollUp and kScrollDown in slot order.
  static constexpr std::pair<std::uint8_t, std::uint8_t> kDefaultFunction[kButtonSlotCount] = {
      {0x00, 0x01}, {0x00, 0x02}, {0x00, 0x04}, {0x00, 0x10}, {0x00, 0x08}, {0x09, 0xF1}, {0x01, 0x01}, {0x01, 0xFF},
  };
  config.header0 = 0;
  config.pollingDivisor = 1;
  config.filterFlags = kSlamclickFilterBit;
  config.multiclickAck = 0;
  config.activeCpiLevel = 1;
  config.cpiLevelCount = 4;
  config.reserved7 = 0;
  for (std::size_t i = 0; i < config.cpi.size(); ++i)
    config.cpi[i] = CpiLevel{0, kDefaultCpi[i], kDefaultCpi[i]};
  config.liftOffLed = 1;
  config.liftOffDistance = 1;
  config.angleSnapping = 0;
  config.sensorTuning = 0;
  config.motionSync = 0;
  config.glassMode = 0;
  config.angleTuning = 0;
  config.forceMaxFps = 0;
  for (std::size_t j = 0; j < config.button.size(); ++j) {
    // Every default slot gets filter byte 8 and zero params.
    config.button[j] = ButtonSlot{kDefaultFunction[j].first, kDefaultFunction[j].second, 0, 0, 8};
  }
}

// The applied multiclickAck survives the copy. If src carries a different ack, ConfigsDiffer still
// reports a difference afterwards.
void CopyToApplied(const MouseConfig& src) {
  const std::uint8_t keptAck = g_appliedConfig.multiclickAck;
  g_appliedConfig = src;
  g_appliedConfig.multiclickAck = keptAck;
}

// The comparison runs on encoded bytes, not on the structs. A change in a field the codec ignores
// would therefore not count.
bool ConfigsDiffer() {
  // Both blocks start zeroed, so only the field bytes can differ.
  ConfigBlock working{};
  ConfigBlock applied{};
  EncodeConfig(g_config, working);
  EncodeConfig(g_appliedConfig, applied);
  return working != applied;
}

void UpdateApplyState() {
  const bool differ = ConfigsDiffer();
  // The hook is called on every call of this function, whether or not the answer changed since the
  // last call.
  if (auto& hook = ApplyStateHook()) hook(differ);
}

void SetApplyStateHook(std::function<void(bool enable)> hook) {
  ApplyStateHook() = std::move(hook);
}

// The hook is cleared as well. UpdateApplyState then reports to no one until SetApplyStateHook
// installs a new hook.
void ResetConfigState() {
  g_config = MouseConfig{};
  g_appliedConfig = MouseConfig{};
  g_receivedBlock.fill(0);
  ApplyStateHook() = nullptr;
}

}  // namespace qm4
