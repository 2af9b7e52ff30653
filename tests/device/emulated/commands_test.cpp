// The four commands through hidapi and the emulated nodes: start-up reads, the byte-exact block write, factory reset.
#include <gtest/gtest.h>

#include "config/mouse_config.h"
#include "device/commands.h"
#include "emulated_fixture.h"

namespace qm4::testing {
namespace {

using Kind = device::MouseModel::Frame::Kind;

TEST_F(EmulatedDeviceTest, StartUpReadsTheFirmwareVersionAndTheBlock) {
  ConfigBlock block = device::MouseModel::FactoryBlock();
  // Byte 13 set to 1 is expected to come back decoded as activeCpiLevel 1. Byte 1000 must arrive
  // unchanged in g_receivedBlock.
  block[13] = 1;
  block[1000] = 0x77;  // a carried-through byte
  mouse.model().SetStoredBlock(block);
  mouse.model().SetFirmwareVersion(0x0123);

  ASSERT_EQ(device::OpenConfigInterface(device::kProductId), 1);
  EXPECT_EQ(device::g_deviceFound, 1);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(info), device::kDone);
  EXPECT_EQ(info.firmwareVersion(), 0x0123);
  ASSERT_EQ(device::ReadConfigBlock(), device::kDone);
  EXPECT_EQ(g_receivedBlock, block);
  EXPECT_EQ(g_config.activeCpiLevel, 1);
  // The recording sleeper saw a 50 ms wait and then an 80 ms wait, and no others.
  EXPECT_EQ(sleeper.sleeps(), (std::vector<int>{50, 80}));
}

TEST_F(EmulatedDeviceTest, ABlockWriteArrivesAsOneByteExactFrame) {
  ASSERT_EQ(device::OpenConfigInterface(device::kProductId), 1);
  MouseConfig config;
  DecodeConfigFrom(mouse.model().StoredBlock(), config);
  config.pollingDivisor = 2;
  config.activeCpiLevel = 0;
  // The expected frame is built independently of the command, so a fault in encoding or framing
  // shows up as a byte mismatch against what the mouse received.
  ConfigBlock encoded{};
  EncodeConfig(config, encoded);
  // The frame as the protocol lays it out, built here without the command code.
  std::vector<std::uint8_t> expected(device::kBlockReportSize, 0);
  expected[0] = 0xA0;
  expected[1] = 0x11;
  std::copy(encoded.begin(), encoded.end(), expected.begin() + 16);

  ASSERT_TRUE(device::WriteConfigBlockWithAttempts(config));
  const auto sent = FramesOf(Kind::setFeature);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 1041u);
  EXPECT_EQ(sent[0].bytes, expected);
  // The mouse stored exactly the encoded block, so the single frame was both accepted and applied.
  EXPECT_EQ(mouse.model().StoredBlock(), encoded);
  EXPECT_EQ(sleeper.sleeps(), (std::vector<int>{300}));
}

TEST_F(EmulatedDeviceTest, FactoryResetRestoresTheMousesFactoryBlock) {
  ConfigBlock block = mouse.model().StoredBlock();
  // Changing byte 5 makes the stored block differ from the factory block before the reset.
  block[5] = 1;
  mouse.model().SetStoredBlock(block);
  ASSERT_EQ(device::OpenConfigInterface(device::kProductId), 1);

  EXPECT_EQ(device::FactoryReset(), device::kDone);
  EXPECT_EQ(mouse.model().StoredBlock(), device::MouseModel::FactoryBlock());
  // A reset records a single 1100 ms wait.
  EXPECT_EQ(sleeper.sleeps(), (std::vector<int>{1100}));
}

}  // namespace
}  // namespace qm4::testing
