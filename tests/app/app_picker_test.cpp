// The application picker of "Add Rule" on a private set of desktop entries: what it lists and how (names, icons, the
// ID as tooltip, recent applications first), searching and typing an ID, and the whole way from "Add Rule" with no
// saved profile to a saved rule, driven with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/app_fixture.h"
#include "app/app_picker.h"
#include "app/profiles_dialog.h"
#include "session/app_index_fixture.h"
#include "session/focus_rules.h"
#include "session/profile_library.h"
#include "support/modal_helpers.h"

namespace qm4::testing {
namespace {

// Looks a widget up by object name inside a dialog; if none is found, the failure names the widget
// and null is returned.
template <typename T = QWidget>
T* In(QWidget& dialog, const char* name) {
  T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// The rows as a person sees them: headings in brackets, applications as "name (tooltip)".
QStringList Rows(QListWidget* list) {
  QStringList rows;
  for (int row = 0; row < list->count(); ++row) {
    const QListWidgetItem* item = list->item(row);
    // A row with no ID in Qt::UserRole is a heading, so it reads as "[Installed]"; an application
    // reads as its text and tooltip, e.g. "Paint (org.example.Paint)".
    rows << (item->data(Qt::UserRole).toString().isEmpty()
                 ? QStringLiteral("[%1]").arg(item->text())
                 : QStringLiteral("%1 (%2)").arg(item->text(), item->toolTip()));
  }
  return rows;
}

// Matches on the shown text alone and scans from the top, so when a name appears twice the upper
// row is found.
QListWidgetItem* Row(QListWidget* list, const QString& text) {
  for (int row = 0; row < list->count(); ++row) {
    if (list->item(row)->text() == text) return list->item(row);
  }
  // Records the failure but still returns null; ClickRow then does nothing, so the test goes on to
  // its own checks.
  ADD_FAILURE() << "no row " << text.toStdString();
  return nullptr;
}

void ClickRow(QListWidget* list, const QString& text) {
  QListWidgetItem* item = Row(list, text);
  if (item == nullptr) return;
  // Clicks the centre of the row's rectangle in the viewport, so selection happens through the
  // list's own mouse handling rather than through a call that sets the current item.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The session's data folders point at the private desktop entries, and the configuration at a temporary folder.
class AppPickerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Keeps each variable's old value and whether it was set at all, so TearDown can tell an empty
    // value from an unset one.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "WAYLAND_DISPLAY"})
      saved_.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
    entries_ = std::make_unique<DesktopEntries>(data_.path().toStdString());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    // The first data folder of the private entries becomes the user's data home; the next two
    // become the system list, joined with a colon.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(entries_->places.dataDirs[0]));
    qputenv("XDG_DATA_DIRS",
            QByteArray::fromStdString(entries_->places.dataDirs[1] + ":" + entries_->places.dataDirs[2]));
    // Unset only for the test; TearDown puts it back if it was set.
    qunsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    // The environment is restored before the base fixture tears down the window and resets program
    // state.
    for (const auto& [name, value, set] : saved_) {
      if (set) {
        qputenv(name, value);
      } else {
        qunsetenv(name);
      }
    }
    entries_.reset();
    AppTest::TearDown();
  }

  QTemporaryDir config_;
  QTemporaryDir data_;
  std::unique_ptr<DesktopEntries> entries_;
  std::vector<std::tuple<const char*, QByteArray, bool>> saved_;
};

// With no recent applications, the list holds one heading and the installed entries in name order,
// each with its desktop ID as the tooltip.
TEST_F(AppPickerTest, InstalledApplicationsAreListedByNameWithTheirIdAsTooltip) {
  app::AppChoices choices;
  choices.Load();
  app::AppPickerDialog picker(choices);
  auto* list = In<QListWidget>(picker, "appList");
  EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("[Installed]"), QStringLiteral("Notes (cat)"),
                                     QStringLiteral("Paint (org.example.Paint)"), QStringLiteral("Tool (true)"),
                                     QStringLiteral("Web Browser (Navigator)")}));
  EXPECT_FALSE(Row(list, QStringLiteral("Web Browser"))->icon().isNull());
  // Nothing is chosen yet, so "ok" stays disabled.
  EXPECT_FALSE(In(picker, "ok")->isEnabled());
}

TEST_F(AppPickerTest, RecentApplicationsComeFirstAndSearchNarrowsOrTakesTheTypedId) {
  app::AppChoices choices;
  std::vector<session::KnownApp> recent(2);
  // The agent reports the ID in lower case, yet the row takes the installed entry's name while
  // keeping the reported ID as its tooltip.
  recent[0].id = recent[0].name = "navigator";  // as the agent reports it: found among the installed
  recent[1].id = recent[1].name = "steam_app_730";
  choices.Set(recent, session::InstalledApps(entries_->places, session::WindowSystem::x11));
  app::AppPickerDialog picker(choices);
  auto* list = In<QListWidget>(picker, "appList");
  auto* search = In<QLineEdit>(picker, "appSearch");
  EXPECT_EQ(Rows(list).mid(0, 4),
            (QStringList{QStringLiteral("[Recently focused]"), QStringLiteral("Web Browser (navigator)"),
                         QStringLiteral("steam_app_730 (steam_app_730)"), QStringLiteral("[Installed]")}));
  // The installed "Navigator" entry is folded into the recent row, not shown again under
  // "[Installed]".
  EXPECT_FALSE(Rows(list).contains(QStringLiteral("Web Browser (Navigator)"))) << "listed twice";

  struct Case {
    const char* typed;
    QStringList rows;
    const char* chosen;
  } cases[] = {
      {"pai",
       {QStringLiteral("Use \u201cpai\u201d as typed (pai)"), QStringLiteral("[Installed]"),
        QStringLiteral("Paint (org.example.Paint)")},
       "org.example.Paint"},
      {"org.example.paint",
       {QStringLiteral("[Installed]"), QStringLiteral("Paint (org.example.Paint)")},
       "org.example.Paint"},
      // Blank: the whole list again, the choice kept.
      {"  ", {}, "org.example.Paint"},
  };
  // Each case types into the search box and checks the rows, the choice and whether "ok" is
  // enabled; an empty row list means the rows are not checked.
  for (const Case& c : cases) {
    search->setText(QString::fromUtf8(c.typed));
    if (!c.rows.isEmpty()) {
      EXPECT_EQ(Rows(list), c.rows) << c.typed;
    }
    EXPECT_EQ(picker.chosen(), QString::fromUtf8(c.chosen)) << c.typed;
    // "ok" is enabled exactly when a choice is expected, which holds in every case here.
    EXPECT_EQ(In(picker, "ok")->isEnabled(), *c.chosen != '\0') << c.typed;
  }
}

TEST_F(AppPickerTest, WithoutTheAgentPickingByFocusSaysWhatIsNeeded) {
  app::AppChoices choices;
  app::AppPickerDialog picker(choices);
  // Picking by focus asks the agent; no agent runs here, so the picker must report what it needs
  // and enable the button again.
  picker.SetPickWay(app::AppPickerDialog::PickWay::agentFocus);
  In<QPushButton>(picker, "pickWindow")->click();
  auto* state = In<QLabel>(picker, "pickState");
  EXPECT_TRUE(QTest::qWaitFor([&] { return state->text().startsWith(QStringLiteral("Picking needs")); }, 10000))
      << state->text().toStdString();
  EXPECT_TRUE(In(picker, "pickWindow")->isEnabled());
}

TEST_F(AppPickerTest, AddRuleWithoutAProfileOffersToSaveOneThenThePickerMakesTheRuleWithTheMouse) {
  Open();
  bool ran = false;
  // Each OnModal handler is registered before the click that opens its dialog; the chain runs
  // ProfilesDialog, the offer, the name prompt, then the picker.
  OnModal<app::ProfilesDialog>([&](app::ProfilesDialog& dialog) {
    auto* table = In<QTableWidget>(dialog, "rulesTable");
    // No profile yet: the dialog says so and offers "Save current as…" on the spot.
    OnModal<QMessageBox>([](QMessageBox& box) {
      EXPECT_EQ(box.text(), QStringLiteral("A rule puts a saved profile on the mouse, and no profile is saved yet. "
                                           "Save what the pages show as a profile first."));
      // The next dialog opens once this one has closed.
      QTimer::singleShot(100, [] {
        // The picker's handler is registered before accept(), so it is ready when "Add Rule" goes
        // on to open the picker.
        OnModal<QInputDialog>([](QInputDialog& ask) {
          ask.setTextValue(QStringLiteral("Games"));
          // Then the picker: a click on the application, a click on "Use".
          QTimer::singleShot(100, [] {
            OnModal<app::AppPickerDialog>([](app::AppPickerDialog& picker) {
              auto* list = In<QListWidget>(picker, "appList");
              ClickRow(list, QStringLiteral("Paint"));
              EXPECT_EQ(picker.chosen(), QStringLiteral("org.example.Paint"));
              QTest::mouseClick(In<QPushButton>(picker, "ok"), Qt::LeftButton);
            });
          });
          ask.accept();
        });
      });
      QTest::mouseClick(In<QPushButton>(box, "saveFirst"), Qt::LeftButton);
    });
    // The click returns only after the whole chain of modal dialogs has closed, so the table can
    // be checked straight after.
    QTest::mouseClick(In<QPushButton>(dialog, "addRule"), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Paint"));
    EXPECT_EQ(table->item(0, 0)->toolTip(), QStringLiteral("ID: org.example.Paint"));
    // The profile column is a combo box in the cell, offering only saved profiles.
    auto* profile = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->count(), 1) << "only saved profiles are offered";
    EXPECT_EQ(profile->currentText(), QStringLiteral("Games"));
    EXPECT_EQ(In<QLabel>(dialog, "rulesState")->text(), QStringLiteral("Rules saved."));

    // With a profile saved, "Add Rule" goes straight to the picker.
    OnModal<app::AppPickerDialog>([](app::AppPickerDialog& picker) {
      ClickRow(In<QListWidget>(picker, "appList"), QStringLiteral("Web Browser"));
      QTest::mouseClick(In<QPushButton>(picker, "ok"), Qt::LeftButton);
      // Closes the picker if "ok" did not, so the modal loop ends and the test cannot hang.
      if (picker.isVisible()) picker.reject();
    });
    QTest::mouseClick(In<QPushButton>(dialog, "addRule"), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("Web Browser"));
    // Set only at the end of the handler; the check after the click shows that the handler
    // actually ran.
    ran = true;
    dialog.reject();
  });
  Find<QPushButton>("profiles")->click();
  EXPECT_TRUE(ran);
  session::FocusRules rules;
  // A nullopt result means the saved file loaded without error.
  ASSERT_EQ(session::LoadFocusRules(session::FocusRulesPath(), rules), std::nullopt);
  // The second rule is stored under the installed entry's ID, "Navigator", the ID of the row the
  // click selected.
  EXPECT_EQ(rules, (session::FocusRules{{{"org.example.Paint", "Games"}, {"Navigator", "Games"}}, ""}));
}

TEST_F(AppPickerTest, CancellingTheOfferToSaveAProfileAddsNoRule) {
  Open();
  OnModal<app::ProfilesDialog>([&](app::ProfilesDialog& dialog) {
    // Cancelling the offer leaves no profile, so the picker never opens and no rule is made.
    OnModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); });
    In<QPushButton>(dialog, "addRule")->click();
    EXPECT_EQ(In<QTableWidget>(dialog, "rulesTable")->rowCount(), 0);
    dialog.reject();
  });
  Find<QPushButton>("profiles")->click();
  // With no rule added, no rules file is written.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(session::FocusRulesPath())));
}

}  // namespace
}  // namespace qm4::testing
