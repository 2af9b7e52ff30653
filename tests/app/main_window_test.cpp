// The main window: start-up with and without the mouse, layout, keys, "APPLY" and "Factory Reset".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/app_fixture.h"
#include "device/commands.h"
#include "device/event_listener.h"
#include "ui/controls/dialog_units.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::testing {
namespace {

using app::CUpdaterDlg;

// Fixture for the window's own controls, with a helper that leaves an edit pending.
class MainWindowTest : public AppTest {
 protected:
  // A pending edit that "APPLY" has to carry to the mouse.
  void EditPollingRate() {
    g_config.pollingDivisor = g_config.pollingDivisor == 8 ? 16 : 8;
    UpdateApplyState();
  }
};

TEST_F(MainWindowTest, StartsWithTheMouseShowingItsSettings) {
  mouse.SetFirmwareVersion(0x0123);
  Open();

  EXPECT_EQ(window->windowTitle(), "Tarnwell QM4 Configuration Tool");
  EXPECT_EQ(ui::g_mainWindow, window.get());
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.23");
  EXPECT_EQ(Find<QLabel>("1029")->text(), "V1.01");
  EXPECT_TRUE(Find("1060")->isEnabled());
  EXPECT_TRUE(Find("1039")->isEnabled());
  EXPECT_FALSE(Find("1043")->isEnabled());
  // Both copies hold what the mouse holds, so nothing counts as unsaved.
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_EQ(g_appliedConfig, g_config);
  EXPECT_TRUE(device::EventListenerRunning());
  EXPECT_FALSE(window->windowIcon().isNull());
}

// Switching the controls on unchecks the level radios; the read that follows must check the mouse's active level,
// at start-up and after a plug-in alike.
TEST_F(MainWindowTest, TheMousesActiveLevelIsCheckedAfterEveryRead) {
  const char* const radios[kCpiLevelCount] = {"1062", "1067", "1068", "1069"};
  const auto expectChecked = [&](int active) {
    for (int level = 0; level < kCpiLevelCount; ++level) {
      auto* radio = window->basicPage()->findChild<QAbstractButton*>(QString::fromLatin1(radios[level]));
      ASSERT_NE(radio, nullptr);
      EXPECT_EQ(radio->isChecked(), level == active) << "level " << level;
    }
  };
  for (int active = 0; active < kCpiLevelCount; ++active) {
    SCOPED_TRACE(active);
    TearDown();
    SetUp();
    ConfigBlock block = mouse.StoredBlock();
    block[13] = static_cast<std::uint8_t>(active);  // active level
    block[14] = 4;                                  // levels in use
    mouse.SetStoredBlock(block);
    Open();
    expectChecked(active);

    mouse.Unplug();
    DeliverNotices();
    block[13] = static_cast<std::uint8_t>(3 - active);
    mouse.SetStoredBlock(block);
    mouse.Plug();
    DeliverNotices();
    expectChecked(3 - active);
  }
}

TEST_F(MainWindowTest, StartsWithoutTheMouseWithEverythingDisabled) {
  OpenWithoutMouse();

  EXPECT_EQ(Find<QLabel>("1027")->text(), "");
  EXPECT_EQ(Find<QLabel>("1029")->text(), "V1.01");
  for (QWidget* control : SwitchedControls())
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_FALSE(Find("1043")->isEnabled());
  EXPECT_FALSE(window->buttonsPage()->slamclickCheck()->isEnabled());
  MouseConfig defaults;
  LoadDefaultConfig(defaults);
  EXPECT_EQ(g_config, defaults);
  EXPECT_EQ(g_appliedConfig, defaults);
  EXPECT_FALSE(device::EventListenerRunning());
}

TEST(FormatFirmwareVersion, ReadsTheHexDigitsAsADecimalNumber) {
  const struct {
    std::uint16_t version;
    const char* text;
  } cases[] = {
      {0x0105, "V1.05"}, {0x01A0, "V0.01"}, {0x0000, "V0.00"}, {0x9999, "V99.99"}, {0xA123, "V0.00"}, {0x0007, "V0.07"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUpdaterDlg::FormatFirmwareVersion(c.version), c.text) << c.version;
}

TEST_F(MainWindowTest, PagesSitOnTheTabControlAndFollowTheSelection) {
  Open();
  const ui::DialogUnits du(ui::DialogFont());
  EXPECT_EQ(window->size(), du.MapSize(445, 437));

  auto* tabs = Find<QTabWidget>("1060");
  ASSERT_EQ(tabs->count(), 4);
  const char* texts[] = {"  Basic  ", "  Advanced Sensor  ", "  Buttons  ", "  Button Mapping  "};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(tabs->tabText(i), texts[i]);

  const QWidget* pages[] = {window->basicPage(), window->advancedSensorPage(), window->buttonsPage(),
                            window->buttonMappingPage()};
  const QRect pageRect = tabs->geometry().adjusted(1, 30, -1, -1);
  EXPECT_EQ(pages[0]->geometry(), QRect(pageRect.topLeft(), pageRect.size() - QSize(1, 1)));
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(pages[i]->geometry(), pageRect) << i;

  EXPECT_FALSE(pages[0]->isHidden());
  for (int i = 1; i < 4; ++i)
    EXPECT_TRUE(pages[i]->isHidden()) << i;
  for (int selected : {2, 3, 1, 0}) {
    tabs->setCurrentIndex(selected);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(pages[i]->isHidden(), i != selected) << selected << " " << i;
  }
}

TEST_F(MainWindowTest, EscAndEnterNeverCloseTheWindowOrPressAButton) {
  Open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EditPollingRate();
  auto* apply = Find<QPushButton>("1043");
  ASSERT_TRUE(apply->isEnabled());
  QSignalSpy clicks(apply, &QPushButton::clicked);
  apply->setFocus();

  QWidget* pageControl = window->basicPage()->findChild<QWidget*>(QStringLiteral("1085"));
  ASSERT_NE(pageControl, nullptr);
  for (QWidget* target : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(apply), pageControl}) {
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(target, key);
      EXPECT_TRUE(window->isVisible()) << key;
    }
  }
  EXPECT_EQ(clicks.count(), 0);
  window->accept();  // the OK command
  EXPECT_TRUE(window->isVisible());

  window->close();
  EXPECT_FALSE(window->isVisible());
}

// The window swallows Enter only after the page under the focus has had it: the Basic page commits its CPI box.
TEST_F(MainWindowTest, EnterStillReachesThePageWithTheFocus) {
  Open();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* box = window->basicPage()->findChild<QLineEdit*>(QStringLiteral("1020"));
  ASSERT_NE(box, nullptr);
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "50000");
  ASSERT_EQ(box->text(), "50000");

  QTest::keyClick(box, Qt::Key_Return);

  EXPECT_EQ(box->text(), "40000");
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, ApplyWritesTheEditedSettingsOnce) {
  Open();
  EditPollingRate();
  ASSERT_TRUE(Find("1043")->isEnabled());
  sleeper.clear();

  QTest::mouseClick(Find<QPushButton>("1043"), Qt::LeftButton);
  Settle();

  EXPECT_EQ(Decoded(mouse.StoredBlock()).pollingDivisor, g_config.pollingDivisor);
  EXPECT_EQ(SentCommands(device::kCmdWriteBlock), 1);
  const std::vector<int> sleeps = sleeper.sleeps();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 300), sleeps.end());
  EXPECT_EQ(std::find(sleeps.begin(), sleeps.end(), 350), sleeps.end());
  EXPECT_FALSE(Find("1043")->isEnabled());
  EXPECT_FALSE(window->applyBusy());
  EXPECT_FALSE(ConfigsDiffer());
}

TEST_F(MainWindowTest, ApplyThatNeverGetsThroughKeepsTheEditPending) {
  Open();
  const MouseConfig applied = g_appliedConfig;
  const ConfigBlock stored = mouse.StoredBlock();
  mouse.SetRefuseWrite(true);
  EditPollingRate();
  sleeper.clear();

  Find<QPushButton>("1043")->click();
  Settle();

  EXPECT_EQ(SentCommands(device::kCmdWriteBlock), 3);
  std::vector<int> delays;
  for (int ms : sleeper.sleeps())
    if (ms >= 300) delays.push_back(ms);
  EXPECT_EQ(delays, (std::vector<int>{300, 350, 400}));
  EXPECT_EQ(mouse.StoredBlock(), stored);
  // The applied copy still says what the mouse holds, so "APPLY" stays on for another try.
  EXPECT_EQ(g_appliedConfig, applied);
  EXPECT_TRUE(Find("1043")->isEnabled());
  EXPECT_FALSE(window->applyBusy());

  mouse.SetRefuseWrite(false);
  Find<QPushButton>("1043")->click();
  Settle();
  EXPECT_EQ(Decoded(mouse.StoredBlock()).pollingDivisor, g_config.pollingDivisor);
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(MainWindowTest, ApplyWithoutAMouseDoesNothing) {
  Open();
  mouse.Unplug();
  DeliverNotices();
  EditPollingRate();
  const MouseConfig applied = g_appliedConfig;
  Find("1043")->setEnabled(true);
  mouse.ClearFrames();

  Find<QPushButton>("1043")->click();
  Settle();

  EXPECT_TRUE(mouse.Frames().empty());
  EXPECT_EQ(g_appliedConfig, applied);
  EXPECT_FALSE(window->applyBusy());
}

TEST_F(MainWindowTest, SecondApplyWhileOneIsWritingHasNoEffect) {
  Open();
  EditPollingRate();
  auto* apply = Find<QPushButton>("1043");
  hookedSleeper.onSleep = [this](int ms) {
    if (ms == 300) gate.Hold();
  };

  apply->click();
  ASSERT_TRUE(gate.WaitHeld());
  EXPECT_TRUE(window->applyBusy());
  // The applied copy follows before the write goes out.
  EXPECT_FALSE(ConfigsDiffer());
  apply->click();
  EXPECT_TRUE(window->applyBusy());
  gate.Release();
  Settle();

  EXPECT_EQ(SentCommands(device::kCmdWriteBlock), 1);
  EXPECT_FALSE(window->applyBusy());
}

// The keyboard focus across a write: a control the write locks gets it back afterwards; "APPLY", which its own write
// switches off, hands it to the status line, so that a screen reader speaks how the write went.
TEST_F(MainWindowTest, TheFocusKeepsItsPlaceAcrossAWrite) {
  Open();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const struct {
    const char* control;  // where the focus is when Space is pressed
    const char* focusAfter;
  } cases[] = {
      {"1043", "status"},  // "APPLY"
      {"1067", "1067"},    // the second level's radio: the level switch writes the mouse
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    EditPollingRate();
    QWidget* control = Find(c.control);
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus());
    const int writes = SentCommands(device::kCmdWriteBlock);

    QTest::keyClick(control, Qt::Key_Space);
    Settle();

    EXPECT_GT(SentCommands(device::kCmdWriteBlock), writes);
    EXPECT_EQ(QApplication::focusWidget(), Find(c.focusAfter));
  }
}

// "APPLY" with the acknowledgement ticked, for an accepted and a refused write.
class ApplyAcknowledgementTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

// After a write the mouse accepted, a ticked acknowledgement has done its job and is hidden; after a refused one it
// stays.
TEST_P(ApplyAcknowledgementTest, HiddenOnlyAfterAnAcceptedWrite) {
  const bool refused = GetParam();
  Open();
  QCheckBox* ack = window->buttonsPage()->ackCheck();
  ASSERT_FALSE(ack->isHidden());
  ack->click();
  ASSERT_EQ(g_config.multiclickAck, 1);
  EditPollingRate();
  mouse.SetRefuseWrite(refused);

  Find<QPushButton>("1043")->click();
  Settle();

  EXPECT_EQ(ack->isHidden(), !refused);
}

INSTANTIATE_TEST_SUITE_P(Write, ApplyAcknowledgementTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Refused" : "Accepted";
                         });

TEST_F(MainWindowTest, FactoryResetShowsTheDefaults) {
  Open();
  EditPollingRate();

  Find<QPushButton>("1039")->click();
  Settle();

  EXPECT_EQ(SentCommands(device::kCmdFactoryReset), 1);
  EXPECT_EQ(mouse.StoredBlock(), device::VirtualMouse::FactoryBlock());
  // The settings are the defaults; the bytes no setting covers are the mouse's own, read back.
  MouseConfig defaults;
  LoadDefaultConfig(defaults);
  EXPECT_EQ(g_config.pollingDivisor, defaults.pollingDivisor);
  EXPECT_EQ(g_config.activeCpiLevel, defaults.activeCpiLevel);
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_FALSE(ConfigsDiffer());
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(MainWindowTest, UnconfirmedFactoryResetShowsWhatTheMouseHolds) {
  Open();
  EditPollingRate();
  // The reset request fails outright; the read-back that follows gets through.
  mouse.FailNextCalls(1, device::HidResult::failed);

  Find<QPushButton>("1039")->click();
  Settle();

  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_EQ(g_appliedConfig, g_config);
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(MainWindowTest, FactoryResetThatReachesNothingChangesNothing) {
  Open();
  EditPollingRate();
  const MouseConfig edited = g_config;
  const MouseConfig applied = g_appliedConfig;
  mouse.FailNextCalls(1000, device::HidResult::failed);

  Find<QPushButton>("1039")->click();
  Settle();

  EXPECT_EQ(g_config, edited);
  EXPECT_EQ(g_appliedConfig, applied);
  EXPECT_TRUE(Find("1043")->isEnabled());
}

TEST_F(MainWindowTest, FactoryResetWithoutAMouseDoesNothing) {
  OpenWithoutMouse();
  EditPollingRate();
  const MouseConfig edited = g_config;
  Find("1039")->setEnabled(true);
  mouse.ClearFrames();

  Find<QPushButton>("1039")->click();
  Settle();

  EXPECT_TRUE(mouse.Frames().empty());
  EXPECT_EQ(g_config, edited);
}

TEST_F(MainWindowTest, FailedNoticeRegistrationIsReportedAndStartUpGoesOn) {
  DeadHotplug hotplug;
  QString shown;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });

  window = std::make_unique<CUpdaterDlg>(&hotplug);
  Settle();

  EXPECT_EQ(shown, "RegisterDeviceNotification Failed!");
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
}

}  // namespace
}  // namespace qm4::testing
