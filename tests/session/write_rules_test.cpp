// The session's write rules as tables: the guard before a write, change notices of other programs' writes, writes the
// mouse never confirmed, the level switch, and the one write result the front ends report.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "device/change_stamp.h"
#include "device/commands.h"
#include "device/event_listener.h"
#include "device/operations.h"
#include "session/session_fixture.h"

namespace qm4::testing {
namespace {

using session::MouseState;
using session::Problem;
using session::Status;
using session::WriteResult;

// The stamp another program bumps, or one that cannot be known (as a node whose times cannot be read).
class ScriptedStamp final : public device::ChangeStamp {
 public:
  std::optional<device::Stamp> Read() override {
    if (!known) return std::nullopt;
    return device::Stamp{0, count, 0, 0};
  }
  void Bump() override { ++count; }
  bool known = true;
  std::int64_t count = 0;
};

class ChangeRulesTest : public SessionTest {
 public:
  void SetUp() override {
    SessionTest::SetUp();
    device::SetChangeStamp(&stamp);
    session->WatchChanges(&watch);
  }
  // Another program writes config over the block the mouse holds (its other bytes stay) and bumps the stamp.
  void OtherProgramWrites(const std::function<void(MouseConfig&)>& change) {
    MouseConfig other = Held(mouse);
    change(other);
    ConfigBlock block = mouse.StoredBlock();
    EncodeConfig(other, block);
    mouse.SetStoredBlock(block);
    stamp.Bump();
  }
  void Apply(const std::function<void(MouseConfig&)>& edit) {
    MouseConfig edited = g_config;
    edit(edited);
    view.pagesShow = edited;
    session->Apply();
    executor.Settle();
  }
  ScriptedStamp stamp;
  device::MemoryChangeWatch watch;
  session::InlineExecutor inlineExecutor;
};

void MoveLiftOff(MouseConfig& config) {
  config.liftOffDistance = config.liftOffDistance == 1 ? 2 : 1;
}
void MovePolling(MouseConfig& config) {
  config.pollingDivisor = config.pollingDivisor == 8 ? 16 : 8;
}

// The guard compares only what the tool encodes, leaving out what the mouse's own buttons change: neither a level
// button nor bytes the tool never writes make another program's write, while a real one is still caught.
TEST_F(ChangeRulesTest, TheGuardSeesOnlyOtherProgramsWrites) {
  struct Case {
    const char* name;
    bool stampKnown;
    std::function<void(ChangeRulesTest&)> before;  // after the start-up read, before the first "APPLY"
    int applies;
    int writes;
    bool overtaken;
  } cases[] = {
      {"the CPI button pressed, then an edit", false,
       [](ChangeRulesTest& t) {
         t.mouse.PressCpiButton();
         t.session->OnDeviceEvent(device::kEventActiveLevel, Held(t.mouse).activeCpiLevel);
       },
       1, 1, false},
      {"the polling button pressed, then an edit", false,
       [](ChangeRulesTest& t) {
         t.mouse.SetPollingDivisor(2);
         t.session->OnDeviceEvent(device::kEventPollingRate, 2);
       },
       1, 1, false},
      {"a mouse that keeps a byte the tool never writes", false,
       [](ChangeRulesTest& t) {
         ConfigBlock block = t.mouse.StoredBlock();
         block[200] = 0x42;
         t.mouse.SetStoredBlock(block);
         t.session->ReadAgain();
         t.executor.Settle();
       },
       3, 3, false},
      {"the same with the stamp known and moved by another program's same write", true,
       [](ChangeRulesTest& t) {
         ConfigBlock block = t.mouse.StoredBlock();
         block[200] = 0x42;
         t.mouse.SetStoredBlock(block);
         t.session->ReadAgain();
         t.executor.Settle();
         t.stamp.Bump();
       },
       2, 2, false},
      {"another program's real change", false, [](ChangeRulesTest& t) { t.OtherProgramWrites(MoveLiftOff); }, 1, 0,
       true},
      {"another program's CPI value change with the stamp known", true,
       [](ChangeRulesTest& t) { t.OtherProgramWrites([](MouseConfig& c) { c.cpi[3].x = 4000; }); }, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    stamp.known = c.stampKnown;
    StartAndSettle();
    c.before(*this);
    mouse.ClearFrames();
    for (int i = 0; i < c.applies; ++i)
      Apply(MovePolling);
    EXPECT_EQ(Sent(device::kCmdWriteBlock), c.writes);
    EXPECT_EQ(view.problems.empty(), !c.overtaken);
    ExpectTruthful(c.name);
  }
}

// A change notice reads the mouse only when the stamp moved since this program last saw it, and shows another
// program's change with the pending edit on top; this program's own write and a stamp left alone cost no transfer.
TEST_F(ChangeRulesTest, ChangeNoticesShowOtherProgramsWritesWithEditsOnTop) {
  struct Case {
    const char* name;
    std::function<void(ChangeRulesTest&)> meanwhile;
    int reads;
    Status status;
  } cases[] = {
      {"another program changed a setting", [](ChangeRulesTest& t) { t.OtherProgramWrites(MoveLiftOff); }, 1,
       Status::changedElsewhere},
      {"another program changed the level",
       [](ChangeRulesTest& t) { t.OtherProgramWrites([](MouseConfig& c) { c.activeCpiLevel = 3; }); }, 1,
       Status::changedElsewhere},
      {"another program wrote what the mouse held", [](ChangeRulesTest& t) { t.stamp.Bump(); }, 1, Status::connected},
      {"the node's attributes changed, the stamp did not", [](ChangeRulesTest&) {}, 0, Status::connected},
      {"this program's own write", [](ChangeRulesTest& t) { t.Apply(MoveLiftOff); }, 0, Status::connected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StartAndSettle();
    c.meanwhile(*this);
    // A pending edit the user has not applied yet.
    g_config.angleSnapping = g_config.angleSnapping == 0 ? 1 : 0;
    UpdateApplyState();
    const std::uint8_t edited = g_config.angleSnapping;
    mouse.ClearFrames();
    watch.Notify();
    session->OnChangeNotice();
    executor.Settle();
    EXPECT_EQ(Sent(device::kCmdReadBlock), c.reads);
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(session->changedElsewhere(), c.status == Status::changedElsewhere);
    EXPECT_EQ(g_appliedConfig, Held(mouse));
    EXPECT_EQ(g_config.angleSnapping, edited);
    EXPECT_TRUE(view.apply);
    EXPECT_TRUE(view.problems.empty());
    // The next "APPLY" writes the edit over what the other program wrote, keeping its change.
    const MouseConfig other = Held(mouse);
    view.pagesShow = g_config;
    session->Apply();
    executor.Settle();
    EXPECT_EQ(Sent(device::kCmdWriteBlock), 1);
    EXPECT_EQ(Held(mouse).liftOffDistance, other.liftOffDistance);
    EXPECT_EQ(Held(mouse).angleSnapping, edited);
    EXPECT_EQ(view.status, Status::connected);
  }
}

// A notice that comes while a write runs does not adopt anything in its midst: the write's own guard has read the
// stamp under the lock, and the notice's check runs after the write.
TEST_F(ChangeRulesTest, ANoticeDuringAWriteLeavesTheWriteToItsGuard) {
  StartAndSettle();
  g_config.angleSnapping = g_config.angleSnapping == 0 ? 1 : 0;
  view.pagesShow = g_config;
  session->Apply();
  watch.Notify();
  session->OnChangeNotice();
  executor.Settle();
  EXPECT_TRUE(view.problems.empty());
  EXPECT_EQ(view.status, Status::connected);
  EXPECT_FALSE(view.apply);
  ExpectTruthful("after the write");
}

// The mouse takes a write but confirms none of the three frames: it may hold either block, the status says so with
// "Read Again", the stamp moved for other programs, and a read then decides what "APPLY" offers.
TEST_F(ChangeRulesTest, AnUnconfirmedWriteIsSaidAndAReadDecides) {
  struct Case {
    const char* name;
    std::function<void(device::VirtualMouse&)> fault;
  } cases[] = {
      {"stuck busy", [](device::VirtualMouse& m) { m.SetStuckBusy(true); }},
      {"status 2", [](device::VirtualMouse& m) { m.SetRefuseWrite(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StartAndSettle();
    const std::int64_t stampBefore = stamp.count;
    c.fault(mouse);
    mouse.ClearFrames();
    Apply(MoveLiftOff);
    EXPECT_EQ(Sent(device::kCmdWriteBlock), 3);
    EXPECT_EQ(stamp.count, stampBefore + 3) << "every delivered frame bumps the stamp";
    EXPECT_EQ(session->state(), MouseState::uncertain);
    EXPECT_EQ(view.status, Status::writeUnconfirmed);
    EXPECT_TRUE(view.readAgain);
    EXPECT_TRUE(view.apply);
    EXPECT_EQ(session->lastWrite().delivered, true);

    mouse.SetStuckBusy(false);
    mouse.SetRefuseWrite(false);
    session->ReadAgain();
    executor.Settle();
    EXPECT_EQ(session->state(), MouseState::present);
    EXPECT_EQ(view.status, Status::connected);
    EXPECT_FALSE(view.readAgain);
    EXPECT_EQ(view.apply, g_config != Held(mouse));
    ExpectTruthful("after the read");
  }
}

// qm4ctl and the agent get one result from the session's write-and-verify; each fault maps to exactly one.
TEST_F(ChangeRulesTest, WriteAndVerifyGivesOneResultPerFault) {
  struct Case {
    const char* name;
    std::function<void(ChangeRulesTest&)> fault;
    WriteResult result;
    int writes;
  } cases[] = {
      {"held", [](ChangeRulesTest&) {}, WriteResult::held, 1},
      {"unplugged since the read", [](ChangeRulesTest& t) { t.mouse.Unplug(); }, WriteResult::gone, 0},
      {"closed to this user",
       [](ChangeRulesTest& t) {
         device::ForgetMouse();
         t.mouse.SetOpenError(device::OpenError::accessDenied);
       },
       WriteResult::accessDenied, 0},
      {"overtaken", [](ChangeRulesTest& t) { t.OtherProgramWrites(MoveLiftOff); }, WriteResult::overtaken, 0},
      {"unconfirmed", [](ChangeRulesTest& t) { t.mouse.SetRefuseWrite(true); }, WriteResult::unconfirmed, 3},
      // Three attempts, each refused by the transfer itself: nothing reached the mouse.
      {"never delivered", [](ChangeRulesTest& t) { t.mouse.FailNextCalls(1000, device::HidResult::failed); },
       WriteResult::refused, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    session.emplace(inlineExecutor, view);
    session->Open(true, true);
    c.fault(*this);
    mouse.ClearFrames();
    MouseConfig wanted = g_appliedConfig;
    MovePolling(wanted);
    EXPECT_EQ(session->WriteAndVerify(wanted), c.result);
    EXPECT_EQ(Sent(device::kCmdWriteBlock), c.writes);
    if (c.result == WriteResult::held) {
      EXPECT_EQ(Held(mouse), wanted);
    }
  }
}

// The level switch writes the chosen level with its CPI at once and nothing else pending but the polling rate and the
// count; the applied copy claims it only while the mouse takes it, and a mouse that did not open leaves every edit.
TEST_F(ChangeRulesTest, TheLevelSwitchWritesTheLevelAndRollsBackWhenNotTaken) {
  struct Case {
    const char* name;
    std::function<void(ChangeRulesTest&)> fault;
    bool taken;
    bool editsBack;  // g_config is as before the switch
  } cases[] = {
      {"taken", [](ChangeRulesTest&) {}, true, false},
      {"never delivered", [](ChangeRulesTest& t) { t.mouse.FailNextCalls(1000, device::HidResult::failed); }, false,
       false},
      {"the mouse did not open",
       [](ChangeRulesTest& t) {
         device::ForgetMouse();
         t.mouse.SetOpenError(device::OpenError::failed);
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StartAndSettle();
    const MouseConfig held = Held(mouse);
    const MouseConfig appliedBefore = g_appliedConfig;
    // As the page hands it over: level 3 chosen with its CPI edited, plus edits the switch drops.
    g_config.activeCpiLevel = 3;
    g_config.cpi[3].x = 3300;
    g_config.cpi[0].x = 450;
    g_config.angleSnapping = held.angleSnapping == 0 ? 1 : 0;
    g_config.liftOffDistance = held.liftOffDistance == 1 ? 2 : 1;
    const MouseConfig handed = g_config;
    c.fault(*this);
    ASSERT_TRUE(session->SwitchLevel());
    executor.Settle();
    if (c.taken) {
      EXPECT_EQ(Held(mouse).activeCpiLevel, 3);
      EXPECT_EQ(Held(mouse).cpi[3].x, 3300);
      EXPECT_EQ(Held(mouse).cpi[0], held.cpi[0]);
      EXPECT_EQ(Held(mouse).angleSnapping, held.angleSnapping);
      EXPECT_EQ(Held(mouse).liftOffDistance, held.liftOffDistance);
      EXPECT_EQ(g_appliedConfig, Held(mouse));
    } else {
      EXPECT_EQ(Held(mouse), held);
      EXPECT_EQ(g_appliedConfig, appliedBefore);
    }
    if (c.editsBack) {
      EXPECT_EQ(g_config, handed);
    } else {
      EXPECT_EQ(g_config.cpi[0], held.cpi[0]) << "the other level's edit is dropped";
      EXPECT_EQ(g_config.angleSnapping, held.angleSnapping);
      EXPECT_EQ(g_config.activeCpiLevel, 3);
    }
    EXPECT_EQ(view.apply, g_config != g_appliedConfig);
  }
}

}  // namespace
}  // namespace qm4::testing
