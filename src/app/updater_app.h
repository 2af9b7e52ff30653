// The application object: prepares the process and runs the main window until it is closed.
#pragma once

#include <QApplication>
#include <QList>
#include <QLocale>
#include <memory>

#include "app/device_channel.h"
#include "device/hotplug.h"

class QTranslator;

namespace qm4::app {

// Installs the window's translation for the first of the locale's languages that has one, and Qt's own (standard
// buttons, file dialogs) in the same language; returns the translators installed, which the application object owns.
// English, the texts' own language, installs none.
QList<QTranslator*> InstallTranslators(const QLocale& locale = QLocale::system());

// The tool's application object: the user's language for the window's texts and the Qt-free layers' texts, and the
// C form of numbers for everything the program writes and reads.
class CUpdaterApp : public QApplication {
  Q_OBJECT

 public:
  CUpdaterApp(int& argc, char** argv);
  ~CUpdaterApp() override;

  // Shows the main window on the installed HID backend and sleeper and runs until the window is closed. A channel
  // made before the application object has its start-up read under way already.
  int Run(device::HotplugSource* hotplug, std::unique_ptr<DeviceChannel> channel = nullptr);
};

}  // namespace qm4::app
