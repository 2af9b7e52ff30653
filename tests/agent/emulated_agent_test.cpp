// The agent with the production wiring (hidapi backend, udev monitor) on the mouse emulated at the kernel interface:
// replug and refused writes.
#include "agent_fixture.h"
#include "device/backends/hidapi_backend.h"
#include "device/hotplug.h"
#include "support/emulated_mouse.h"

namespace qm4::testing {
namespace {

class EmulatedAgentTest : public AgentFixture {
 protected:
  void SetUp() override {
    AgentFixture::SetUp();
    device::SetHidBackend(backend_.get());
    hotplug_ = udev_.get();
  }

  ScriptedFocus& Start(const std::string& app) {
    auto focus = std::make_unique<ScriptedFocus>();
    ScriptedFocus& handle = *focus;
    StartAgent(std::move(focus));
    handle.Focus(app);
    WaitSettled(1);
    return handle;
  }

  // Declared so that the bus outlives every handle on its nodes and the monitor made after it.
  EmulatedBus bus_;
  EmulatedMouse emulated_{bus_};
  std::unique_ptr<device::HidBackend> backend_ = device::MakeHidapiBackend();
  std::unique_ptr<device::HotplugSource> udev_ = device::MakeUdevHotplugSource();
};

TEST_F(EmulatedAgentTest, OnReplugTheFocusedApplicationsProfileGoesBackOnlyWhenTheMouseHoldsAnother) {
  Start("Game");
  device::MouseModel& model = emulated_.model();
  ASSERT_EQ(StoredCpi(model), kGameCpi);
  ASSERT_EQ(BlockWrites(model), 1);

  emulated_.Unplug();
  ASSERT_TRUE(WaitStatus([](const agent::AgentStatus& s) { return !s.mousePresent; }));
  emulated_.Plug();
  ASSERT_TRUE(WaitStatus([](const agent::AgentStatus& s) { return s.mousePresent && s.activeProfile == "game"; }))
      << agent::StatusLine(agent_->Status());
  EXPECT_EQ(BlockWrites(model), 1);

  emulated_.Unplug();
  ASSERT_TRUE(WaitStatus([](const agent::AgentStatus& s) { return !s.mousePresent; }));
  model.SetStoredBlock(device::VirtualMouse::FactoryBlock());
  emulated_.Plug();
  ASSERT_TRUE(WaitStatus([](const agent::AgentStatus& s) { return s.mousePresent && s.activeProfile == "game"; }));
  EXPECT_EQ(StoredCpi(model), kGameCpi);
  EXPECT_EQ(BlockWrites(model), 2);
}

TEST_F(EmulatedAgentTest, ARefusedWriteIsReportedAndTheNextSwitchSucceeds) {
  ScriptedFocus& desktop = Start("Editor");
  device::MouseModel& model = emulated_.model();
  model.SetRefuseWrite(true);
  desktop.Focus("Game");
  WaitSettled(2);
  EXPECT_EQ(StoredCpi(model), kWorkCpi);
  // The mouse answered the block with its failure status: delivered, never confirmed, and said so.
  EXPECT_NE(agent_->Status().lastProblem.find("was not put on the mouse"), std::string::npos)
      << agent_->Status().lastProblem;

  model.SetRefuseWrite(false);
  desktop.Focus("Editor");
  WaitSettled(3);
  desktop.Focus("Game");
  WaitSettled(4);
  EXPECT_EQ(StoredCpi(model), kGameCpi);
  EXPECT_EQ(agent_->Status().lastProblem, "");
}

}  // namespace
}  // namespace qm4::testing
