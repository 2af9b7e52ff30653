// The application object: names the application and runs the main window.
#include "app/updater_app.h"

#include "app/main_window.h"
#include "build_config.h"
#include "ui/controls/accessibility.h"

namespace qm4::app {

namespace {

constexpr int kStartUpShowCapMs = 1500;

}  // namespace

CUpdaterApp::CUpdaterApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("qm4-config"));
  setApplicationVersion(QStringLiteral(QM4_TOOL_VERSION_TEXT));
  setDesktopFileName(QStringLiteral("qm4-config"));
  setWindowIcon(ApplicationIcon());
  ui::InstallComboBoxAccessible();
}

CUpdaterApp::~CUpdaterApp() = default;

int CUpdaterApp::Run(device::HotplugSource* hotplug, std::unique_ptr<DeviceChannel> channel) {
  if (!channel) channel = std::make_unique<DeviceChannel>();
  CUpdaterDlg window(hotplug, std::move(channel));
  // The mouse is read while the window is built; shown a moment later, it opens with the mouse's settings rather
  // than the defaults. A mouse that keeps the read waiting longer gets the window with its status meanwhile.
  window.WaitForStartUp(kStartUpShowCapMs);
  window.show();
  // The window is the program: closing it ends the run, whatever other windows are open.
  connect(&window, &QDialog::finished, this, &QCoreApplication::quit);
  exec();
  return 0;
}

}  // namespace qm4::app
