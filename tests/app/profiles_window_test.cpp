// The Profiles dialog in the window: a profile of the library comes back as pending edits that "APPLY" writes, a
// broken one cannot be loaded, and the library's and the rules' edits reach their files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/app_fixture.h"
#include "app/app_picker.h"
#include "app/profiles_dialog.h"
#include "config/profile.h"
#include "session/focus_rules.h"
#include "session/profile_library.h"
#include "support/modal_helpers.h"

namespace qm4::testing {
namespace {

namespace fs = std::filesystem;

// Uses EXPECT rather than ASSERT because a gtest ASSERT cannot appear in a function that returns a
// value. A missing widget is reported by its name, and nullptr is returned.
template <typename T = QWidget>
T* In(QWidget& dialog, const char* name) {
  T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// Selects the list's entry for a profile.
void Select(QWidget& dialog, const QString& name) {
  // Matches on the entry's Qt::UserRole data, not its shown text, because the two can differ: the
  // broken profile "Bad" is shown as "Bad (broken)".
  auto* list = In<QListWidget>(dialog, "profileList");
  for (int row = 0; row < list->count(); ++row) {
    if (list->item(row)->data(Qt::UserRole).toString() == name) {
      list->setCurrentRow(row);
      return;
    }
  }
  // This is a non-fatal failure, so the selection stays as it was and the caller goes on.
  ADD_FAILURE() << "no entry " << name.toStdString();
}

// The window with its profile library and rules file in a temporary configuration folder.
class ProfilesWindowTest : public AppTest {
 protected:
  // Points XDG_CONFIG_HOME at config_ after the base setup. It records separately whether the
  // variable was set at all, because an unset variable and an empty one are not the same state.
  void SetUp() override {
    AppTest::SetUp();
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  }
  // Puts the variable back exactly as it was found, unsetting it if it had been absent, before the
  // base teardown runs.
  void TearDown() override {
    if (hadConfig_) {
      qputenv("XDG_CONFIG_HOME", oldConfig_);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
    AppTest::TearDown();
  }

  // Opens the dialog from the window's button and runs steps in it; the steps close it.
  void InDialog(std::function<void(app::ProfilesDialog&)> steps) {
    // ran shows that the modal dialog really appeared. If the button opened nothing, the handler
    // never runs and the expectation after the click fails.
    bool ran = false;
    OnModal<app::ProfilesDialog>([&](app::ProfilesDialog& dialog) {
      steps(dialog);
      ran = true;
      // Steps such as "load" close the dialog themselves. Any dialog still open is rejected so
      // that the button's click can return.
      if (dialog.isVisible()) dialog.reject();
    });
    // The handler runs during this click, so ran has its final value by the time the click
    // returns.
    Find<QPushButton>("profiles")->click();
    EXPECT_TRUE(ran);
  }

  QTemporaryDir config_;
  QByteArray oldConfig_;
  bool hadConfig_ = false;
};

// Builds a default configuration, used for profiles whose contents the tests do not look at.
MouseConfig Factory() {
  MouseConfig config;
  LoadDefaultConfig(config);
  return config;
}

TEST_F(ProfilesWindowTest, ALoadedProfileBecomesPendingEditsThatApplyWrites) {
  session::ProfileLibrary lib(session::ProfileLibraryDir());
  Open();
  MouseConfig fast = g_config;
  fast.pollingDivisor = 8;  // 1000 Hz
  fast.cpi[0].x = fast.cpi[0].y = 1200;
  // Save gives std::nullopt on success and a message otherwise.
  ASSERT_EQ(lib.Save("Fast", fast), std::nullopt);
  // Clearing the frames here makes the empty-frames check below cover only the load.
  mouse.ClearFrames();

  InDialog([&](app::ProfilesDialog& dialog) {
    Select(dialog, QStringLiteral("Fast"));
    ASSERT_TRUE(In(dialog, "load")->isEnabled());
    In<QPushButton>(dialog, "load")->click();
    EXPECT_FALSE(dialog.isVisible());  // loading closes the dialog
  });

  EXPECT_TRUE(mouse.Frames().empty());  // nothing is written before "APPLY"
  // The loaded profile replaces the pending configuration as a whole.
  EXPECT_EQ(g_config, fast);
  ASSERT_TRUE(Find("1043")->isEnabled());
  Find<QPushButton>("1043")->click();
  Settle();
  // The bytes the mouse stores decode back to the loaded profile.
  EXPECT_EQ(Decoded(mouse.StoredBlock()), fast);
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(ProfilesWindowTest, ABrokenProfileIsShownWithItsReasonAndCannotBeLoaded) {
  session::ProfileLibrary lib(session::ProfileLibraryDir());
  ASSERT_EQ(lib.Save("Good", Factory()), std::nullopt);
  // Written straight to the folder, bypassing Save, so that the library holds a file whose polling
  // rate of 999 is refused.
  std::ofstream(fs::path(lib.Dir()) / "Bad.json")
      << R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 999})";
  Open();
  const MouseConfig before = g_config;

  InDialog([&](app::ProfilesDialog& dialog) {
    auto* list = In<QListWidget>(dialog, "profileList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Bad (broken)"));
    EXPECT_TRUE(list->item(0)->toolTip().contains(QStringLiteral("polling_rate_hz")));
    Select(dialog, QStringLiteral("Bad"));
    EXPECT_FALSE(In(dialog, "load")->isEnabled());
    EXPECT_TRUE(In<QLabel>(dialog, "profileReason")->text().contains(QStringLiteral("polling_rate_hz")));
    // Neither a double click nor the button loads it; it can still be renamed or deleted.
    emit list->itemDoubleClicked(list->item(0));
    In<QPushButton>(dialog, "load")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(In(dialog, "rename")->isEnabled());
    EXPECT_TRUE(In(dialog, "delete")->isEnabled());
    Select(dialog, QStringLiteral("Good"));
    EXPECT_TRUE(In(dialog, "load")->isEnabled());
  });
  // Neither attempt changed the pending configuration, so "APPLY" stays disabled.
  EXPECT_EQ(g_config, before);
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(ProfilesWindowTest, WithoutTheMouseNothingLoadsButTheLibraryAndRulesStayOpen) {
  session::ProfileLibrary lib(session::ProfileLibraryDir());
  ASSERT_EQ(lib.Save("Good", Factory()), std::nullopt);
  // Without a mouse, loading is disabled but saving and the rules stay usable.
  OpenWithoutMouse();
  ASSERT_TRUE(Find("profiles")->isEnabled());
  InDialog([&](app::ProfilesDialog& dialog) {
    Select(dialog, QStringLiteral("Good"));
    EXPECT_FALSE(In(dialog, "load")->isEnabled());
    EXPECT_TRUE(In(dialog, "saveAs")->isEnabled());
    EXPECT_TRUE(In(dialog, "addRule")->isEnabled());
  });
}

TEST_F(ProfilesWindowTest, SaveRenameAndDeleteReachTheLibraryAndTheRulesFollow) {
  session::ProfileLibrary lib(session::ProfileLibraryDir());
  Open();
  const std::string rulesPath = session::FocusRulesPath();
  // The rules already name "Mine" (one rule for firefox, and the default) before any profile of
  // that name exists.
  ASSERT_EQ(session::SaveFocusRules(rulesPath, {{{"firefox", "Mine"}}, "Mine"}), std::nullopt);

  InDialog([&](app::ProfilesDialog& dialog) {
    // The answer is queued before the click because the click runs the input dialog modally.
    OnModal<QInputDialog>([](QInputDialog& ask) {
      ask.setTextValue(QStringLiteral("Mine"));
      ask.accept();
    });
    In<QPushButton>(dialog, "saveAs")->click();
    EXPECT_EQ(In<QListWidget>(dialog, "profileList")->currentItem()->text(), QStringLiteral("Mine"));

    OnModal<QInputDialog>([](QInputDialog& ask) {
      ask.setTextValue(QStringLiteral("Yours"));
      ask.accept();
    });
    // Renames the selected "Mine" to "Yours". The rules file is checked below to have followed the
    // rename.
    In<QPushButton>(dialog, "rename")->click();

    // A name the library refuses is said, and nothing changes.
    MessageBoxAnswerer answerer;
    OnModal<QInputDialog>([](QInputDialog& ask) {
      // A name with a slash is refused, and the message quotes '/'.
      ask.setTextValue(QStringLiteral("../out"));
      ask.accept();
    });
    In<QPushButton>(dialog, "saveAs")->click();
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_TRUE(answerer.texts[0].contains(QStringLiteral("'/'"))) << answerer.texts[0].toStdString();
  });
  std::string saved;
  {
    // The scope closes the stream before the file is compared.
    std::ifstream in(fs::path(lib.Dir()) / "Yours.json");
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The renamed file holds the pending configuration that "saveAs" stored, byte for byte as
  // ExportProfile writes it.
  EXPECT_EQ(saved, ExportProfile(g_config));
  EXPECT_FALSE(lib.Exists("Mine"));
  session::FocusRules rules;
  ASSERT_EQ(session::LoadFocusRules(rulesPath, rules), std::nullopt);
  EXPECT_EQ(rules, (session::FocusRules{{{"firefox", "Yours"}}, "Yours"}));

  // Delete asks first: No keeps the profile, Yes removes it.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    // The loop runs No first and Yes second, so the profile exists only after the No answer.
    InDialog([&](app::ProfilesDialog& dialog) {
      Select(dialog, QStringLiteral("Yours"));
      OnModal<QMessageBox>([answer](QMessageBox& box) { box.button(answer)->click(); });
      In<QPushButton>(dialog, "delete")->click();
    });
    EXPECT_EQ(lib.Exists("Yours"), answer == QMessageBox::No);
  }
}

TEST_F(ProfilesWindowTest, TheRulesTableSavesValidRulesOnlyAndLeavesABrokenFileAlone) {
  session::ProfileLibrary lib(session::ProfileLibraryDir());
  ASSERT_EQ(lib.Save("Games", Factory()), std::nullopt);
  ASSERT_EQ(lib.Save("Work", Factory()), std::nullopt);
  const std::string rulesPath = session::FocusRulesPath();
  Open();

  InDialog([&](app::ProfilesDialog& dialog) {
    auto* table = In<QTableWidget>(dialog, "rulesTable");
    auto* state = In<QLabel>(dialog, "rulesState");
    // "Add Rule" asks for the application; the new rule starts with the selected profile.
    Select(dialog, QStringLiteral("Work"));
    OnModal<app::AppPickerDialog>([](app::AppPickerDialog& picker) {
      In<QLineEdit>(picker, "appSearch")->setText(QStringLiteral("steam"));
      In<QPushButton>(picker, "ok")->click();
    });
    In<QPushButton>(dialog, "addRule")->click();
    ASSERT_EQ(table->rowCount(), 1);
    // Adding a rule saves the rules file at once.
    EXPECT_EQ(state->text(), QStringLiteral("Rules saved."));
    auto* profile = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->currentData().toString(), QStringLiteral("Work"));
    // Both combo changes are saved; the final file check shows steam with "Games" and "Work" as
    // the default.
    profile->setCurrentIndex(profile->findData(QStringLiteral("Games")));
    auto* otherwise = In<QComboBox>(dialog, "defaultProfile");
    otherwise->setCurrentIndex(otherwise->findData(QStringLiteral("Work")));

    // A cell emptied asks for the application in words, and nothing is saved.
    table->setCurrentCell(0, 0);
    // An empty application leaves the file as it was and says why in the state label.
    app::SetAppCell(table->model(), table->model()->index(0, 0), {}, dialog.choices());
    EXPECT_EQ(state->text(), QStringLiteral("Not saved yet. Choose an application for this rule."));
    app::SetAppCell(table->model(), table->model()->index(0, 0), QStringLiteral("steam"), dialog.choices());
    EXPECT_EQ(state->text(), QStringLiteral("Rules saved."));

    // Picking an application that has a rule points at that rule instead of adding another.
    OnModal<app::AppPickerDialog>([](app::AppPickerDialog& picker) {
      // "Steam" matches the existing "steam" rule without regard to case, so no second row is
      // added.
      In<QLineEdit>(picker, "appSearch")->setText(QStringLiteral("Steam"));
      In<QPushButton>(picker, "ok")->click();
    });
    In<QPushButton>(dialog, "addRule")->click();
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(state->text(), QStringLiteral("Steam has a rule already: choose its profile here."));

    // A second rule for the same application (without regard to case), typed into its cell, is not saved.
    OnModal<app::AppPickerDialog>([](app::AppPickerDialog& picker) {
      In<QLineEdit>(picker, "appSearch")->setText(QStringLiteral("other"));
      In<QPushButton>(picker, "ok")->click();
    });
    In<QPushButton>(dialog, "addRule")->click();
    ASSERT_EQ(table->rowCount(), 2);
    table->setCurrentCell(1, 0);
    // Row 2 now conflicts with rule 1, so the file keeps row 2's last valid value, "other".
    app::SetAppCell(table->model(), table->model()->index(1, 0), QStringLiteral("Steam"), dialog.choices());
    EXPECT_EQ(state->text(), QStringLiteral("Not saved yet. This rule is for Steam, which rule 1 is for already: "
                                            "change that rule, or choose another application."));
  });
  session::FocusRules rules;
  ASSERT_EQ(session::LoadFocusRules(rulesPath, rules), std::nullopt);
  // The second rule took "Work", the profile still selected when it was added.
  EXPECT_EQ(rules, (session::FocusRules{{{"steam", "Games"}, {"other", "Work"}}, "Work"}));

  // Version 9 is newer than this tool reads, so the dialog disables rule editing.
  const std::string broken = R"({"format": "qm4-rules", "version": 9})";
  std::ofstream(rulesPath, std::ios::trunc) << broken;
  InDialog([&](app::ProfilesDialog& dialog) {
    EXPECT_TRUE(In<QLabel>(dialog, "rulesState")->text().contains(QStringLiteral("newer than this tool reads")));
    EXPECT_FALSE(In(dialog, "rulesTable")->isEnabled());
    EXPECT_FALSE(In(dialog, "addRule")->isEnabled());
    EXPECT_FALSE(In(dialog, "defaultProfile")->isEnabled());
  });
  std::ifstream in(rulesPath);
  // The unreadable file is left byte for byte as it was after the dialog closes.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), broken);
}

TEST_F(ProfilesWindowTest, TheDialogFollowsWhatOtherProgramsWriteAndKeepsTheEditInProgress) {
  session::ProfileLibrary lib(session::ProfileLibraryDir());
  ASSERT_EQ(lib.Save("Games", Factory()), std::nullopt);
  ASSERT_EQ(lib.Save("Work", Factory()), std::nullopt);
  const std::string rulesPath = session::FocusRulesPath();
  ASSERT_EQ(session::SaveFocusRules(rulesPath, {{{"steam", "Games"}}, ""}), std::nullopt);
  Open();
  // This is an upper bound only: qWaitFor returns as soon as its condition holds, running the
  // event loop meanwhile.
  constexpr int kWaitMs = 5000;

  InDialog([&](app::ProfilesDialog& dialog) {
    auto* list = In<QListWidget>(dialog, "profileList");
    auto* table = In<QTableWidget>(dialog, "rulesTable");
    // Another program saves a profile, then rules.
    ASSERT_EQ(session::ProfileLibrary(lib.Dir()).Save("Extra", Factory()), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 3; }, kWaitMs));
    const session::FocusRules two{{{"steam", "Games"}, {"editor", "Work"}}, "Work"};
    ASSERT_EQ(session::SaveFocusRules(rulesPath, two), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.TableRules() == two; }, kWaitMs));

    // A rule added through the picker is saved at once, on top of the other program's rules.
    OnModal<app::AppPickerDialog>([](app::AppPickerDialog& picker) {
      In<QLineEdit>(picker, "appSearch")->setText(QStringLiteral("browser"));
      In<QPushButton>(picker, "ok")->click();
    });
    In<QPushButton>(dialog, "addRule")->click();
    session::FocusRules saved;
    // LoadFocusRules gives std::nullopt on success, so the negation is true only for a file that
    // was read. The condition then also requires three rules with "browser" last.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return !session::LoadFocusRules(rulesPath, saved) && saved.rules.size() == 3 &&
                 saved.rules[2].app == "browser";
        },
        kWaitMs))
        << session::FocusRulesText(saved);

    // The application of that rule being retyped when the other program drops the steam rule: the typing goes on
    // undisturbed, and the changed rule lands on the other program's rules.
    table->editItem(table->item(2, 0));
    // The open cell editor is a QLineEdit inside the table's viewport.
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("browser-beta"));
    // The rewrite keeps the profile the new rule was saved with.
    const std::string profile = saved.rules[2].profile;
    // The other program drops the steam rule but keeps "editor" and "browser".
    ASSERT_EQ(session::SaveFocusRules(rulesPath, {{{"editor", "Work"}, {"browser", profile}}, "Work"}), std::nullopt);
    QTest::qWait(300);
    // While the edit is open the table keeps its three rows, even though the file now holds two
    // rules.
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->viewport()->findChild<QLineEdit*>(), editor) << "the edit was taken away";
    // Return commits the edit. The saved file should then hold the other program's two rules with
    // "browser" renamed.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return !session::LoadFocusRules(rulesPath, saved) && saved.rules.size() == 2 &&
                 saved.rules[0] == session::FocusRule{"editor", "Work"} && saved.rules[1].app == "browser-beta";
        },
        kWaitMs))
        << session::FocusRulesText(saved);
    // After the commit the table again matches the file.
    EXPECT_EQ(dialog.TableRules(), saved);
    EXPECT_EQ(saved.defaultProfile, "Work");
  });
}

}  // namespace
}  // namespace qm4::testing
