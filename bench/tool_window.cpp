// The window half of the tool's start-up benchmark: the tool's window, shown as qm4-config shows it, with the probe
// that reports its first paint.
#include "app/main_window.h"
#include "app/updater_app.h"
#include "app/window_module.h"
#include "bench_probe.h"

extern "C" int qm4_window_main(qm4::app::WindowLaunch& launch) {
  qm4::app::CUpdaterApp app(launch.argc, launch.argv);
  qm4::app::CUpdaterDlg window(launch.hotplug, std::move(launch.channel));
  window.WaitForStartUp(1500);
  qm4::bench::FirstPaintProbe probe(window, launch.argc, launch.argv);
  window.show();
  return QApplication::exec();
}
