// The window while the device worker runs an operation: it stays usable, says what runs, keeps edits made meanwhile,
// and a removal or a close never waits out the mouse's protocol.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <ctime>
#include <thread>

#include "app/app_fixture.h"
#include "device/commands.h"

namespace qm4::testing {
namespace {

using namespace std::chrono_literals;

class NeverFreezeTest : public AppTest {
 protected:
  // Holds the worker in the first wait of the given length.
  void HoldAt(int waitMs) {
    hookedSleeper.onSleep = [this, waitMs, held = false](int ms) mutable {
      if (ms != waitMs || held) return;
      held = true;
      gate.Hold();
    };
  }
  QRadioButton* LevelRadio(const char* name) { return window->basicPage()->findChild<QRadioButton*>(name); }
};

TEST_F(NeverFreezeTest, WhileAWriteRunsTheWindowWorksAndEditsStayPending) {
  Open();
  EXPECT_EQ(window->StatusText(), "Mouse connected.");
  g_config.pollingDivisor = g_config.pollingDivisor == 8 ? 16 : 8;
  UpdateApplyState();
  const std::uint8_t writtenDivisor = g_config.pollingDivisor;
  HoldAt(300);

  Find<QPushButton>("1043")->click();
  ASSERT_TRUE(gate.WaitHeld());

  // The window answers: it says what runs, shows the busy cursor and switches tabs.
  EXPECT_EQ(window->StatusText(), QStringLiteral("Writing\u2026"));
  EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
  Find<QTabWidget>("1060")->setCurrentIndex(2);
  EXPECT_TRUE(window->buttonsPage()->isVisibleTo(window.get()));
  Find<QTabWidget>("1060")->setCurrentIndex(0);
  // An edit made now is not part of this write.
  g_config.pollingDivisor = 2;
  UpdateApplyState();
  const std::uint8_t pendingDivisor = g_config.pollingDivisor;
  ASSERT_NE(pendingDivisor, writtenDivisor);
  // A level click is refused while the mouse is written: the level the mouse holds stays selected.
  const std::uint8_t level = g_config.activeCpiLevel;
  LevelRadio(level == 0 ? "1067" : "1062")->click();
  EXPECT_EQ(g_config.activeCpiLevel, level);
  EXPECT_EQ(LevelRadio(level == 0 ? "1067" : "1062")->isChecked(), false);

  gate.Release();
  Settle();

  EXPECT_EQ(Decoded(mouse.StoredBlock()).pollingDivisor, writtenDivisor);
  EXPECT_EQ(SentCommands(device::kCmdWriteBlock), 1);
  EXPECT_EQ(g_appliedConfig.pollingDivisor, writtenDivisor);
  EXPECT_EQ(g_config.pollingDivisor, pendingDivisor);
  EXPECT_TRUE(Find("1043")->isEnabled());
  EXPECT_EQ(window->StatusText(), "Mouse connected.");
  EXPECT_NE(window->cursor().shape(), Qt::BusyCursor);
}

TEST_F(NeverFreezeTest, ARemovalDuringAnArrivalCancelsTheWaitsLeft) {
  OpenWithoutMouse();
  EXPECT_EQ(window->StatusText(), "No mouse connected.");
  HoldAt(900);
  mouse.Plug();
  for (int i = 0; i < 3; ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(gate.WaitHeld());
  EXPECT_EQ(window->StatusText(), QStringLiteral("Reading the mouse\u2026"));

  mouse.Unplug();
  for (int i = 0; i < 3; ++i)
    QCoreApplication::processEvents();
  sleeper.clear();
  mouse.ClearFrames();
  gate.Release();
  Settle();

  // Nothing more was asked of the mouse that left, and the window says it is gone.
  EXPECT_TRUE(sleeper.sleeps().empty());
  EXPECT_TRUE(mouse.Frames().empty());
  for (QWidget* control : SwitchedControls())
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_EQ(window->StatusText(), "No mouse connected.");
}

TEST_F(NeverFreezeTest, ClosingDuringAWriteFinishesTheTransferInFlightOnly) {
  Open();
  g_config.pollingDivisor = g_config.pollingDivisor == 8 ? 16 : 8;
  const std::uint8_t divisor = g_config.pollingDivisor;
  UpdateApplyState();
  mouse.SetRefuseWrite(true);  // every attempt would fail: only the first may go out
  HoldAt(300);
  Find<QPushButton>("1043")->click();
  ASSERT_TRUE(gate.WaitHeld());

  std::thread releaser([this] {
    std::this_thread::sleep_for(50ms);
    gate.Release();
  });
  window.reset();
  releaser.join();

  EXPECT_EQ(SentCommands(device::kCmdWriteBlock), 1);
  EXPECT_NE(Decoded(mouse.StoredBlock()).pollingDivisor, divisor);
  EXPECT_EQ(ui::g_mainWindow, nullptr);
}

TEST_F(NeverFreezeTest, StartUpShowsTheMousesSettingsOrSaysItIsStillReading) {
  // A quick mouse: the pages hold its settings when the wait returns.
  window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
  window->WaitForStartUp(5000);
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_TRUE(Find("1060")->isEnabled());
  window.reset();

  // A mouse that keeps the read waiting: the window comes with its status and nothing to edit yet.
  ResetProgramState();
  device::SetHidBackend(&mouse);
  device::SetSleeper(&hookedSleeper);
  HoldAt(80);
  window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
  window->WaitForStartUp(50);
  EXPECT_EQ(window->StatusText(), QStringLiteral("Reading the mouse\u2026"));
  EXPECT_FALSE(Find("1060")->isEnabled());
  gate.Release();
  Settle();
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_TRUE(Find("1060")->isEnabled());
}

TEST_F(NeverFreezeTest, TheStartUpWaitSleepsUntilTheMouseAnswers) {
  HoldAt(80);
  window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
  ASSERT_TRUE(gate.WaitHeld());
  // A wait that polled the event loop would keep this thread busy the whole time.
  timespec before{};
  timespec after{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  window->WaitForStartUp(400);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  const double busyMs = static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
                        static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_LT(busyMs, 200.0);
  gate.Release();
  Settle();
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
}

}  // namespace
}  // namespace qm4::testing
