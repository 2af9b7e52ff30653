// A plain window whose Wayland app_id, or X11 WM_CLASS class under QT_QPA_PLATFORM=xcb, is the first argument, for the
// desktop tests: qm4_wayland_test_client APP
#include <QGuiApplication>
#include <QRasterWindow>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc > 1) {
    // The Wayland platform sends the desktop file name as the window's app_id; the xcb platform puts the application
    // name in WM_CLASS's class.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    QGuiApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
  }
  QRasterWindow window;
  window.resize(200, 100);
  window.show();
  return app.exec();
}
