// The tool's main window: the version panel, the four tabs, "APPLY" and "Factory Reset", start-up, arrival and
// removal of the mouse, and the events the mouse reports by itself.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/device_channel.h"
#include "config/mouse_config.h"
#include "device/hotplug.h"
#include "ui/pages/page_host.h"

class QEventLoop;
class QGroupBox;
class QIcon;
class QLabel;
class QPushButton;
class QSocketNotifier;
class QTabWidget;
class QTimer;

namespace qm4::ui {
class CSensorDlg;
class CSupportDlg;
class CDlgDeb;
class CMouseSet;
}  // namespace qm4::ui

namespace qm4::app {

// The one message of the Linux layer: the mouse is there but the user lacks access to it.
QString AccessDeniedText();
// Text of the tool's own version, shown in label 1029.
QString ToolVersionText();
// The application icon at every size it is drawn in.
QIcon ApplicationIcon();

// The main window. Everything here runs on the user-interface thread, which never waits for the mouse: every
// device operation runs on the device worker, and its result comes back through the dispatch queue.
class CUpdaterDlg : public QDialog, public ui::PageHost {
  Q_OBJECT

 public:
  // Sets ui::g_mainWindow, starts the first read of the mouse on the device worker, then builds the window: notices,
  // pages, defaults. The read's result loads the pages when it comes (WaitForStartUp waits for it). hotplug may be
  // null, which counts as a failed registration.
  explicit CUpdaterDlg(device::HotplugSource* hotplug, QWidget* parent = nullptr);
  // The same on a channel whose start-up read began earlier, before the application object.
  CUpdaterDlg(device::HotplugSource* hotplug, std::unique_ptr<DeviceChannel> channel, QWidget* parent = nullptr);
  // Lets the transfer in flight finish, then stops the worker and the event listener, so nothing reaches a
  // destroyed window.
  ~CUpdaterDlg() override;

  // Prepares everything showing needs, then runs the event loop until the start-up read has been shown, or at most
  // capMs; the window is then shown with the mouse's settings rather than the defaults, and paints at once.
  void WaitForStartUp(int capMs);
  // True when no device operation runs or waits and no result waits to be shown (tests).
  bool Idle() const;
  // The one-line status in the Info group.
  QString StatusText() const;

  // "V%.2f" of the version's hex digit string read back as a decimal number: 0x0105 -> V1.05, 0x01A0 -> V0.01.
  static QString FormatFirmwareVersion(std::uint16_t version);
  // True when a device path names the mouse: its vendor and product ID, each as four upper-case hex digits, occur
  // after the path's first character.
  static bool PathMatchesMouse(std::string_view path);

  // Enables or disables every control of the window and the pages, in the window's fixed order.
  void EnableAllControls(bool enable);
  // Applies one event the mouse reported (2 active level, 6 polling rate; anything else is ignored).
  void HandleDeviceEvent(std::uint8_t code, std::uint8_t payload);
  // Handles one arrival or removal notice.
  void HandleDeviceNotice(const device::DeviceNotice& notice);

  // ui::PageHost
  bool BeginDeviceWrite() override;
  bool DeviceBusy() const override { return applyBusy(); }
  void WriteConfigWithAttempts(std::function<void(bool written)> done) override;
  void EndDeviceWrite(bool written) override;

  // True while any device operation runs: no second one starts meanwhile.
  bool applyBusy() const { return operations_ > 0; }
  ui::CSensorDlg* basicPage() const { return basic_; }
  ui::CSupportDlg* advancedSensorPage() const { return sensor_; }
  ui::CDlgDeb* buttonsPage() const { return buttons_; }
  ui::CMouseSet* buttonMappingPage() const { return mapping_; }

  // The OK command does nothing; only the close command ends the window.
  void accept() override {}

 signals:
  // Emitted after HandleDeviceEvent has applied (or ignored) one event.
  void deviceEventHandled(std::uint8_t code, std::uint8_t payload);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  enum class MouseState { absent, arriving, present };

  void CreateControls();
  // Does ahead of time what the first show does before it paints: styles, layouts, the native window, its cursors.
  void PrepareToShow();
  // Fills the next band of the backing store with the background before the first show; false once there is no
  // more to fill.
  bool PrefillBackingStoreBand();
  // A message box with OK and the window's caption.
  void ShowMessage(const QString& text);
  // Says once per run that the mouse is there but closed to this user.
  void ReportAccessDenied(bool opened, bool accessDenied);
  bool RegisterHidArrival(device::HotplugSource& source);
  void SetUpTabsAndPages();
  void LoadPagesFromConfig();
  void OnTabSelectionChanged();
  void OnApply();
  void OnFactoryReset();
  void OnExport();
  void OnImport();
  void OnProfiles();
  // What the pages show, pending edits included.
  MouseConfig ShownConfig() const;
  void OnDeviceNotices();
  void OnArrival();
  void OnRemoval();
  void OnRescan();
  void OnReadAgain();
  // Shows what a read of the mouse found: its settings when the block was read, and never a guess otherwise.
  void ShowReading(const device::MouseReading& reading);
  // Reads the block once more after a read or a write that an event of the mouse may have overtaken.
  void ReadBack();
  // A read of the whole mouse starts: status, and events counted from here.
  void StartReading();

  // Runs work on the device worker and done with its result on this thread, in order with everything dispatched.
  template <typename Result>
  void RunOnWorker(std::function<Result()> work, std::function<void(const Result&)> done);
  // Takes the dispatched calls, one at a time and never from inside another one or while a modal dialog or a menu
  // runs its own loop (they wait until it has closed).
  void RunDispatched();
  // An operation starts or ends: busy cursor, status text, applyBusy.
  void BeginOperation(const QString& status);
  void EndOperation();
  void ShowIdleStatus();
  // Sets the status line and tells assistive technology that it changed.
  void SetStatus(const QString& text);

  device::HotplugSource* hotplug_ = nullptr;
  QSocketNotifier* hotplugNotifier_ = nullptr;
  int operations_ = 0;
  bool startUpShown_ = false;
  // The loop of WaitForStartUp while it runs, and the rows of the backing store it has filled.
  QEventLoop* startUpLoop_ = nullptr;
  int prefilledRows_ = 0;
  bool accessDeniedShown_ = false;
  bool dispatching_ = false;
  bool hotplugAvailable_ = true;
  // The pages hold the mouse's block, as last read or written.
  bool settingsRead_ = false;
  // A reset was not confirmed and the block could not be read back: the mouse may hold either.
  bool settingsUncertain_ = false;
  bool controlsEnabled_ = true;
  bool writeInFlight_ = false;
  bool eventDuringWrite_ = false;
  bool readInFlight_ = false;
  bool eventDuringRead_ = false;
  QElapsedTimer writeEnded_;
  MouseState mouseState_ = MouseState::absent;
  // One per removal: an arrival's result that comes after a removal is dropped.
  int plugGeneration_ = 0;
  // The block the last write carried, as the write began.
  MouseConfig lastWritten_{};

  std::unique_ptr<DeviceChannel> channel_;
  device::DispatchQueue* dispatch_ = nullptr;
  device::DeviceWorker* worker_ = nullptr;
  QSocketNotifier* dispatchNotifier_ = nullptr;
  QTimer* dispatchRetry_ = nullptr;

  QGroupBox* infoGroup_ = nullptr;
  QLabel* firmwareCaption_ = nullptr;
  QLabel* firmwareVersion_ = nullptr;
  QLabel* softwareCaption_ = nullptr;
  QLabel* softwareVersion_ = nullptr;
  QPushButton* factoryReset_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* readAgain_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* profiles_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPushButton* apply_ = nullptr;

  ui::CSensorDlg* basic_ = nullptr;
  ui::CSupportDlg* sensor_ = nullptr;
  ui::CDlgDeb* buttons_ = nullptr;
  ui::CMouseSet* mapping_ = nullptr;
  std::array<QWidget*, 4> pages_{};
};

}  // namespace qm4::app
