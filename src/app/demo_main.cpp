// qm4-config-demo: the tool's window on a virtual mouse, with a panel that plays the mouse's part, side by side in one
// window. `--screenshots DIR` saves a PNG of each tab and of the panel into DIR and exits.
#include <QDir>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/demo_panel.h"
#include "app/main_window.h"
#include "app/updater_app.h"
#include "device/backends/virtual_mouse.h"
#include "device/sleeper.h"
#include "device/transport.h"
#include "ui/controls/fixed_size_window.h"

namespace {

bool SaveScreenshots(qm4::app::CUpdaterDlg& window, qm4::app::DemoPanel& panel, const QString& dirPath) {
  QDir dir(dirPath);
  if (!dir.mkpath(QStringLiteral("."))) return false;
  const char* names[] = {"basic", "advanced-sensor", "buttons", "button-mapping"};
  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("1060"));
  bool ok = tabs != nullptr;
  for (int i = 0; ok && i < 4; ++i) {
    tabs->setCurrentIndex(i);
    const QString file = dir.filePath(QStringLiteral("main-window-%1-%2.png").arg(i + 1).arg(QLatin1String(names[i])));
    ok = window.grab().save(file);
    if (ok) std::printf("%s\n", qPrintable(file));
  }
  if (tabs != nullptr) tabs->setCurrentIndex(0);
  const QString panelFile = dir.filePath(QStringLiteral("demo-panel.png"));
  ok = ok && panel.grab().save(panelFile);
  if (ok) std::printf("%s\n", qPrintable(panelFile));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  qm4::app::CUpdaterApp app(argc, argv);
  QString screenshotDir;
  const QStringList args = app.arguments();
  const qsizetype flag = args.indexOf(QStringLiteral("--screenshots"));
  if (flag >= 0) {
    if (flag + 1 >= args.size()) {
      std::fprintf(stderr, "usage: qm4-config-demo [--screenshots DIR]\n");
      return 2;
    }
    screenshotDir = args[flag + 1];
  }

  qm4::device::VirtualMouse mouse;
  qm4::device::RealSleeper sleeper;
  qm4::device::SetHidBackend(&mouse);
  qm4::device::SetSleeper(&sleeper);

  std::unique_ptr<qm4::app::DeviceChannel> channel = qm4::app::StartDeviceChannel("qm4-config-demo");
  if (!channel) return 1;
  int result = 0;
  {
    // One window holds the tool and the panel side by side: a desktop that places windows itself (every Wayland
    // compositor) may open a second window over the first, hiding the tool's buttons. It is as fixed in size as the
    // tool's window.
    QMainWindow frame;
    frame.setWindowTitle(QCoreApplication::translate("qm4::app::DemoPanel", "Tarnwell QM4 Configuration Tool (demo)"));
    auto* sideBySide = new QWidget(&frame);
    auto* layout = new QHBoxLayout(sideBySide);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    frame.setCentralWidget(sideBySide);
    qm4::app::CUpdaterDlg window(&mouse.hotplug(), std::move(channel));
    qm4::app::DemoPanel panel(mouse);
    window.WaitForStartUp(1500);
    window.setParent(sideBySide, Qt::Widget);
    panel.setParent(sideBySide, Qt::Widget);
    layout->addWidget(&window, 0, Qt::AlignTop);
    layout->addWidget(&panel);
    frame.resize(frame.sizeHint());
    qm4::ui::KeepFixedSize(&frame);
    frame.show();
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    if (!screenshotDir.isEmpty()) {
      QTimer::singleShot(300, &app, [&] {
        result = SaveScreenshots(window, panel, screenshotDir) ? 0 : 1;
        app.quit();
      });
    }
    app.exec();
  }
  qm4::device::g_deviceHandle.reset();
  return result;
}
