// The application object: names the application and runs the main window.
#include "app/updater_app.h"

#include "app/main_window.h"

namespace qm4::app {

CUpdaterApp::CUpdaterApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("qm4-config"));
  setDesktopFileName(QStringLiteral("qm4-config"));
  setWindowIcon(ApplicationIcon());
}

CUpdaterApp::~CUpdaterApp() = default;

int CUpdaterApp::Run(device::HotplugSource* hotplug) {
  CUpdaterDlg window(hotplug);
  window.show();
  // The window is the program: closing it ends the run, whatever other windows are open.
  connect(&window, &QDialog::finished, this, &QCoreApplication::quit);
  exec();
  return 0;
}

}  // namespace qm4::app
