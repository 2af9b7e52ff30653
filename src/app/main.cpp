// qm4-config: the tool on the real mouse. A plain start, as the desktop entry makes it, starts reading the mouse on the
// first line of main() and builds the window meanwhile. A command line is judged first, before Qt's platform starts:
// --help, --version and a wrong option answer without a display and without touching the mouse.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "app/device_channel.h"
#include "app/updater_app.h"
#include "build_config.h"
#include "device/backends/hidapi_backend.h"
#include "device/hotplug.h"
#include "device/sleeper.h"
#include "device/transport.h"

namespace {

// Qt's own command-line options, which the application object takes: the name of each and whether it takes a value.
// They are accepted when the command line is judged and left for Qt.
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// The tool's own options are --help and --version. Words after one dash stay whole, so that Qt's options such as
// -reverse are never read as -r -e -v.
void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QCoreApplication::translate("qm4::app::CommandLine", "Configures the Tarnwell QM4 gaming mouse."));
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(QCommandLineOption(
      {QStringLiteral("h"), QStringLiteral("help")},
      QCoreApplication::translate("qm4::app::CommandLine", "Displays help on the command-line options.")));
  parser.addVersionOption();
  for (const QtOption& qt : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qt.name));
    if (qt.takesValue) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

// Judges the command line with an application object that needs no platform. Answers --help and --version (and ends
// the process); returns false, having said what is wrong, when an option is unknown or an argument is left over.
bool ArgumentsAccepted(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("qm4-config"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QM4_TOOL_VERSION_TEXT));
  const QCoreApplication probe(argc, argv);
  // Help and complaints in the user's language, Qt's own (the parser's) included.
  qm4::app::InstallTranslators();
  QCommandLineParser parser;
  DescribeOptions(parser);
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "qm4-config: %s\n", qPrintable(parser.errorText()));
    return false;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp();
  if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "qm4-config: %s\n",
                 qPrintable(QCoreApplication::translate("qm4::app::CommandLine", "unexpected argument '%1'")
                                .arg(parser.positionalArguments().first())));
    return false;
  }
  return true;
}

// Whether Qt has a platform to start: one named (QT_QPA_PLATFORM or -platform) or a display to reach. Without any,
// Qt would abort; the program says why and ends with status 1 instead.
bool DisplayNamed(int argc, char** argv) {
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "-platform" || argument == "--platform" || argument.starts_with("-platform=") ||
        argument.starts_with("--platform="))
      return true;
  }
  std::fprintf(stderr, "qm4-config: no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<qm4::device::HidBackend> backend = qm4::device::MakeHidapiBackend();
  qm4::device::RealSleeper sleeper;
  qm4::device::SetHidBackend(backend.get());
  qm4::device::SetSleeper(&sleeper);

  int result = 1;
  // With arguments, the mouse is read only once they have passed.
  std::unique_ptr<qm4::app::DeviceChannel> channel;
  if (argc <= 1 || ArgumentsAccepted(argc, argv)) channel = qm4::app::StartDeviceChannel("qm4-config");
  if (channel && DisplayNamed(argc, argv)) {
    qm4::app::CUpdaterApp app(argc, argv);
    const std::unique_ptr<qm4::device::HotplugSource> udev = qm4::device::MakeUdevHotplugSource();
    result = app.Run(udev.get(), std::move(channel));
  }
  // The configuration handle stays open for the whole run; close it while its backend still exists.
  qm4::device::g_deviceHandle.reset();
  return result;
}
