// Draws the rule picker for the README: a few desktop entries in a temporary data folder (with icons the system has,
// where it has them), two recently focused applications as the agent would list them, and the dialog saved as a PNG.
//   qm4_picker_screenshot OUT.png
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/app_picker.h"

// Takes exactly one argument, the PNG path to write. It returns 1 on wrong usage, on a desktop
// file it cannot create, or on a failed save, and 0 only when the grab was saved.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm4_picker_screenshot OUT.png\n");
    return 1;
  }
  // The folder and its entries are removed when data goes out of scope at the end of main, after
  // app.exec() returns, so they still exist while the picker reads them and is drawn.
  QTemporaryDir data;
  QDir(data.path()).mkpath(QStringLiteral("applications"));
  // Gives the path only when that icon file exists here, and an empty string otherwise, so each
  // entry still gets an Icon= line on systems without the picture.
  const auto icon = [](const char* path) {
    return QFile::exists(QLatin1String(path)) ? QString::fromLatin1(path) : QString();
  };
  const struct {
    const char* file;
    const char* name;
    QString icon;
    const char* extra;
  } entries[] = {
      {"org.example.Browser.desktop", "Web Browser", icon("/usr/share/icons/hicolor/48x48/apps/kwin.png"),
       "StartupWMClass=Navigator\n"},
      {"gvim.desktop", "GVim", icon("/usr/share/icons/hicolor/48x48/apps/gvim.png"), ""},
      {"orca.desktop", "Orca Screen Reader", icon("/usr/share/icons/hicolor/48x48/apps/orca.png"), ""},
      {"fish.desktop", "fish", icon("/usr/share/pixmaps/fish.png"), ""},
      {"org.example.Paint.desktop", "Paint", icon("/usr/share/pixmaps/debian-logo.png"),
       "X-Flatpak=org.example.Paint\n"},
  };
  // Each entry becomes a minimal application entry that runs "true". extra is appended verbatim
  // after the Icon line, so it must end with its own newline.
  for (const auto& entry : entries) {
    QFile file(data.path() + QStringLiteral("/applications/") + QLatin1String(entry.file));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\nIcon=%2\n%3")
                   .arg(QLatin1String(entry.name), entry.icon, QLatin1String(entry.extra))
                   .toUtf8());
  }
  // QApplication is created only now: writing the files with QFile and QDir did not need it, but
  // the widgets below do.
  QApplication app(argc, argv);
  qm4::app::AppChoices choices;
  std::vector<qm4::session::KnownApp> recent(2);
  recent[0].id = recent[0].name = "steam_app_730";
  recent[1].id = recent[1].name = "Navigator";
  // The installed applications are read from the temporary folder alone, given as a one-directory
  // list, for the X11 window system.
  choices.Set(recent, qm4::session::InstalledApps({{data.path().toStdString()}}, qm4::session::WindowSystem::x11));
  qm4::app::AppPickerDialog picker(choices);
  picker.show();
  auto* list = picker.findChild<QListWidget*>(QStringLiteral("appList"));
  // Highlights the third row so the picture shows a selected entry.
  list->setCurrentRow(2);
  const QString out = QString::fromLocal8Bit(argv[1]);
  int status = 1;
  // The 300 ms delay gives the shown dialog time to lay out and paint before it is grabbed.
  // Capturing by reference holds because app.exec() does not return until the lambda quits it.
  QTimer::singleShot(300, [&] {
    status = picker.grab().save(out) ? 0 : 1;
    app.quit();
  });
  app.exec();
  return status;
}
