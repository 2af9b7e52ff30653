// qm4-config: the tool on the real mouse through hidapi, with udev arrival and removal notices.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "app/device_channel.h"
#include "app/updater_app.h"
#include "build_config.h"
#include "device/backends/hidapi_backend.h"
#include "device/hotplug.h"
#include "device/sleeper.h"
#include "device/transport.h"

namespace {

// The tool's own options are --help and --version. Words after one dash stay whole, so that Qt's options such as
// -reverse are never read as -r -e -v.
void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Configures the Tarnwell QM4 gaming mouse."));
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Displays help on the command-line options.")));
  parser.addVersionOption();
}

// Answers --help and --version and ends the process, before anything needs a display or the mouse. Qt's own
// options (-platform, ...) are unknown here and pass; the check after the application object has taken them judges
// what is left.
void AnswerHelpOrVersion(int argc, char** argv) {
  const QCoreApplication probe(argc, argv);
  QCommandLineParser parser;
  DescribeOptions(parser);
  static_cast<void>(parser.parse(QCoreApplication::arguments()));
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp();
  if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
}

// True when nothing is left on the command line once the application object has taken Qt's options; otherwise says
// what is wrong.
bool ArgumentsAccepted() {
  QCommandLineParser parser;
  DescribeOptions(parser);
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "qm4-config: %s\n", qPrintable(parser.errorText()));
    return false;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "qm4-config: unexpected argument '%s'\n", qPrintable(parser.positionalArguments().first()));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("qm4-config"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QM4_TOOL_VERSION_TEXT));
  AnswerHelpOrVersion(argc, argv);

  const std::unique_ptr<qm4::device::HidBackend> backend = qm4::device::MakeHidapiBackend();
  qm4::device::RealSleeper sleeper;
  qm4::device::SetHidBackend(backend.get());
  qm4::device::SetSleeper(&sleeper);
  // The mouse's waits run while the application connects to the display and builds the window.
  auto channel = std::make_unique<qm4::app::DeviceChannel>();
  qm4::app::CUpdaterApp app(argc, argv);
  int result = 1;
  if (ArgumentsAccepted()) {
    const std::unique_ptr<qm4::device::HotplugSource> hotplug = qm4::device::MakeUdevHotplugSource();
    result = app.Run(hotplug.get(), std::move(channel));
  }
  // A channel that never reached the window stops its threads here. The configuration handle stays open for the
  // whole run; close it while its backend still exists.
  channel.reset();
  qm4::device::g_deviceHandle.reset();
  return result;
}
