// The main window as qm4-config wires it (the hidapi backend and the udev monitor) on the emulated mouse: start-up,
// "APPLY", "Factory Reset", events, removal during a busy wait, re-plugging, and a node the user may not open.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "app/app_fixture.h"
#include "app/device_channel.h"
#include "device/backends/hidapi_backend.h"
#include "device/commands.h"
#include "device/event_listener.h"
#include "device/hotplug.h"
#include "support/emulated_mouse.h"
#include "support/modal_helpers.h"

namespace qm4::testing {
namespace {

using Kind = device::MouseModel::Frame::Kind;

const QString kNoMouse = QStringLiteral("No mouse connected.");
const QString kMouseConnected = QStringLiteral("Mouse connected.");

// Program state reset, the mouse on the emulated bus, and the window on the production backend and udev monitor,
// with the protocol waits recorded. The bus is declared first: it must outlive every handle on its nodes.
class EmulatedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    device::SetHidBackend(backend.get());
    device::SetSleeper(&hookedSleeper);
  }
  void TearDown() override {
    gate.Release();
    window.reset();
    ResetProgramState();
  }

  // As qm4-config starts: the channel's first read of the mouse begins before the window is built.
  void Open() {
    auto channel = std::make_unique<app::DeviceChannel>();
    window = std::make_unique<app::CUpdaterDlg>(hotplug.get(), std::move(channel));
    Settle();
  }
  void Settle() {
    ASSERT_TRUE(WaitUntil([this] { return window->Idle(); }, 10000)) << "device operations still run";
  }
  // Runs the event loop until the window has taken the removal and the listener has ended.
  void WaitForRemoval() {
    ASSERT_TRUE(WaitUntil(
        [this] { return window->Idle() && window->StatusText() == kNoMouse && !device::EventListenerRunning(); },
        10000))
        << "status: " << window->StatusText().toStdString();
  }
  // Runs the event loop until the window has read the mouse again after its arrival and listens to it.
  void WaitForArrival() {
    ASSERT_TRUE(WaitUntil(
        [this] { return window->Idle() && window->StatusText() == kMouseConnected && device::EventListenerRunning(); },
        10000));
  }

  template <typename T = QWidget>
  T* Find(const char* objectName) const {
    T* widget = window->findChild<T*>(QString::fromLatin1(objectName));
    EXPECT_NE(widget, nullptr) << objectName;
    return widget;
  }

  int Sent(std::uint8_t command) const {
    const auto frames = mouse.model().Frames();
    return static_cast<int>(std::count_if(frames.begin(), frames.end(), [command](const auto& frame) {
      return frame.kind == Kind::setFeature && frame.bytes.size() > 1 && frame.bytes[1] == command;
    }));
  }

  int CountSleeps(int ms) const {
    const std::vector<int> sleeps = sleeper.sleeps();
    return static_cast<int>(std::count(sleeps.begin(), sleeps.end(), ms));
  }

  EmulatedBus bus;
  mutable EmulatedMouse mouse{bus};
  RecordingSleeper sleeper;
  HookedSleeper hookedSleeper{sleeper};
  WorkerGate gate;
  // As qm4-config makes them, after the bus so that the monitor is the testbed's.
  std::unique_ptr<device::HidBackend> backend = device::MakeHidapiBackend();
  std::unique_ptr<device::HotplugSource> hotplug = device::MakeUdevHotplugSource();
  MessageBoxAnswerer answerer;
  std::unique_ptr<app::CUpdaterDlg> window;
};

TEST_F(EmulatedWindowTest, StartUpShowsTheMousesVersionAndSettings) {
  ConfigBlock block = mouse.model().StoredBlock();
  block[5] = 2;  // 4000 Hz
  mouse.model().SetStoredBlock(block);
  mouse.model().SetFirmwareVersion(0x0107);

  Open();

  EXPECT_TRUE(answerer.texts.empty());
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.07");
  EXPECT_EQ(g_config, Decoded(block));
  EXPECT_EQ(g_appliedConfig, Decoded(block));
  EXPECT_EQ(window->basicPage()->findChild<QComboBox*>("1085")->currentText(), "4000Hz");
  EXPECT_TRUE(Find("1060")->isEnabled());
  EXPECT_FALSE(Find("1043")->isEnabled());
  EXPECT_EQ(window->StatusText(), kMouseConnected);
  EXPECT_TRUE(device::EventListenerRunning());
  EXPECT_EQ(sleeper.sleeps(), (std::vector<int>{50, 80}));
}

TEST_F(EmulatedWindowTest, ApplySendsOneFrameThatArrivesByteExact) {
  Open();
  // What the mouse should store: what it held with 2000 Hz chosen, and zeros where the tool keeps no field.
  ConfigBlock expected = mouse.model().StoredBlock();
  expected[5] = 4;
  std::fill(expected.begin() + 1, expected.begin() + 5, 0);
  std::fill(expected.begin() + kConfigFieldBytes, expected.end(), 0);
  std::vector<std::uint8_t> frame(1041, 0);
  frame[0] = 0xA0;
  frame[1] = 0x11;
  std::copy(expected.begin(), expected.end(), frame.begin() + 16);

  auto* polling = window->basicPage()->findChild<QComboBox*>("1085");
  const int index = polling->findText("2000Hz");
  ASSERT_GE(index, 0);
  while (polling->currentIndex() < index)
    QTest::keyClick(polling, Qt::Key_Down);
  while (polling->currentIndex() > index)
    QTest::keyClick(polling, Qt::Key_Up);
  auto* apply = Find<QPushButton>("1043");
  ASSERT_TRUE(apply->isEnabled());
  mouse.model().ClearFrames();
  sleeper.clear();
  apply->click();
  Settle();

  std::vector<device::MouseModel::Frame> sent = mouse.model().Frames();
  std::erase_if(sent, [](const auto& f) { return f.kind != Kind::setFeature; });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, frame);
  EXPECT_EQ(mouse.model().StoredBlock(), expected);
  EXPECT_EQ(sleeper.sleeps(), std::vector<int>{300});
  EXPECT_FALSE(apply->isEnabled());
}

TEST_F(EmulatedWindowTest, FactoryResetRestoresTheMouseAndShowsWhatItHolds) {
  ConfigBlock block = mouse.model().StoredBlock();
  block[5] = 1;
  mouse.model().SetStoredBlock(block);
  Open();
  ASSERT_EQ(g_config.pollingDivisor, 1);

  Find<QPushButton>("1039")->click();
  Settle();

  EXPECT_EQ(Sent(device::kCmdFactoryReset), 1);
  EXPECT_EQ(mouse.model().StoredBlock(), device::MouseModel::FactoryBlock());
  // The window shows what the mouse holds now, bytes of its own included.
  EXPECT_EQ(g_config, Decoded(device::MouseModel::FactoryBlock()));
  EXPECT_EQ(g_appliedConfig, g_config);
  EXPECT_EQ(CountSleeps(1100), 1);
}

TEST_F(EmulatedWindowTest, EventReportsReadByTheListenerReachTheWindow) {
  ConfigBlock block = mouse.model().StoredBlock();
  block[13] = 0;  // active level
  block[14] = 4;  // level count
  mouse.model().SetStoredBlock(block);
  Open();
  int handled = 0;
  QObject::connect(window.get(), &app::CUpdaterDlg::deviceEventHandled, [&handled] { ++handled; });

  mouse.model().PressCpiButton();
  mouse.model().SetPollingDivisor(16);
  ASSERT_TRUE(WaitUntil([&] { return handled == 2; }));
  EXPECT_EQ(g_config.activeCpiLevel, 1);
  EXPECT_EQ(g_appliedConfig.activeCpiLevel, 1);
  EXPECT_EQ(g_config.pollingDivisor, 16);
  EXPECT_EQ(window->basicPage()->findChild<QComboBox*>("1085")->currentText(), "500Hz");
  EXPECT_FALSE(Find("1043")->isEnabled());  // the mouse's own changes are never unsaved edits
}

TEST_F(EmulatedWindowTest, UnplugDuringABusyWaitThenReplugReadsTheMouseOnceAndListensAgain) {
  Open();
  const MouseConfig shown = g_config;
  // The mouse answers the reset busy; it is pulled out while the worker waits between two polls.
  mouse.model().SetStuckBusy(true);
  hookedSleeper.onSleep = [this](int ms) {
    if (ms == 100) gate.Hold();
  };
  Find<QPushButton>("1039")->click();
  ASSERT_TRUE(gate.WaitHeld());
  mouse.Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !Find("1060")->isEnabled() && !device::EventListenerRunning(); }));
  gate.Release();
  WaitForRemoval();
  EXPECT_EQ(g_config, shown);  // nothing was confirmed or read back
  EXPECT_EQ(device::g_deviceFound, 0);
  EXPECT_TRUE(Find<QLabel>("1027")->text().isEmpty());

  hookedSleeper.onSleep = nullptr;
  mouse.model().SetStuckBusy(false);
  mouse.model().ClearFrames();
  sleeper.clear();
  mouse.Plug();
  WaitForArrival();
  // Two nodes, two "add" notices: one arrival.
  EXPECT_EQ(CountSleeps(900), 1);
  EXPECT_EQ(Sent(device::kCmdDeviceInfo), 1);
  EXPECT_EQ(Sent(device::kCmdReadBlock), 1);
  EXPECT_EQ(device::g_deviceFound, 1);
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
  EXPECT_TRUE(Find("1060")->isEnabled());

  int handled = 0;
  QObject::connect(window.get(), &app::CUpdaterDlg::deviceEventHandled, [&handled] { ++handled; });
  mouse.model().SetPollingDivisor(32);
  ASSERT_TRUE(WaitUntil([&] { return handled == 1; }));
  EXPECT_EQ(g_config.pollingDivisor, 32);
}

TEST_F(EmulatedWindowTest, FiftyReplugsLeaveNoThreadOrDescriptorBehind) {
  Open();
  const auto replug = [this] {
    mouse.Unplug();
    WaitForRemoval();
    mouse.Plug();
    WaitForArrival();
  };
  replug();  // the first round starts what stays for the process's life
  const int threads = CountThreads();
  const int descriptors = CountDescriptorsButSockets();
  sleeper.clear();
  for (int round = 0; round < 50 && !HasFatalFailure(); ++round) {
    SCOPED_TRACE(round);
    replug();
  }
  EXPECT_EQ(CountSleeps(900), 50);  // one arrival per replug
  // A descriptor of a closed handle may go a moment later (umockdev's end of it closes on its own thread); a leak
  // never goes.
  EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threads && CountDescriptorsButSockets() == descriptors; }))
      << "threads " << CountThreads() << " (were " << threads << "), descriptors " << CountDescriptorsButSockets()
      << " (were " << descriptors << ")";
  RecordProperty("threads", threads);
  RecordProperty("descriptors_but_sockets", descriptors);
}

TEST_F(EmulatedWindowTest, ANodeTheUserMayNotOpenIsToldOnce) {
  QM4_RERUN_AS_A_USER_WHEN_ROOT();
  ASSERT_TRUE(mouse.SetVendorNodeMode(0));
  Open();
  ASSERT_EQ(answerer.texts.size(), 1u);
  EXPECT_EQ(answerer.texts[0], app::AccessDeniedText());
  EXPECT_FALSE(Find("1060")->isEnabled());
  EXPECT_EQ(device::g_deviceFound, 0);
  EXPECT_FALSE(device::EventListenerRunning());

  // Every later attempt meets the same refusal without a second message.
  Find("1043")->setEnabled(true);
  Find<QPushButton>("1043")->click();
  Settle();
  Find("1039")->setEnabled(true);
  Find<QPushButton>("1039")->click();
  Settle();
  EXPECT_EQ(answerer.texts.size(), 1u);

  // Plugged in again with access (as once the udev rule is installed), the mouse comes up.
  mouse.Unplug();
  ASSERT_TRUE(WaitUntil([this] { return window->Idle() && window->StatusText() == kNoMouse; }));
  mouse.Plug();
  WaitForArrival();
  EXPECT_EQ(answerer.texts.size(), 1u);
  EXPECT_EQ(device::g_deviceFound, 1);
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
}

}  // namespace
}  // namespace qm4::testing
