// The mouse's four commands, with byte-exact frames, fixed waits and result codes. UI thread; each blocks for its
// whole exchange under g_deviceLock.
#pragma once

#include <array>
#include <cstdint>

#include "config/mouse_config.h"

namespace qm4::device {

// Result codes of the commands.
constexpr int kDone = 1;
constexpr int kNotDelivered = 2;
constexpr int kNoReply = 255;
constexpr int kWriteNoReply = 0;

// Report IDs, sizes and command bytes of the configuration collection.
constexpr std::uint8_t kShortReportId = 0xA1;
constexpr std::size_t kShortReportSize = 64;
constexpr std::uint8_t kBlockReportId = 0xA0;
constexpr std::size_t kBlockReportSize = 1041;
constexpr std::size_t kBlockOffsetInReport = 16;
constexpr std::uint8_t kCmdDeviceInfo = 0x02;
constexpr std::uint8_t kCmdWriteBlock = 0x11;
constexpr std::uint8_t kCmdReadBlock = 0x12;
constexpr std::uint8_t kCmdFactoryReset = 0x13;
constexpr std::uint8_t kStatusDone = 1;
constexpr std::uint8_t kStatusBusy = 3;

// Reply bytes 16..29 of the device-information command.
struct DeviceInfo {
  std::array<std::uint8_t, 14> raw{};
  // Hundredths as decimal digits in hex form: 0x0105 is version 1.05.
  std::uint16_t firmwareVersion() const { return static_cast<std::uint16_t>(raw[1] | (raw[2] << 8)); }
};

// 1 filled, 2 request not delivered, 255 no valid reply. On failure info keeps what it held.
int ReadDeviceInfo(DeviceInfo& info);
// 1: block stored in g_receivedBlock and decoded into g_config; 2: failed, both unchanged.
int ReadConfigBlock();
// The same exchange, leaving the program-wide copies alone: 1 with the block in `block`, 2 with `block` unchanged.
// For the device worker, which must not touch what the user-interface thread edits.
int ReadConfigBlockInto(ConfigBlock& block);
// 2 request not delivered; otherwise the mouse's status byte (1 accepted, 2 failed, 3 busy), or 0 when the status
// read failed. *delivered (when given) tells whether the frame reached the mouse, which then may hold it.
int WriteConfigBlock(const MouseConfig& config, std::uint16_t delayMs, bool* delivered = nullptr);
// 1 the mouse confirmed, 255 failed.
int FactoryReset();

// Waits before the status read of the three write attempts "APPLY" and every other whole-block write make.
constexpr std::array<std::uint16_t, 3> kWriteAttemptDelaysMs = {300, 350, 400};
// Writes config with up to three attempts, one per delay of kWriteAttemptDelaysMs, until the mouse accepts it.
// True when it did. Every frame that reached the mouse, accepted or not, bumps its change stamp; *delivered (when
// given) tells whether any did.
bool WriteConfigBlockWithAttempts(const MouseConfig& config, bool* delivered = nullptr);

}  // namespace qm4::device
