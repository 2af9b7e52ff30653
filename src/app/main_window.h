// The tool's main window: the version panel, the four tabs, "APPLY" and "Factory Reset", start-up, arrival and
// removal of the mouse, and the events the mouse reports by itself.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

#include "device/hotplug.h"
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

// The one message of the Linux layer: the mouse is there but the user lacks access to it.
QString AccessDeniedText();
// Text of the tool's own version, shown in label 1029.
QString ToolVersionText();
// The application icon at every size it is drawn in.
QIcon ApplicationIcon();

// The main window. Everything here runs on the user-interface thread.
class CUpdaterDlg : public QDialog, public ui::PageHost {
  Q_OBJECT

 public:
  // Sets ui::g_mainWindow, builds the window and runs the start-up sequence: notices, pages, defaults, first read of
  // the mouse, event listener. hotplug may be null, which counts as a failed registration.
  explicit CUpdaterDlg(device::HotplugSource* hotplug, QWidget* parent = nullptr);
  // Stops the event listener first, so no event reaches a destroyed window.
  ~CUpdaterDlg() override;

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
  bool WriteConfigWithAttempts() override;
  void EndDeviceWrite(bool written) override;

  bool applyBusy() const { return applyBusy_; }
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
  void CreateControls();
  // A message box with OK and the window's caption.
  void ShowMessage(const QString& text);
  // OpenConfigInterface for the mouse; says once per run when the mouse is there but access is denied.
  bool OpenMouse();
  bool RegisterHidArrival(device::HotplugSource& source);
  void SetUpTabsAndPages();
  void LoadPagesFromConfig();
  void OnTabSelectionChanged();
  void OnApply();
  void OnFactoryReset();
  void OnDeviceNotices();
  void OnArrival();
  void OnRemoval();

  device::HotplugSource* hotplug_ = nullptr;
  QSocketNotifier* hotplugNotifier_ = nullptr;
  bool applyBusy_ = false;
  bool accessDeniedShown_ = false;

  QGroupBox* infoGroup_ = nullptr;
  QLabel* firmwareCaption_ = nullptr;
  QLabel* firmwareVersion_ = nullptr;
  QLabel* softwareCaption_ = nullptr;
  QLabel* softwareVersion_ = nullptr;
  QPushButton* factoryReset_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPushButton* apply_ = nullptr;

  ui::CSensorDlg* basic_ = nullptr;
  ui::CSupportDlg* sensor_ = nullptr;
  ui::CDlgDeb* buttons_ = nullptr;
  ui::CMouseSet* mapping_ = nullptr;
  std::array<QWidget*, 4> pages_{};
};

}  // namespace qm4::app
