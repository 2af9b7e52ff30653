// The application object under a German locale (generated with localedef into a temporary folder): the window's
// texts are German, and numbers keep the C form for everything the program writes and reads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/updater_app.h"

namespace {

bool g_germanLocale = false;

class GermanLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_germanLocale) GTEST_SKIP() << "de_DE.UTF-8 could not be generated (localedef, package locales)";
  }
};

TEST_F(GermanLocaleTest, TextsAreGermanAndNumbersKeepTheCForm) {
  // The environment did make the process German: messages and Qt's idea of the system locale.
  EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), "de_DE.UTF-8");
  EXPECT_EQ(QLocale::system().name(), QStringLiteral("de_DE"));
  EXPECT_EQ(QCoreApplication::translate("qm4::app::CUpdaterDlg", "APPLY"), QStringLiteral("ÜBERNEHMEN"));
  // Qt's own buttons follow, when the system has Qt's translations.
  const QString close = QCoreApplication::translate("QPlatformTheme", "Close");
  EXPECT_TRUE(close == QStringLiteral("Schließen") || close == QStringLiteral("Close")) << close.toStdString();

  // Numbers: the C library's formatting and parsing, and the version the window shows and compares.
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", 1.05);
  EXPECT_STREQ(text, "1.05");
  EXPECT_DOUBLE_EQ(std::strtod("1.5", nullptr), 1.5);
  EXPECT_EQ(qm4::app::CUpdaterDlg::FormatFirmwareVersion(0x0105), QStringLiteral("V1.05"));
  EXPECT_EQ(qm4::app::ToolVersionText().contains(QLatin1Char(',')), false) << qm4::app::ToolVersionText().toStdString();
}

}  // namespace

// Generates de_DE.UTF-8 into a temporary folder (LOCPATH), makes the environment German, then builds the application
// object as the programs do.
int main(int argc, char** argv) {
  const QTemporaryDir locales;
  const std::string folder = locales.path().toStdString();
  const std::string generate = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
  g_germanLocale = locales.isValid() && std::system(generate.c_str()) == 0;
  if (g_germanLocale) {
    setenv("LOCPATH", folder.c_str(), 1);
    unsetenv("LC_ALL");
    unsetenv("LANGUAGE");
    unsetenv("LC_MESSAGES");
    unsetenv("LC_NUMERIC");
    setenv("LANG", "de_DE.UTF-8", 1);
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qm4::app::CUpdaterApp app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
