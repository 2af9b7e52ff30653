// The block codec byte for byte, the defaults, and the rule that enables "APPLY".
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "config/mouse_config.h"

namespace qm4 {
namespace {

// One row of the golden table: a trace name, a setter that changes one field of a
// default-constructed record, and the bytes that field alone must produce.
struct GoldenCase {
  const char* name;
  std::function<void(MouseConfig&)> set;
  std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // block offset, value; every other byte is 0
};

// Each field is checked both ways: encoding must match the expected block exactly, and decoding
// those bytes must give the same record. Two-byte values are little-endian. For example, 800 is
// 0x0320 and lands as 0x20 at offset 36, then 0x03 at 37. The offsets imply 5-byte CPI levels from
// 35 (flag, x, y) and 7-byte button slots from 55 (kind, code, param1, param2, filter).
TEST(MouseConfigCodecTest, EachFieldSitsAtItsOffsetBothWays) {
  const GoldenCase cases[] = {
      {"header0", [](MouseConfig& c) { c.header0 = 0x9A; }, {{0, 0x9A}}},
      {"pollingDivisor", [](MouseConfig& c) { c.pollingDivisor = 64; }, {{5, 64}}},
      {"filterFlags", [](MouseConfig& c) { c.filterFlags = 0x91; }, {{6, 0x91}}},
      {"reserved7", [](MouseConfig& c) { c.reserved7 = 0x07; }, {{7, 0x07}}},
      {"liftOffLed", [](MouseConfig& c) { c.liftOffLed = 2; }, {{8, 2}}},
      {"liftOffDistance", [](MouseConfig& c) { c.liftOffDistance = 4; }, {{9, 4}}},
      {"angleSnapping", [](MouseConfig& c) { c.angleSnapping = 1; }, {{10, 1}}},
      {"sensorTuning", [](MouseConfig& c) { c.sensorTuning = 0xFE; }, {{11, 0xFE}}},
      {"motionSync", [](MouseConfig& c) { c.motionSync = 1; }, {{12, 1}}},
      {"activeCpiLevel out of range", [](MouseConfig& c) { c.activeCpiLevel = 7; }, {{13, 7}}},
      {"cpiLevelCount", [](MouseConfig& c) { c.cpiLevelCount = 3; }, {{14, 3}}},
      {"reserved15 ends",
       [](MouseConfig& c) {
         // reserved15 covers offsets 15 to 19, so setting its first and last bytes pins both ends.
         c.reserved15 = {0x15, 0, 0, 0, 0x19};
       },
       {{15, 0x15}, {19, 0x19}}},
      {"reserved20 ends",
       [](MouseConfig& c) {
         // reserved20 covers offsets 20 to 34, so indexes 0 and 14 pin both ends.
         c.reserved20[0] = 0x20;
         c.reserved20[14] = 0x34;
       },
       {{20, 0x20}, {34, 0x34}}},
      {"level 0 x 800", [](MouseConfig& c) { c.cpi[0].x = 800; }, {{36, 0x20}, {37, 0x03}}},
      {"level 1 flag", [](MouseConfig& c) { c.cpi[1].flag = 1; }, {{40, 1}}},
      {"level 3 y 40000", [](MouseConfig& c) { c.cpi[3].y = 40000; }, {{53, 0x40}, {54, 0x9C}}},
      {"slot 0 kind and code",
       [](MouseConfig& c) {
         c.button[0].kind = 0x05;
         c.button[0].code = 0x06;
       },
       {{55, 0x05}, {56, 0x06}}},
      {"slot 0 filter", [](MouseConfig& c) { c.button[0].filter = 0xF1; }, {{61, 0xF1}}},
      {"slot 5 param1", [](MouseConfig& c) { c.button[5].param1 = 0xABCD; }, {{92, 0xCD}, {93, 0xAB}}},
      {"slot 7 param2", [](MouseConfig& c) { c.button[7].param2 = 0x1234; }, {{108, 0x34}, {109, 0x12}}},
      {"slot 7 filter", [](MouseConfig& c) { c.button[7].filter = 0x20; }, {{110, 0x20}}},
      {"glassMode", [](MouseConfig& c) { c.glassMode = 1; }, {{111, 1}}},
      {"angleTuning -127", [](MouseConfig& c) { c.angleTuning = -127; }, {{112, 0x81}}},
      {"angleTuning 127", [](MouseConfig& c) { c.angleTuning = 127; }, {{112, 0x7F}}},
      {"forceMaxFps", [](MouseConfig& c) { c.forceMaxFps = 1; }, {{113, 1}}},
      {"multiclickAck", [](MouseConfig& c) { c.multiclickAck = 1; }, {{114, 1}}},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    MouseConfig config;
    c.set(config);
    // Because expected starts all zero, any stray byte the encoder writes shows up as a mismatch.
    ConfigBlock expected{};
    for (auto [offset, value] : c.bytes)
      expected[offset] = value;

    ConfigBlock encoded{};
    EncodeConfig(config, encoded);
    EXPECT_EQ(encoded, expected);

    MouseConfig decoded;
    // DecodeConfigFrom reads a caller's block, and the result is compared with the whole record,
    // so it must not set any field the setter left at its default.
    DecodeConfigFrom(expected, decoded);
    EXPECT_EQ(decoded, config);
  }
}

// Bytes 1 to 4, and those from kConfigFieldBytes on, belong to no field. Decoding ignores them,
// and encoding leaves them as they were.
TEST(MouseConfigCodecTest, UnusedBytesAreNeitherReadNorWritten) {
  ConfigBlock clean{};
  // A varied pattern in the field bytes makes decoding produce non-default values throughout, so
  // the comparison below is not passing on defaults.
  for (std::size_t i = 0; i < kConfigFieldBytes; ++i)
    clean[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // Zeroed in clean so that re-encoding into a zeroed buffer must reproduce clean exactly.
  for (std::size_t i = 1; i <= 4; ++i)
    clean[i] = 0;
  ConfigBlock noisy = clean;
  for (std::size_t i = 1; i <= 4; ++i)
    noisy[i] = 0xEE;
  for (std::size_t i = kConfigFieldBytes; i < kConfigBlockSize; ++i)
    noisy[i] = static_cast<std::uint8_t>(i);

  MouseConfig fromClean, fromNoisy;
  DecodeConfigFrom(clean, fromClean);
  DecodeConfigFrom(noisy, fromNoisy);
  EXPECT_EQ(fromNoisy, fromClean);

  // Encoding leaves those bytes as the caller put them: zero in a zeroed buffer, untouched in a filled one.
  ConfigBlock zeroed{};
  EncodeConfig(fromNoisy, zeroed);
  EXPECT_EQ(zeroed, clean);
  ConfigBlock filled;
  filled.fill(0x5A);
  EncodeConfig(fromNoisy, filled);
  for (std::size_t i : {1u, 4u, 115u, 1023u})
    EXPECT_EQ(filled[i], 0x5A) << i;
}

// Random blocks from a fixed seed, so a failing round can be reproduced.
TEST(MouseConfigCodecTest, DecodeThenEncodeReproducesTheFieldBytesOfAnyBlock) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 500; ++round) {
    ConfigBlock received;
    for (auto& b : received)
      b = static_cast<std::uint8_t>(byte(random));
    // DecodeConfig takes its bytes from g_receivedBlock rather than a parameter. The test writes
    // that shared variable, which is why it ends with ResetConfigState.
    g_receivedBlock = received;
    MouseConfig config;
    DecodeConfig(config);
    ConfigBlock encoded{};
    EncodeConfig(config, encoded);
    for (std::size_t i = 0; i < kConfigBlockSize; ++i) {
      // The field bytes are offset 0 and offsets 5 up to kConfigFieldBytes. Every other byte must
      // come out 0, because encoding starts from a zeroed buffer and does not write them.
      const bool field = i == 0 || (i >= 5 && i < kConfigFieldBytes);
      ASSERT_EQ(encoded[i], field ? received[i] : 0) << "round " << round << " byte " << i;
    }
  }
  ResetConfigState();
}

// Shows what LoadDefaultConfig overwrites. Bytes 0, 7 and 114 come out 0, so header0, reserved7
// and multiclickAck are reset. reserved15 and reserved20 keep the values set before.
TEST(MouseConfigDefaultsTest, DefaultsEncodeToTheFactoryBytesAndKeepReservedFields) {
  MouseConfig config;
  config.header0 = 0x11;
  config.reserved7 = 0x22;
  config.multiclickAck = 1;
  config.reserved15 = {1, 2, 3, 4, 5};
  config.reserved20.fill(9);
  LoadDefaultConfig(config);

  ConfigBlock block{};
  EncodeConfig(config, block);
  const std::vector<std::uint8_t> options(block.begin(), block.begin() + 15);
  // Offset 5 is pollingDivisor 1, 6 is filterFlags 0x01, 8 and 9 are liftOffLed and
  // liftOffDistance 1, 13 is activeCpiLevel 1, and 14 is cpiLevelCount 4.
  EXPECT_EQ(options, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 0x01, 0, 1, 1, 0, 0, 0, 1, 4}));
  const std::vector<std::uint8_t> levels(block.begin() + 35, block.begin() + 55);
  // Four levels with flag 0 and equal axes: 400, 800, 1600 and 3200, little-endian. For example,
  // 1600 is 0x0640, written as 0x40 0x06.
  EXPECT_EQ(levels, (std::vector<std::uint8_t>{0, 0x90, 0x01, 0x90, 0x01, 0, 0x20, 0x03, 0x20, 0x03,  //
                                               0, 0x40, 0x06, 0x40, 0x06, 0, 0x80, 0x0C, 0x80, 0x0C}));
  const std::vector<std::uint8_t> slots(block.begin() + 55, block.begin() + 111);
  EXPECT_EQ(slots, (std::vector<std::uint8_t>{0x00, 0x01, 0, 0, 0, 0, 8, 0x00, 0x02, 0, 0, 0, 0, 8,  //
                                              0x00, 0x04, 0, 0, 0, 0, 8, 0x00, 0x10, 0, 0, 0, 0, 8,  //
                                              0x00, 0x08, 0, 0, 0, 0, 8, 0x09, 0xF1, 0, 0, 0, 0, 8,  //
                                              0x01, 0x01, 0, 0, 0, 0, 8, 0x01, 0xFF, 0, 0, 0, 0, 8}));
  EXPECT_EQ(block[111], 0);
  EXPECT_EQ(block[112], 0);
  EXPECT_EQ(block[113], 0);
  EXPECT_EQ(block[114], 0);
  EXPECT_EQ(config.reserved15, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(config.reserved20[14], 9);
}

// Both copies start from the defaults, so they encode alike. The hook records the last bool that
// UpdateApplyState reports.
class ApplyStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfigState();
    LoadDefaultConfig(g_config);
    LoadDefaultConfig(g_appliedConfig);
    SetApplyStateHook([this](bool enable) { lastHook_ = enable; });
  }
  void TearDown() override { ResetConfigState(); }

  // Runs the rule and returns what the hook was told.
  std::optional<bool> Apply() {
    // Cleared first, so a run that never calls the hook yields nullopt rather than an earlier
    // answer.
    lastHook_.reset();
    UpdateApplyState();
    return lastHook_;
  }

  std::optional<bool> lastHook_;
};

// The rule compares encodings, so a change in any encoded byte turns it on, reserved bytes
// included.
TEST_F(ApplyStateTest, EnabledExactlyWhileTheCopiesEncodeDifferently) {
  EXPECT_EQ(Apply(), false);

  g_config.cpi[2].y = 1650;
  EXPECT_EQ(Apply(), true);
  // Once the working copy is copied over, the encodings match again and the hook is told false.
  CopyToApplied(g_config);
  EXPECT_EQ(Apply(), false);

  g_config.reserved20[3] = 0x42;  // carried-through bytes reach the mouse too
  EXPECT_EQ(Apply(), true);
}

// CopyToApplied copies the working copy except multiclickAck, which keeps the applied copy's own
// 0. The working copy's 1 still differs, so apply stays on until the applied flag is set too.
TEST_F(ApplyStateTest, CopyToAppliedKeepsTheAppliedAcknowledgement) {
  g_config.multiclickAck = 1;
  g_config.angleTuning = -5;
  EXPECT_EQ(Apply(), true);

  CopyToApplied(g_config);
  EXPECT_EQ(g_appliedConfig.angleTuning, -5);
  EXPECT_EQ(g_appliedConfig.multiclickAck, 0);
  EXPECT_EQ(Apply(), true);  // the acknowledgement alone still differs

  g_appliedConfig.multiclickAck = 1;
  EXPECT_EQ(Apply(), false);
}

TEST_F(ApplyStateTest, CopyToAppliedCopiesEveryOtherField) {
  // A working copy in which every field, reserved bytes included, differs from the defaults.
  ConfigBlock block;
  // The 0x80 + i * 13 pattern gives a working copy whose fields differ from the defaults, so a
  // field CopyToApplied skipped would show.
  for (std::size_t i = 0; i < kConfigBlockSize; ++i)
    block[i] = static_cast<std::uint8_t>(0x80 + i * 13);
  DecodeConfigFrom(block, g_config);
  // A marker unlike both copies' values, so the check can tell that this field alone was kept.
  g_appliedConfig.multiclickAck = 0x42;

  CopyToApplied(g_config);
  MouseConfig expected = g_config;
  expected.multiclickAck = 0x42;
  EXPECT_EQ(g_appliedConfig, expected);
}

}  // namespace
}  // namespace qm4
