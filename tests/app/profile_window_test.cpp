// "Export…" and "Import…": a profile taken from the pages comes back as pending edits, and "APPLY" then gives the
// mouse the same bytes; a refused or hostile file changes nothing and names the key; the mouse's carried bytes stay
// unless the user chooses the profile's.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <array>
#include <cstdint>

#include "app/app_fixture.h"
#include "app/profile_files.h"
#include "config/profile.h"
#include "support/modal_helpers.h"

namespace qm4::testing {
namespace {

class ProfileWindowTest : public AppTest {
 protected:
  void TearDown() override {
    app::SetProfileFileChooser({});
    AppTest::TearDown();
  }
  // Clicks a button whose file dialog is answered with path.
  void ClickWithFile(const char* button, const QString& path) {
    app::SetProfileFileChooser([path](bool) { return path; });
    Find<QPushButton>(button)->click();
  }
  QTemporaryDir dir;
};

TEST_F(ProfileWindowTest, ExportThenImportThenApplyGivesTheMouseTheSameBytes) {
  Open();
  ConfigBlock expected = mouse.StoredBlock();
  // The tool writes zeros outside the field bytes.
  for (std::size_t i = 1; i <= 4; ++i)
    expected[i] = 0;
  for (std::size_t i = kConfigFieldBytes; i < kConfigBlockSize; ++i)
    expected[i] = 0;
  const QString path = dir.filePath(QStringLiteral("mine.json"));
  ClickWithFile("export", path);
  ASSERT_TRUE(QFile::exists(path));

  // The mouse is reset meanwhile: every setting and its own bytes change.
  Find<QPushButton>("1039")->click();
  Settle();
  ASSERT_NE(mouse.StoredBlock(), expected);
  mouse.ClearFrames();

  // The mouse's own bytes changed too: the user asks for the profile's.
  OnModal<QMessageBox>([](QMessageBox& box) { box.findChild<QPushButton*>(QStringLiteral("useCarried"))->click(); });
  ClickWithFile("import", path);
  EXPECT_TRUE(mouse.Frames().empty());  // nothing is written before "APPLY"
  ASSERT_TRUE(Find("1043")->isEnabled());
  Find<QPushButton>("1043")->click();
  Settle();

  EXPECT_EQ(mouse.StoredBlock(), expected);
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(ProfileWindowTest, ARefusedFileNamesTheKeyAndChangesNothing) {
  Open();
  const QString path = dir.filePath(QStringLiteral("bad.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 999})");
  file.close();
  const MouseConfig before = g_config;
  MessageBoxAnswerer answerer;

  ClickWithFile("import", path);

  ASSERT_EQ(answerer.texts.size(), 1u);
  EXPECT_TRUE(answerer.texts[0].contains(QStringLiteral("polling_rate_hz"))) << answerer.texts[0].toStdString();
  EXPECT_EQ(g_config, before);
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(ProfileWindowTest, HostileFilesAreRefusedAndThePendingEditsSurvive) {
  Open();
  auto* angleSnapping = window->basicPage()->findChild<QCheckBox*>(QStringLiteral("1064"));
  ASSERT_NE(angleSnapping, nullptr);
  const bool edited = !angleSnapping->isChecked();
  angleSnapping->click();  // a pending edit
  ASSERT_TRUE(Find("1043")->isEnabled());
  const MouseConfig before = g_config;

  const auto write = [&](const char* name, const QByteArray& text) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
  };
  struct Case {
    QString path;
    QString says;
  } cases[] = {
      {write("huge-number.json", R"({"format":"qm4-profile","version":1,"cpi_levels":[{"x":1e400,"y":1}]})"),
       QStringLiteral("cpi_levels.1.x: the number 1e400")},
      {write("nuls.json", QByteArray(1000000, '\0')),
       QStringLiteral("1000000 bytes, more than a profile may hold (65536 bytes, 64 KiB")},
      {write("deep.json", QByteArray(30000, '[') + QByteArray(30000, ']')), QStringLiteral("nested more than 16")},
      {dir.path(), QStringLiteral("could not be read")},
      {[&] {
         const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
         EXPECT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
         return fifo;
       }(),
       QStringLiteral("could not be read: it is not a regular file")},  // never waits for a writer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    MessageBoxAnswerer answerer;
    ClickWithFile("import", c.path);
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_TRUE(answerer.texts[0].contains(c.says)) << answerer.texts[0].toStdString();
    EXPECT_EQ(g_config, before);
    EXPECT_EQ(angleSnapping->isChecked(), edited);
    EXPECT_TRUE(Find("1043")->isEnabled());
  }
}

TEST_F(ProfileWindowTest, TheMousesCarriedBytesStayUnlessTheUserChoosesTheProfiles) {
  Open();
  MouseConfig other = g_config;
  other.reserved15 = {0x01, 0x02, 0x03, 0x04, 0x05};
  other.pollingDivisor = 8;
  const QString path = dir.filePath(QStringLiteral("other.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(ExportProfile(other)));
  file.close();
  ASSERT_NE(g_config.reserved15, other.reserved15);
  const MouseConfig own = g_config;

  struct Case {
    const char* answer;  // the button of the question
    std::array<std::uint8_t, 5> reserved15;
  } cases[] = {
      {nullptr, own.reserved15},  // the default answer
      {"useCarried", other.reserved15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer != nullptr ? c.answer : "default");
    g_config = own;
    QString asked;
    OnModal<QMessageBox>([&](QMessageBox& box) {
      asked = box.text();
      if (c.answer != nullptr) {
        box.findChild<QPushButton*>(QString::fromLatin1(c.answer))->click();
      } else {
        box.defaultButton()->click();
      }
    });
    ClickWithFile("import", path);
    EXPECT_TRUE(asked.contains(QStringLiteral("Keep this mouse's own bytes?"))) << asked.toStdString();
    EXPECT_EQ(g_config.pollingDivisor, 8);
    EXPECT_EQ(g_config.reserved15, c.reserved15);
  }
}

}  // namespace
}  // namespace qm4::testing
