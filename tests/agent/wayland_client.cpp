// A plain window whose Wayland app_id is the first argument, for the sway tests: qm4_wayland_test_client APP_ID
#include <QGuiApplication>
#include <QRasterWindow>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // The Wayland platform sends the desktop file name as the window's app_id.
  if (argc > 1) QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
  QRasterWindow window;
  window.resize(200, 100);
  window.show();
  return app.exec();
}
