// The tool's main window: the version panel, the four tabs, "APPLY" and "Factory Reset", start-up, arrival and
// removal of the mouse, and the events the mouse reports by itself.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/device_channel.h"
#include "app/first_show.h"
#include "config/mouse_config.h"
#include "device/hotplug.h"
#include "session/session_controller.h"
#include "session/worker_executor.h"
#include "ui/pages/page_host.h"

class QGroupBox;
class QIcon;
class QLabel;
class QPushButton;
class QSocketNotifier;
class QTabWidget;

namespace qm4::ui {
class CSensorDlg;
class CSupportDlg;
class CDlgDeb;
class CMouseSet;
}  // namespace qm4::ui

namespace qm4::app {

class DispatchPump;

// The one message of the Linux layer: the mouse is there but the user lacks access to it.
QString AccessDeniedText();
// Text of the tool's own version, shown in label 1029.
QString ToolVersionText();
// The application icon at every size it is drawn in.
QIcon ApplicationIcon();

// The main window: widgets only. What it shows of the mouse comes from the session controller, whose view it is;
// every device operation runs on the device worker, and its result comes back through the dispatch queue.
class CUpdaterDlg : public QDialog, public ui::PageHost, private session::SessionView {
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
  const session::SessionController& session() const { return session_; }

  // "V%.2f" of the version's hex digit string read back as a decimal number: 0x0105 -> V1.05, 0x01A0 -> V0.01.
  static QString FormatFirmwareVersion(std::uint16_t version);
  // True when a device path names the mouse: its HID id's ":VVVV:PPPP." part, in upper-case hex (PathNamesMouse).
  static bool PathMatchesMouse(std::string_view path);

  // Enables or disables every control of the window and the pages, in the window's fixed order.
  void EnableAllControls(bool enable);
  // Applies one event the mouse reported (2 active level, 6 polling rate; anything else is ignored).
  void HandleDeviceEvent(std::uint8_t code, std::uint8_t payload);
  // Handles one arrival or removal notice.
  void HandleDeviceNotice(const device::DeviceNotice& notice);

  // ui::PageHost
  bool DeviceBusy() const override { return applyBusy(); }
  bool SwitchActiveLevel() override { return session_.SwitchLevel(); }

  // True while any device operation runs: no second one starts meanwhile.
  bool applyBusy() const { return session_.Busy(); }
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
  // session::SessionView
  void ShowStatus(session::Status status, bool busy, bool readAgain) override;
  void ShowFirmware(std::optional<std::uint16_t> version) override;
  void SetEditable(bool editable) override;
  void LoadSettings() override;
  void StorePages() override;
  void SetApplyEnabled(bool enabled) override;
  void ShowDeviceEvent(std::uint8_t code, std::uint8_t payload) override;
  void ShowProblem(session::Problem problem) override;
  void WriteHeld(const MouseConfig& written) override;

  void CreateControls();
  // A message box with OK and the window's caption.
  void ShowMessage(const QString& text);
  bool RegisterHidArrival(device::HotplugSource& source);
  void SetUpTabsAndPages();
  void OnTabSelectionChanged();
  void OnExport();
  void OnImport();
  void OnProfiles();
  // A profile's settings become pending edits on the pages: nothing reaches the mouse before "APPLY".
  void LoadAsPendingEdits(const MouseConfig& loaded);
  // What the pages show, pending edits included.
  MouseConfig ShownConfig() const;
  void OnDeviceNotices();
  // Sets the status line and tells assistive technology that it changed.
  void SetStatus(const QString& text);

  device::HotplugSource* hotplug_ = nullptr;
  QSocketNotifier* hotplugNotifier_ = nullptr;
  std::unique_ptr<device::ChangeWatch> changeWatch_;
  QSocketNotifier* changeNotifier_ = nullptr;
  FirstShow firstShow_{*this};
  bool controlsEnabled_ = true;

  std::unique_ptr<DeviceChannel> channel_;
  session::WorkerExecutor executor_;
  session::SessionController session_;
  DispatchPump* pump_ = nullptr;

  QGroupBox* infoGroup_ = nullptr;
  QLabel* firmwareCaption_ = nullptr;
  QLabel* firmwareVersion_ = nullptr;
  QLabel* softwareCaption_ = nullptr;
  QLabel* softwareVersion_ = nullptr;
  QPushButton* factoryReset_ = nullptr;
  QLabel* status_ = nullptr;
  // The control that had the keyboard focus when the session locked the controls, to have it back afterwards.
  QPointer<QWidget> focusBeforeLock_;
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
