// The settings record, the 1024-byte configuration block it travels in, and the two program-wide copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace qm4 {

constexpr std::size_t kConfigBlockSize = 1024;
// Bytes 0..114 carry fields; "APPLY" compares exactly these.
constexpr std::size_t kConfigFieldBytes = 115;
constexpr int kCpiLevelCount = 4;
constexpr int kButtonSlotCount = 8;

using ConfigBlock = std::array<std::uint8_t, kConfigBlockSize>;

// One CPI level: X and Y sensitivity, and whether they differ.
struct CpiLevel {
  std::uint8_t flag = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const CpiLevel&, const CpiLevel&) = default;
};

// One button assignment: the function (kind, code, two parameters) and the per-button filter byte.
struct ButtonSlot {
  std::uint8_t kind = 0;
  std::uint8_t code = 0;
  std::uint16_t param1 = 0;
  std::uint16_t param2 = 0;
  std::uint8_t filter = 0;
  friend bool operator==(const ButtonSlot&, const ButtonSlot&) = default;
};

// Every setting the mouse holds, as the pages edit it.
struct MouseConfig {
  std::uint8_t header0 = 0;
  std::uint8_t pollingDivisor = 0;
  std::uint8_t filterFlags = 0;
  std::uint8_t multiclickAck = 0;
  std::uint8_t activeCpiLevel = 0;
  std::uint8_t cpiLevelCount = 0;
  std::uint8_t reserved7 = 0;
  std::array<CpiLevel, kCpiLevelCount> cpi{};
  std::uint8_t liftOffLed = 0;
  std::uint8_t liftOffDistance = 0;
  std::uint8_t angleSnapping = 0;
  std::uint8_t sensorTuning = 0;
  std::uint8_t motionSync = 0;
  std::uint8_t glassMode = 0;
  std::int8_t angleTuning = 0;
  std::uint8_t forceMaxFps = 0;
  std::array<ButtonSlot, kButtonSlotCount> button{};
  std::array<std::uint8_t, 5> reserved15{};
  std::array<std::uint8_t, 15> reserved20{};
  friend bool operator==(const MouseConfig&, const MouseConfig&) = default;
};

// Bits of filterFlags.
constexpr std::uint8_t kSlamclickFilterBit = 0x01;
constexpr std::uint8_t kMotionJitterFilterBit = 0x10;

// The working copy the pages edit, the copy last read from or applied to the mouse, and the last block received.
// All three belong to the user-interface thread and start zero-filled.
extern MouseConfig g_config;
extern MouseConfig g_appliedConfig;
extern ConfigBlock g_receivedBlock;

// Fills dst from the block's field bytes; bytes 1..4 and 115..1023 are not read. Nothing is clamped.
void DecodeConfigFrom(std::span<const std::uint8_t, kConfigBlockSize> block, MouseConfig& dst);
// Fills dst from g_receivedBlock.
void DecodeConfig(MouseConfig& dst);
// Writes block bytes 0 and 5..114 from src; every other byte of dst keeps what the caller put there.
void EncodeConfig(const MouseConfig& src, std::span<std::uint8_t, kConfigBlockSize> dst);
// Sets every field that has a built-in default; reserved15 and reserved20 are left alone.
void LoadDefaultConfig(MouseConfig& config);
// Copies every field of src except multiclickAck into g_appliedConfig.
void CopyToApplied(const MouseConfig& src);
// True when g_config and g_appliedConfig encode differently in bytes 0..114.
bool ConfigsDiffer();
// Enables "APPLY" exactly while the two copies would reach the mouse differently, through the installed hook.
void UpdateApplyState();
// The main window installs the hook that enables or disables "APPLY". An empty hook makes UpdateApplyState a no-op.
void SetApplyStateHook(std::function<void(bool enable)> hook);

// Returns g_config, g_appliedConfig, g_receivedBlock and the hook to their program-start state (tests).
void ResetConfigState();

}  // namespace qm4
