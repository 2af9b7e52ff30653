// The session's rules as tables: state and notice, result or event and generation, each checked against what the
// mouse holds and what the view was told.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/change_stamp.h"
#include "device/commands.h"
#include "device/event_listener.h"
#include "device/operations.h"
#include "session/session_fixture.h"

namespace qm4::testing {
namespace {

using device::DeviceNotice;
using session::MouseState;
using session::Problem;
using session::Status;

TEST_F(SessionTest, NoticesMoveTheStateOnlyWhereTheyMeanSomething) {
  struct Case {
    const char* name;
    std::function<void(SessionTest&)> reach;  // brings the session to the state under test
    DeviceNotice::Kind notice;
    MouseState next;
    bool reading;  // the status says the mouse is being read
  } cases[] = {
      {"absent + arrival reads the mouse",
       [](SessionTest& t) {
         t.mouse.Unplug();
         t.StartAndSettle();
         t.mouse.Plug();
       },
       DeviceNotice::Kind::arrival, MouseState::arriving, true},
      {"absent + removal is ignored",
       [](SessionTest& t) {
         t.mouse.Unplug();
         t.StartAndSettle();
       },
       DeviceNotice::Kind::removal, MouseState::absent, false},
      {"present + a second arrival is ignored", [](SessionTest& t) { t.StartAndSettle(); }, DeviceNotice::Kind::arrival,
       MouseState::present, false},
      {"present + removal", [](SessionTest& t) { t.StartAndSettle(); }, DeviceNotice::Kind::removal, MouseState::absent,
       false},
      // Busy until the start-up read's stale result has come back and been dropped.
      {"arriving (start-up read in flight) + removal", [](SessionTest& t) { t.session->Start(true); },
       DeviceNotice::Kind::removal, MouseState::absent, true},
      {"unreadable + removal",
       [](SessionTest& t) {
         t.mouse.SetStuckBusy(true);
         t.StartAndSettle();
       },
       DeviceNotice::Kind::removal, MouseState::absent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.reach(*this);
    const int generation = session->generation();
    const MouseState before = session->state();
    Notice(c.notice);
    EXPECT_EQ(session->state(), c.next);
    EXPECT_EQ(view.status == Status::reading, c.reading);
    // A removal starts a new generation: whatever was asked of the mouse before it is stale.
    const bool removed = c.notice == DeviceNotice::Kind::removal && before != MouseState::absent;
    EXPECT_EQ(session->generation(), generation + (removed ? 1 : 0));
    executor.Settle();
  }
}

// A read's result that comes after a removal is stale: the window never shows it, and a re-plug reads the mouse
// again, so the window follows a working mouse without a restart.
TEST_F(SessionTest, UnplugDuringAReadThenReplugShowsTheMouse) {
  struct Case {
    const char* name;
    std::function<void(SessionTest&)> begin;  // posts the read under test
    bool jobRanBeforeUnplug;
  } cases[] = {
      {"start-up, unplugged before the read", [](SessionTest& t) { t.session->Start(true); }, false},
      {"start-up, unplugged after the read, before its result", [](SessionTest& t) { t.session->Start(true); }, true},
      {"read again, unplugged before the read",
       [](SessionTest& t) {
         t.mouse.SetStuckBusy(true);
         t.StartAndSettle();
         t.mouse.SetStuckBusy(false);
         t.session->ReadAgain();
       },
       false},
      {"read again, unplugged after the read",
       [](SessionTest& t) {
         t.mouse.SetStuckBusy(true);
         t.StartAndSettle();
         t.mouse.SetStuckBusy(false);
         t.session->ReadAgain();
       },
       true},
      {"arrival, unplugged after the read",
       [](SessionTest& t) {
         t.StartAndSettle();
         t.mouse.Unplug();
         t.Notice(DeviceNotice::Kind::removal);
         t.executor.Settle();
         t.mouse.Plug();
         t.Notice(DeviceNotice::Kind::arrival);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.begin(*this);
    if (c.jobRanBeforeUnplug) {
      ASSERT_TRUE(executor.RunJob());
    }
    mouse.Unplug();
    Notice(DeviceNotice::Kind::removal);
    executor.Settle();
    EXPECT_EQ(session->state(), MouseState::absent);
    EXPECT_EQ(view.status, Status::noMouse);
    EXPECT_FALSE(view.editable);
    EXPECT_FALSE(view.firmware);

    mouse.Plug();
    Notice(DeviceNotice::Kind::arrival);
    executor.Settle();
    EXPECT_EQ(session->state(), MouseState::present);
    EXPECT_EQ(view.status, Status::connected);
    EXPECT_TRUE(view.editable);
    ExpectTruthful(c.name);
  }
}

// A mouse pulled out before the notices were watched sent none; the presence check after the start-up read finds it.
TEST_F(SessionTest, APresenceCheckFindsAMouseUnpluggedBeforeTheNoticesWereWatched) {
  session->Start(true);
  ASSERT_TRUE(executor.RunJob());
  session->CheckPresence();
  mouse.Unplug();  // no notice
  executor.Settle();
  EXPECT_EQ(session->state(), MouseState::absent);
  EXPECT_FALSE(view.editable);
  EXPECT_EQ(view.status, Status::noMouse);
}

TEST_F(SessionTest, TheMouseIsEditableOnlyWhenItsVersionAndSettingsWereRead) {
  struct Case {
    const char* name;
    std::function<void(device::VirtualMouse&)> fault;
    MouseState state;
    Status status;
    bool firmware;
    bool copiesHoldTheMouse;
  } cases[] = {
      {"both read", [](device::VirtualMouse&) {}, MouseState::present, Status::connected, true, true},
      // Five attempts at the version, each failing at once; the block then reads.
      {"version not read", [](device::VirtualMouse& m) { m.FailNextCalls(5, device::HidResult::failed); },
       MouseState::unreadable, Status::versionNotRead, false, true},
      {"stuck busy", [](device::VirtualMouse& m) { m.SetStuckBusy(true); }, MouseState::unreadable,
       Status::settingsNotRead, false, false},
      {"not openable", [](device::VirtualMouse& m) { m.SetOpenError(device::OpenError::failed); }, MouseState::absent,
       Status::noMouse, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    mouse.SetStoredBlock([] {
      ConfigBlock block = device::VirtualMouse::FactoryBlock();
      block[5] = 16;  // not the default polling rate
      return block;
    }());
    c.fault(mouse);
    StartAndSettle();
    EXPECT_EQ(session->state(), c.state);
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(view.editable, c.state == MouseState::present);
    EXPECT_EQ(view.firmware.has_value(), c.firmware);
    EXPECT_EQ(view.readAgain, c.state == MouseState::unreadable);
    EXPECT_EQ(g_appliedConfig == Held(mouse), c.copiesHoldTheMouse);
    ExpectTruthful(c.name);
  }
}

// Another program (qm4ctl, the agent) wrote between this session's read and its "APPLY": nothing is written over
// its change; the copies take what the mouse holds, the user's edit stays pending on top, and the next "APPLY" writes
// both.
TEST_F(SessionTest, AnotherProgramsWriteIsNeverSilentlyReverted) {
  StartAndSettle();
  MouseConfig other = Held(mouse);
  other.liftOffDistance = other.liftOffDistance == 1 ? 2 : 1;
  ConfigBlock block = mouse.StoredBlock();
  EncodeConfig(other, block);
  mouse.SetStoredBlock(block);
  device::BumpMouseStamp();

  MouseConfig edited = g_config;
  edited.pollingDivisor = edited.pollingDivisor == 8 ? 16 : 8;
  view.pagesShow = edited;
  mouse.ClearFrames();
  session->Apply();
  executor.Settle();

  EXPECT_EQ(Sent(device::kCmdWriteBlock), 0);
  EXPECT_EQ(Held(mouse), other);
  ASSERT_EQ(view.problems, std::vector<Problem>{Problem::overtaken});
  EXPECT_EQ(g_appliedConfig, other);
  EXPECT_EQ(g_config.liftOffDistance, other.liftOffDistance);
  EXPECT_EQ(g_config.pollingDivisor, edited.pollingDivisor);
  EXPECT_TRUE(view.apply);

  view.pagesShow = g_config;
  session->Apply();
  executor.Settle();
  EXPECT_EQ(Sent(device::kCmdWriteBlock), 1);
  EXPECT_EQ(Held(mouse).liftOffDistance, other.liftOffDistance);
  EXPECT_EQ(Held(mouse).pollingDivisor, edited.pollingDivisor);
  EXPECT_FALSE(view.apply);
  ExpectTruthful("after the second APPLY");
}

TEST_F(SessionTest, TheWireIsUnchangedWhenNoOtherProgramWrote) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    int reads;
    int writes;
  } cases[] = {
      {"no other program", [] {}, 0, 1},
      // The count moved but the block is the same (another program wrote what the mouse held): read, then write.
      {"another program wrote the same", [] { device::BumpMouseStamp(); }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StartAndSettle();
    c.meanwhile();
    mouse.ClearFrames();
    sleeper.clear();
    g_config.pollingDivisor = g_config.pollingDivisor == 8 ? 16 : 8;
    session->Apply();
    executor.Settle();
    EXPECT_EQ(Sent(device::kCmdReadBlock), c.reads);
    EXPECT_EQ(Sent(device::kCmdWriteBlock), c.writes);
    EXPECT_TRUE(view.problems.empty());
    ExpectTruthful(c.name);
  }
}

// The mouse's CPI button pressed while the reset's read-back waits: the reply may predate the press, so the block is
// read again and the session shows the level the mouse holds.
TEST_F(SessionTest, TheCpiButtonDuringTheResetsReadBackIsShown) {
  StartAndSettle();
  session->FactoryReset();
  ASSERT_TRUE(executor.RunJob());  // reset and read-back done; the result waits
  mouse.PressCpiButton();
  session->OnDeviceEvent(device::kEventActiveLevel, Held(mouse).activeCpiLevel);
  executor.Settle();
  EXPECT_EQ(g_config.activeCpiLevel, Held(mouse).activeCpiLevel);
  EXPECT_EQ(g_appliedConfig, Held(mouse));
  EXPECT_FALSE(view.apply);
  ExpectTruthful("after the reset");
}

// "APPLY" on a mouse that cannot be opened stores nothing: the copies stay as they were before the click.
TEST_F(SessionTest, AFailedOpenOnApplyLeavesBothCopiesAsTheyWere) {
  StartAndSettle();
  const MouseConfig config = g_config;
  const MouseConfig applied = g_appliedConfig;
  MouseConfig edited = g_config;
  edited.pollingDivisor = edited.pollingDivisor == 8 ? 16 : 8;
  view.pagesShow = edited;
  device::ForgetMouse();
  mouse.SetOpenError(device::OpenError::failed);
  session->Apply();
  executor.Settle();
  EXPECT_EQ(g_config, config);
  EXPECT_EQ(g_appliedConfig, applied);
  EXPECT_EQ(Sent(device::kCmdWriteBlock), 0);
}

TEST_F(SessionTest, NothingIsStoredOrWrittenWhileTheMouseCannotBeWritten) {
  mouse.SetStuckBusy(true);
  StartAndSettle();
  ASSERT_EQ(session->state(), MouseState::unreadable);
  const MouseConfig config = g_config;
  MouseConfig edited = g_config;
  edited.pollingDivisor = 2;
  view.pagesShow = edited;
  session->Apply();
  session->FactoryReset();
  EXPECT_TRUE(executor.Idle());
  EXPECT_EQ(g_config, config);
}

// A stored angle of -128 shows as 0: the pages put 0 in g_config, so the copies differ and "APPLY" is on.
TEST_F(SessionTest, AnAngleThePagesCannotShowLeavesApplyOn) {
  ConfigBlock block = device::VirtualMouse::FactoryBlock();
  MouseConfig config;
  DecodeConfigFrom(block, config);
  config.angleTuning = -128;
  EncodeConfig(config, block);
  mouse.SetStoredBlock(block);
  StartAndSettle();
  EXPECT_EQ(g_config.angleTuning, 0);
  EXPECT_EQ(g_appliedConfig.angleTuning, -128);
  EXPECT_TRUE(view.apply);
}

// Every operation under every fault, with an unplug or an edit while it runs: the session tells the truth afterwards.
TEST_F(SessionTest, EveryOperationUnderEveryFaultWithUnplugsAndEditsTellsTheTruth) {
  struct Fault {
    const char* name;
    std::function<void(device::VirtualMouse&)> arm;
  };
  const Fault faults[] = {
      {"none", [](device::VirtualMouse&) {}},
      {"one transient failure", [](device::VirtualMouse& m) { m.FailNextCalls(1, device::HidResult::transient); }},
      {"busy for three polls", [](device::VirtualMouse& m) { m.SetBusyPolls(3); }},
      {"stuck busy", [](device::VirtualMouse& m) { m.SetStuckBusy(true); }},
      {"refused write", [](device::VirtualMouse& m) { m.SetRefuseWrite(true); }},
      {"hard failures", [](device::VirtualMouse& m) { m.FailNextCalls(1000, device::HidResult::failed); }},
      {"one hard failure", [](device::VirtualMouse& m) { m.FailNextCalls(1, device::HidResult::failed); }},
  };
  struct Operation {
    const char* name;
    std::function<void(SessionTest&)> start;
  };
  const Operation operations[] = {
      {"start-up", [](SessionTest& t) { t.session->Start(true); }},
      {"read again", [](SessionTest& t) { t.session->ReadAgain(); }},
      {"apply",
       [](SessionTest& t) {
         g_config.pollingDivisor = g_config.pollingDivisor == 8 ? 16 : 8;
         t.session->Apply();
       }},
      {"level write",
       [](SessionTest& t) {
         // As the Basic page's level switch does it.
         g_config.activeCpiLevel = static_cast<std::uint8_t>((g_config.activeCpiLevel + 1) % 4);
         t.session->SwitchLevel();
       }},
      {"factory reset", [](SessionTest& t) { t.session->FactoryReset(); }},
  };
  enum class Meanwhile { nothing, unplug, edit };
  for (const Operation& operation : operations) {
    for (const Fault& fault : faults) {
      for (Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::unplug, Meanwhile::edit}) {
        const std::string what = std::string(operation.name) + " / " + fault.name + " / " +
                                 (meanwhile == Meanwhile::unplug ? "unplug"
                                  : meanwhile == Meanwhile::edit ? "edit"
                                                                 : "-");
        SCOPED_TRACE(what);
        TearDown();
        SetUp();
        view = RecordingView{};
        const bool startUp = std::string(operation.name) == "start-up";
        if (!startUp) StartAndSettle();
        fault.arm(mouse);
        operation.start(*this);
        executor.RunJob();
        if (meanwhile == Meanwhile::unplug) {
          mouse.Unplug();
          Notice(DeviceNotice::Kind::removal);
        } else if (meanwhile == Meanwhile::edit) {
          g_config.liftOffDistance = g_config.liftOffDistance == 1 ? 2 : 1;
          UpdateApplyState();
        }
        executor.Settle();
        mouse.SetStuckBusy(false);
        mouse.SetRefuseWrite(false);
        mouse.FailNextCalls(0, device::HidResult::failed);
        EXPECT_FALSE(session->Busy());
        ExpectTruthful(what);
        if (meanwhile == Meanwhile::unplug) {
          mouse.Plug();
          Notice(DeviceNotice::Kind::arrival);
          executor.Settle();
          EXPECT_EQ(session->state(), MouseState::present);
          ExpectTruthful(what + " / re-plugged");
        }
      }
    }
  }
}

}  // namespace
}  // namespace qm4::testing
