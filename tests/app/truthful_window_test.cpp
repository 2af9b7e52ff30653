// Whatever fails, the window shows only what the mouse holds: every operation under every fault of the virtual
// mouse, the mouse's own events around reads and writes, removals with pending edits, lost notices and notices
// that arrive while a menu or a message box is open.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "app/app_fixture.h"
#include "device/change_stamp.h"
#include "device/commands.h"
#include "session/session_texts.h"
#include "support/modal_helpers.h"
#include "support/temp_dir.h"

namespace qm4::testing {
namespace {

const QString kConnected = QStringLiteral("Mouse connected.");
const QString kNotRead = QStringLiteral("The mouse's settings could not be read.");
const QString kUncertain =
    QStringLiteral("The reset was not confirmed and the mouse's settings could not be read back.");

class TruthfulWindowTest : public AppTest {
 protected:
  bool ControlsOn() { return Find("1060")->isEnabled(); }
  bool ApplyOn() { return Find("1043")->isEnabled(); }

  // The window's promise: controls on and "APPLY" off means both copies are what the mouse holds, and the status
  // says what is true.
  void ExpectTruthful(const std::string& what) {
    SCOPED_TRACE(what);
    const MouseConfig held = Decoded(mouse.StoredBlock());
    if (ControlsOn() && !ApplyOn()) {
      EXPECT_EQ(g_config, held);
      EXPECT_EQ(g_appliedConfig, held);
    }
    const QString status = window->StatusText();
    const QString unconfirmed = QString::fromStdString(session::StatusText(session::Status::writeUnconfirmed));
    if (ControlsOn()) {
      EXPECT_TRUE(status == kConnected || status == kUncertain || status == unconfirmed) << status.toStdString();
    } else {
      EXPECT_NE(status, kConnected);
    }
    if (status == kUncertain || status == unconfirmed) {
      EXPECT_TRUE(ApplyOn());
    }
  }

  void EditPollingRate() {
    g_config.pollingDivisor = g_config.pollingDivisor == 8 ? 16 : 8;
    UpdateApplyState();
  }
};

struct Fault {
  const char* name;
  std::function<void(device::VirtualMouse&)> arm;
};

const Fault kFaults[] = {
    {"none", [](device::VirtualMouse&) {}},
    {"one transient failure", [](device::VirtualMouse& m) { m.FailNextCalls(1, device::HidResult::transient); }},
    {"four transient failures", [](device::VirtualMouse& m) { m.FailNextCalls(4, device::HidResult::transient); }},
    {"busy for three polls", [](device::VirtualMouse& m) { m.SetBusyPolls(3); }},
    {"busy for twelve polls", [](device::VirtualMouse& m) { m.SetBusyPolls(12); }},
    {"stuck busy", [](device::VirtualMouse& m) { m.SetStuckBusy(true); }},
    {"refused write", [](device::VirtualMouse& m) { m.SetRefuseWrite(true); }},
    {"hard failures", [](device::VirtualMouse& m) { m.FailNextCalls(1000, device::HidResult::failed); }},
    {"one hard failure", [](device::VirtualMouse& m) { m.FailNextCalls(1, device::HidResult::failed); }},
};

struct Operation {
  const char* name;
  std::function<void()> run;
};

TEST_F(TruthfulWindowTest, EveryOperationUnderEveryFaultShowsOnlyWhatTheMouseHolds) {
  const Operation operations[] = {
      {"start-up", [this] { Open(); }},
      {"arrival", [] {}},  // armed between unplug and plug, below
      {"apply",
       [this] {
         EditPollingRate();
         Find<QPushButton>("1043")->click();
         Settle();
       }},
      {"level switch",
       [this] {
         window->basicPage()->findChild<QRadioButton*>(QStringLiteral("1062"))->click();
         Settle();
       }},
      {"factory reset",
       [this] {
         Find<QPushButton>("1039")->click();
         Settle();
       }},
  };
  for (const Operation& operation : operations) {
    for (const Fault& fault : kFaults) {
      const std::string what = std::string(operation.name) + " / " + fault.name;
      SCOPED_TRACE(what);
      TearDown();
      SetUp();
      const bool startUp = std::string(operation.name) == "start-up";
      if (!startUp) Open();
      if (std::string(operation.name) == "arrival") {
        // Armed once the mouse is back, before its arrival is read.
        mouse.Unplug();
        DeliverNotices();
        mouse.Plug();
        fault.arm(mouse);
        DeliverNotices();
      } else {
        fault.arm(mouse);
        operation.run();
      }
      ExpectTruthful(what);
      // Once the fault is gone, the window gets back to the mouse's settings.
      mouse.SetStuckBusy(false);
      mouse.SetRefuseWrite(false);
      mouse.FailNextCalls(0, device::HidResult::failed);
      if (Find("readAgain")->isVisibleTo(window.get())) {
        Find<QPushButton>("readAgain")->click();
        Settle();
        EXPECT_TRUE(ControlsOn());
        ExpectTruthful(what + " / read again");
      }
    }
  }
}

TEST_F(TruthfulWindowTest, StartUpMakesFiveAttemptsAndNeverOffersDefaults) {
  // The device information fails once: a second attempt reads it, as an arrival would.
  mouse.FailNextCalls(1, device::HidResult::failed);
  Open();
  EXPECT_TRUE(ControlsOn());
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
  window.reset();

  // The block stays unreadable: the defaults are never offered as the mouse's settings.
  ResetProgramState();
  device::SetHidBackend(&mouse);
  device::SetSleeper(&hookedSleeper);
  mouse.SetStuckBusy(true);
  mouse.ClearFrames();
  Open();
  EXPECT_FALSE(ControlsOn());
  EXPECT_FALSE(ApplyOn());
  EXPECT_EQ(window->StatusText(), kNotRead);
  EXPECT_EQ(SentCommands(device::kCmdReadBlock), 5);

  mouse.SetStuckBusy(false);
  Find<QPushButton>("readAgain")->click();
  Settle();
  EXPECT_TRUE(ControlsOn());
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
}

TEST_F(TruthfulWindowTest, AnArrivalThatCannotOpenRunsOnceAndEnablesNothing) {
  for (const device::OpenError error : {device::OpenError::failed, device::OpenError::accessDenied}) {
    MessageBoxAnswerer answerer;
    OpenWithoutMouse();
    mouse.SetOpenError(error);
    sleeper.clear();
    mouse.Plug();  // one notice per hidraw node
    DeliverNotices();
    const std::vector<int> sleeps = sleeper.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 900), 1);
    EXPECT_TRUE(mouse.Frames().empty());
    EXPECT_FALSE(ControlsOn());
    mouse.SetOpenError(device::OpenError::none);
    window.reset();
    ResetProgramState();
    device::SetHidBackend(&mouse);
    device::SetSleeper(&hookedSleeper);
  }
}

TEST_F(TruthfulWindowTest, AnUnconfirmedResetWithoutReadBackSaysTheWindowCannotKnow) {
  Open();
  mouse.FailNextCalls(1000, device::HidResult::failed);
  Find<QPushButton>("1039")->click();
  Settle();
  EXPECT_EQ(window->StatusText(), kUncertain);
  EXPECT_TRUE(ApplyOn());  // the user can write what the window shows
  EXPECT_TRUE(Find("readAgain")->isVisibleTo(window.get()));

  mouse.FailNextCalls(0, device::HidResult::failed);
  Find<QPushButton>("1043")->click();
  Settle();
  EXPECT_EQ(window->StatusText(), kConnected);
  EXPECT_EQ(Decoded(mouse.StoredBlock()), g_config);
  EXPECT_FALSE(ApplyOn());
}

TEST_F(TruthfulWindowTest, TheMousesOwnButtonDuringAReadOrAWriteIsShown) {
  // Pressed while the start-up read waits for the block: the listener is already open, so the press is seen.
  hookedSleeper.onSleep = [this, pressed = false](int ms) mutable {
    if (ms == 80 && !pressed) {
      pressed = true;
      mouse.PressCpiButton();
    }
  };
  Open();
  ASSERT_TRUE(WaitUntil([this] { return g_config.activeCpiLevel == Decoded(mouse.StoredBlock()).activeCpiLevel; }));
  Settle();
  EXPECT_EQ(g_appliedConfig, Decoded(mouse.StoredBlock()));

  // Pressed while "APPLY" writes: the write puts the old level back, and the window reads back what the mouse holds.
  EditPollingRate();
  hookedSleeper.onSleep = [this, pressed = false](int ms) mutable {
    if (ms == 300 && !pressed) {
      pressed = true;
      mouse.PressCpiButton();
    }
  };
  const int readsBefore = SentCommands(device::kCmdReadBlock);
  Find<QPushButton>("1043")->click();
  // The event may come while the write runs or just after it: either way the block is read back.
  ASSERT_TRUE(
      WaitUntil([this, readsBefore] { return SentCommands(device::kCmdReadBlock) > readsBefore && window->Idle(); }));
  EXPECT_EQ(g_appliedConfig, Decoded(mouse.StoredBlock()));
  EXPECT_EQ(g_config.activeCpiLevel, g_appliedConfig.activeCpiLevel);
  EXPECT_FALSE(ApplyOn());
}

TEST_F(TruthfulWindowTest, ARemovalCommitsNothingAndLeavesApplyOff) {
  Open();
  window->show();
  Activate(window.get());
  const MouseConfig applied = g_appliedConfig;
  // Linked mode: Enter in level 3's X box commits X and shows the value in the Y box, which g_config does not hold.
  QLineEdit* xBox = window->basicPage()->findChild<QLineEdit*>(QStringLiteral("1022"));
  QLineEdit* yBox = window->basicPage()->findChild<QLineEdit*>(QStringLiteral("1027"));
  xBox->setFocus();
  xBox->selectAll();
  QTest::keyClicks(xBox, QStringLiteral("2500"));
  QTest::keyClick(xBox, Qt::Key_Return);
  const MouseConfig edited = g_config;
  ASSERT_EQ(yBox->text(), "2500");
  ASSERT_NE(g_config.cpi[2].y, 2500);

  mouse.Unplug();
  DeliverNotices();

  EXPECT_EQ(g_config, edited);
  EXPECT_EQ(g_config.cpi[2].y, applied.cpi[2].y);
  EXPECT_EQ(g_appliedConfig, applied);
  EXPECT_FALSE(ApplyOn());
}

TEST_F(TruthfulWindowTest, WithoutNoticesAFailedTransferIsARemovalAndReadAgainFindsTheMouse) {
  MessageBoxAnswerer answerer;
  DeadHotplug hotplug;
  window = std::make_unique<app::CUpdaterDlg>(&hotplug);
  Settle();
  ASSERT_TRUE(ControlsOn());

  mouse.Unplug();  // nobody tells the window
  EditPollingRate();
  Find<QPushButton>("1043")->click();
  Settle();

  EXPECT_FALSE(ControlsOn());
  EXPECT_EQ(device::g_deviceFound, 0);
  EXPECT_TRUE(window->StatusText().contains("Plug-in detection is unavailable"));
  ASSERT_TRUE(Find("readAgain")->isVisibleTo(window.get()));

  mouse.Plug();
  Find<QPushButton>("readAgain")->click();
  Settle();
  EXPECT_TRUE(ControlsOn());
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
}

TEST_F(TruthfulWindowTest, ALostNoticeMakesTheWindowLookForTheMouse) {
  Open();
  mouse.Unplug();
  (void)mouse.hotplug().TakeNotices();  // the removal notices are lost
  window->HandleDeviceNotice({device::DeviceNotice::Kind::rescan, {}});
  Settle();
  EXPECT_FALSE(ControlsOn());

  mouse.Plug();
  (void)mouse.hotplug().TakeNotices();
  window->HandleDeviceNotice({device::DeviceNotice::Kind::rescan, {}});
  Settle();
  EXPECT_TRUE(ControlsOn());
}

TEST_F(TruthfulWindowTest, NoticesDuringAMenuOrAMessageBoxAreHandledAfterItClosesOnce) {
  Open();
  int removalsSeen = 0;
  bool disabledWhileOpen = false;
  // A menu of the Button Mapping page is open while the mouse is unplugged.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    mouse.Unplug();
    for (int i = 0; i < 20; ++i)
      QCoreApplication::processEvents();
    disabledWhileOpen = !ControlsOn();
    menu->close();
  });
  Find<QTabWidget>("1060")->setCurrentIndex(3);
  window->buttonMappingPage()->findChild<QPushButton*>(QStringLiteral("1044"))->click();
  Settle();
  EXPECT_FALSE(disabledWhileOpen);
  EXPECT_FALSE(ControlsOn());
  ++removalsSeen;

  // A message box is open while the mouse comes back.
  QTimer::singleShot(0, [&] {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok, window.get());
    QTimer::singleShot(0, [&] {
      mouse.Plug();
      for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
      EXPECT_FALSE(ControlsOn());
      box.button(QMessageBox::Ok)->click();
    });
    box.exec();
  });
  QCoreApplication::processEvents();
  for (int i = 0; i < 5; ++i)
    DeliverNotices();
  EXPECT_TRUE(ControlsOn());
  EXPECT_EQ(SentCommands(device::kCmdReadBlock), 2);  // start-up and one arrival
  EXPECT_EQ(removalsSeen, 1);
}

// Unplugged while the start-up read waits for the block, plugged back in later: the window follows the mouse as it
// is now, without a restart.
TEST_F(TruthfulWindowTest, UnplugDuringTheStartUpReadThenReplugShowsTheMouse) {
  hookedSleeper.onSleep = [this, held = false](int ms) mutable {
    if (ms == 80 && !held) {
      held = true;
      gate.Hold();
    }
  };
  window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
  ASSERT_TRUE(gate.WaitHeld());
  mouse.Unplug();
  for (int i = 0; i < 3; ++i)
    QCoreApplication::processEvents();
  gate.Release();
  Settle();
  hookedSleeper.onSleep = nullptr;
  EXPECT_FALSE(ControlsOn());
  EXPECT_EQ(window->StatusText(), "No mouse connected.");

  mouse.Plug();
  DeliverNotices();
  EXPECT_TRUE(ControlsOn());
  EXPECT_EQ(window->StatusText(), kConnected);
  ExpectTruthful("re-plugged");
}

// Another program changed the mouse after the window read it: "APPLY" writes nothing over that change, says so, and
// shows what the mouse holds with the user's edit still pending.
TEST_F(TruthfulWindowTest, ApplyNeverRevertsAnotherProgramsChange) {
  Open();
  MouseConfig other = Decoded(mouse.StoredBlock());
  other.liftOffDistance = other.liftOffDistance == 1 ? 2 : 1;
  ConfigBlock block = mouse.StoredBlock();
  EncodeConfig(other, block);
  mouse.SetStoredBlock(block);
  device::BumpMouseStamp();  // as qm4ctl does after its write

  EditPollingRate();
  const std::uint8_t polling = g_config.pollingDivisor;
  MessageBoxAnswerer answerer;
  Find<QPushButton>("1043")->click();
  Settle();
  ASSERT_EQ(answerer.texts.size(), 1u);
  EXPECT_EQ(answerer.texts[0], QString::fromStdString(session::OvertakenText()));
  EXPECT_EQ(Decoded(mouse.StoredBlock()), other);
  EXPECT_EQ(g_appliedConfig, other);
  EXPECT_EQ(g_config.pollingDivisor, polling);
  EXPECT_TRUE(ApplyOn());

  Find<QPushButton>("1043")->click();
  Settle();
  EXPECT_EQ(Decoded(mouse.StoredBlock()).liftOffDistance, other.liftOffDistance);
  EXPECT_EQ(Decoded(mouse.StoredBlock()).pollingDivisor, polling);
  EXPECT_FALSE(ApplyOn());
  ExpectTruthful("after the second APPLY");
}

// Another program (qm4ctl, run as a process) writes the mouse kept in a file while the window shows it: the window
// learns of it through the file's change stamp, reads it again on its own, shows it with the user's edit still pending
// on top, and says what happened; its own writes raise no such status.
TEST_F(TruthfulWindowTest, AnotherProgramsWriteIsShownWithoutAsking) {
  TempDir dir;
  const std::string file = dir / "mouse.bin";
  const auto save = [&](const ConfigBlock& block) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), block.size());
  };
  const auto load = [&] {
    ConfigBlock block{};
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(block.data()), block.size());
    return block;
  };
  save(mouse.StoredBlock());
  // The window's mouse is the file, as for qm4ctl --virtual=FILE: each lock loads what another program saved.
  mouse.SetLockPath(file);
  mouse.SetOnLocked([&] { mouse.SetStoredBlock(load()); });
  Open();
  EditPollingRate();
  const std::uint8_t edited = g_config.pollingDivisor;

  const pid_t writer = fork();
  if (writer == 0) {
    execl(QM4CTL_PATH, QM4CTL_PATH, ("--virtual=" + file).c_str(), "set", "lift_off_distance_mm=1.5", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const QString changed = QString::fromStdString(session::StatusText(session::Status::changedElsewhere));
  EXPECT_TRUE(WaitUntil([&] { return window->StatusText() == changed; }, 5000)) << window->StatusText().toStdString();
  Settle();
  EXPECT_EQ(g_appliedConfig, Decoded(load()));
  EXPECT_EQ(g_config.pollingDivisor, edited);
  EXPECT_TRUE(ApplyOn());

  // "APPLY" writes the edit on top of the other program's change (the frame sent carries both; this window keeps no
  // file of its own to save it in).
  mouse.ClearFrames();
  Find<QPushButton>("1043")->click();
  Settle();
  ConfigBlock sent{};
  for (const auto& frame : mouse.Frames()) {
    if (frame.kind == device::VirtualMouse::Frame::Kind::setFeature && frame.bytes.size() > 16 &&
        frame.bytes[1] == device::kCmdWriteBlock)
      std::copy_n(frame.bytes.begin() + 16, sent.size(), sent.begin());
  }
  EXPECT_EQ(Decoded(sent).liftOffDistance, Decoded(load()).liftOffDistance);
  EXPECT_EQ(Decoded(sent).pollingDivisor, edited);
  mouse.SetOnLocked({});
}

// A stored angle of -128 shows as 0 on the Advanced Sensor page, which puts 0 in the working copy: "APPLY" is on.
TEST_F(TruthfulWindowTest, AStoredAngleThePageCannotShowLeavesApplyOn) {
  ConfigBlock block = mouse.StoredBlock();
  MouseConfig config = Decoded(block);
  config.angleTuning = -128;
  EncodeConfig(config, block);
  mouse.SetStoredBlock(block);
  Open();
  EXPECT_EQ(g_config.angleTuning, 0);
  EXPECT_EQ(g_appliedConfig.angleTuning, -128);
  EXPECT_TRUE(ApplyOn());
}

}  // namespace
}  // namespace qm4::testing
