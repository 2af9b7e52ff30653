// The application object: names the application and runs the main window.
#include "app/updater_app.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>

#include "app/main_window.h"
#include "build_config.h"
#include "session/translation.h"
#include "ui/controls/accessibility.h"

namespace qm4::app {

namespace {

constexpr int kStartUpShowCapMs = 1500;

// Loads one catalog for the locale's languages from a folder and installs it; null when no language has one.
QTranslator* Install(const QLocale& locale, const QString& catalog, const QString& folder) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(locale, catalog, QStringLiteral("_"), folder) && QCoreApplication::installTranslator(translator))
    return translator;
  delete translator;
  return nullptr;
}

}  // namespace

QList<QTranslator*> InstallTranslators(const QLocale& locale) {
  // Qt's own texts follow in the language the window's texts came in, so that a language the window lacks does not
  // mix with English.
  QTranslator* own = Install(locale, QStringLiteral("qm4-config"), QStringLiteral(":/i18n"));
  if (own == nullptr) return {};
  QList<QTranslator*> installed{own};
  if (QTranslator* qt = Install(QLocale(own->language()), QStringLiteral("qtbase"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installed.append(qt);
  return installed;
}

CUpdaterApp::CUpdaterApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The application object has set every locale category from the environment. Texts follow the user's language;
  // numbers keep the C form, so a profile, an export or a version written or read here is the same under any locale.
  InstallTranslators();
  session::InitTranslations();
  std::setlocale(LC_NUMERIC, "C");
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
