// A main window on a virtual mouse with recorded protocol waits, for the app tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/main_window.h"
#include "config/mouse_config.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"
#include "support/recording_sleeper.h"
#include "support/reset.h"
#include "support/sent_commands.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::testing {

// Records every wait in a RecordingSleeper and lets a test act inside a wait (to re-enter the window mid-write).
class HookedSleeper final : public device::Sleeper {
 public:
  explicit HookedSleeper(RecordingSleeper& record) : record_(record) {}
  void Sleep(int ms) override {
    record_.Sleep(ms);
    if (onSleep) onSleep(ms);
  }
  // Runs on the device worker's thread; set it while no operation runs.
  std::function<void(int)> onSleep;

 private:
  RecordingSleeper& record_;
};

// Holds the device worker inside one of its waits until the test lets it go, so a test can act on the window while
// an operation runs.
class WorkerGate {
 public:
  // On the worker thread: says it is held, then waits for Release.
  void Hold() {
    std::unique_lock lock(mutex_);
    held_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return released_; });
  }
  // On the test thread: true once the worker is held.
  bool WaitHeld() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [this] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = false;
  bool released_ = false;
};

// A notice source that cannot start, as when the udev monitor is unavailable (a sandbox without udev).
class DeadHotplug final : public device::HotplugSource {
 public:
  bool Start() override { return false; }
  int fd() const override { return -1; }
  std::vector<device::DeviceNotice> TakeNotices() override { return {}; }
};

inline MouseConfig Decoded(const ConfigBlock& block) {
  MouseConfig config;
  DecodeConfigFrom(block, config);
  return config;
}

// Runs the event loop until pred holds or timeoutMs passes; only the listener tests need real time.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// Fixture: the program state reset, a fresh virtual mouse as the backend and the recorded waits as the sleeper.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    device::SetHidBackend(&mouse);
    device::SetSleeper(&hookedSleeper);
  }
  void TearDown() override {
    gate.Release();
    window.reset();
    ResetProgramState();
  }

  // Starts the window on the mouse's notices and waits until the start-up read is shown.
  void Open() {
    window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
    Settle();
  }
  // Runs the event loop until every device operation has finished and its result is shown.
  void Settle() {
    ASSERT_TRUE(WaitUntil([this] { return window->Idle(); })) << "device operations still running";
  }
  // Starts the window with the mouse unplugged, as when the tool starts without it.
  void OpenWithoutMouse() {
    mouse.Unplug();
    Open();
    QCoreApplication::processEvents();
  }

  template <typename T = QWidget>
  T* Find(const char* objectName) const {
    T* widget = window->findChild<T*>(QString::fromLatin1(objectName));
    EXPECT_NE(widget, nullptr) << objectName;
    return widget;
  }

  // One control of each group that EnableAllControls switches: the window's own, then one or two per page.
  std::vector<QWidget*> SwitchedControls() const {
    const auto inPage = [](QWidget* page, const char* name) {
      QWidget* control = page->findChild<QWidget*>(QString::fromLatin1(name));
      EXPECT_NE(control, nullptr) << page->objectName().toStdString() << "/" << name;
      return control;
    };
    return {Find("1060"),
            Find("1039"),
            inPage(window->advancedSensorPage(), "1028"),
            inPage(window->buttonsPage(), "1064"),
            inPage(window->basicPage(), "1024"),
            inPage(window->buttonMappingPage(), "1028"),
            inPage(window->buttonMappingPage(), "1044")};
  }

  // Delivers the pending arrival and removal notices through the window's socket notifier.
  void DeliverNotices() {
    for (int i = 0; i < 3; ++i)
      QCoreApplication::processEvents();
    Settle();
  }

  // Counts the frames that carried a given command byte (byte 1 of a sent feature report).
  int SentCommands(std::uint8_t command) const { return qm4::testing::SentCommands(mouse, command); }

  device::VirtualMouse mouse;
  RecordingSleeper sleeper;
  HookedSleeper hookedSleeper{sleeper};
  WorkerGate gate;
  std::unique_ptr<app::CUpdaterDlg> window;
};

}  // namespace qm4::testing
