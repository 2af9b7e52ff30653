// The window of qm4-config, which the program loads after starting to read the mouse (or, with arguments, before):
// judges the command line, then runs the window on the mouse through hidapi, with udev arrival and removal notices.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "app/updater_app.h"
#include "app/window_module.h"
#include "build_config.h"
#include "device/hotplug.h"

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

extern "C" int qm4_window_main(qm4::app::WindowLaunch& launch) {
  QCoreApplication::setApplicationName(QStringLiteral("qm4-config"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QM4_TOOL_VERSION_TEXT));
  if (launch.argc > 1) AnswerHelpOrVersion(launch.argc, launch.argv);

  qm4::app::CUpdaterApp app(launch.argc, launch.argv);
  if (!ArgumentsAccepted()) return 1;
  // With arguments, the mouse is read only once they have passed.
  if (!launch.channel) launch.channel = qm4::app::StartDeviceChannel("qm4-config");
  if (!launch.channel) return 1;
  const std::unique_ptr<qm4::device::HotplugSource> udev =
      launch.hotplug == nullptr ? qm4::device::MakeUdevHotplugSource() : nullptr;
  return app.Run(launch.hotplug != nullptr ? launch.hotplug : udev.get(), std::move(launch.channel));
}
