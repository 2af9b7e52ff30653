// "Export…" and "Import…": a profile taken from the pages comes back as pending edits, and "APPLY" then gives the
// mouse the same bytes; a refused file changes nothing and names the key.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/app_fixture.h"
#include "app/profile_files.h"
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

}  // namespace
}  // namespace qm4::testing
