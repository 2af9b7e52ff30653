// The fixed layout in every language the window speaks: each page of the main window and each of its dialogs, drawn
// on a real X server with real fonts, has room for every text it shows (captions, check boxes, buttons, group titles,
// combo items, tabs). Runs on an Xvfb of its own (scripts/with-xvfb).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/demo_panel.h"
#include "app/profiles_dialog.h"
#include "app/updater_app.h"
#include "support/modal_helpers.h"
#include "ui/dialogs/fixed_cpi_dialog.h"
#include "ui/dialogs/keyboard_key_dialog.h"

namespace qm4::testing {
namespace {

// The text as drawn: a single '&' marks a mnemonic and takes no room.
QString Drawn(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

int WidestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

QString Describe(const QWidget& control) {
  QString path =
      control.objectName().isEmpty() ? QString::fromLatin1(control.metaObject()->className()) : control.objectName();
  for (const QWidget* up = control.parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (!up->objectName().isEmpty()) {
      path = up->objectName() + QLatin1Char('/') + path;
      break;
    }
  }
  return path;
}

// Every text the shown controls under root cannot show whole: "control "text": needs N px, has M px".
std::vector<std::string> ClippedTexts(const QWidget& root) {
  std::vector<std::string> clipped;
  const auto report = [&clipped](const QWidget& control, const QString& text, int needed, int offered,
                                 const char* unit = "px") {
    if (needed <= offered) return;
    clipped.push_back(QStringLiteral("%1 \"%2\": needs %3 %5, has %4 %5")
                          .arg(Describe(control), text)
                          .arg(needed)
                          .arg(offered)
                          .arg(QLatin1String(unit))
                          .toStdString());
  };
  QList<QWidget*> controls = root.findChildren<QWidget*>();
  controls.prepend(const_cast<QWidget*>(&root));
  for (QWidget* control : controls) {
    if (!control->isVisible()) continue;
    const QFontMetrics metrics = control->fontMetrics();
    QStyle* style = control->style();
    if (auto* label = qobject_cast<QLabel*>(control)) {
      const QString text = label->text();
      if (text.isEmpty() || Qt::mightBeRichText(text)) continue;
      QRect room = label->contentsRect();
      room.adjust(label->margin(), label->margin(), -label->margin(), -label->margin());
      if (label->wordWrap()) {
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
        report(*label, text, needed.height(), room.height(), "px high");
        report(*label, text, needed.width(), room.width());
      } else {
        report(*label, text, WidestLine(metrics, text), room.width());
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      const QString text = Drawn(button->text());
      if (text.isEmpty()) continue;
      if (button->hasHeightForWidth()) {
        report(*button, text, button->heightForWidth(button->width()), button->height(), "px high");
        continue;
      }
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = text;
      const int needed = WidestLine(metrics, text);
      if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr) {
        const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
        const QRect contents = style->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
        report(*button, text, needed, contents.width());
      } else if (qobject_cast<QPushButton*>(button) != nullptr) {
        const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                            2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        report(*button, text, needed, button->width() - margins);
      }
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
      const QString title = Drawn(group->title());
      if (title.isEmpty()) continue;
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = title;
      option.lineWidth = 1;
      option.textAlignment = group->alignment();
      option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
      if (group->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
      const QRect titleRect = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
      report(*group, title, titleRect.right() + 1, group->width());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      QStyleOptionComboBox option;
      option.initFrom(combo);
      option.editable = combo->isEditable();
      option.frame = combo->hasFrame();
      option.subControls = QStyle::SC_All;
      // The style draws the current item inside the edit field, one pixel in at either side.
      const int room =
          style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width() - 2;
      for (int i = 0; i < combo->count(); ++i)
        report(*combo, combo->itemText(i), metrics.horizontalAdvance(combo->itemText(i)), room);
    } else if (auto* bar = qobject_cast<QTabBar*>(control)) {
      const int padding = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
      for (int i = 0; i < bar->count(); ++i) {
        const QString text = Drawn(bar->tabText(i));
        const QRect tab = bar->tabRect(i);
        report(*bar, text, metrics.horizontalAdvance(text) + padding, tab.width());
        report(*bar, text, tab.right() + 1, bar->width());
      }
    }
  }
  return clipped;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines)
    joined += "\n  " + line;
  return joined;
}

// The checks themselves: a caption, a check box, a button, a group title, a combo item and a wrapped caption, each
// given too little room, are all caught; the same controls with room are not.
TEST(LayoutFitCheck, CatchesEveryKindOfClippedText) {
  for (const bool tooSmall : {true, false}) {
    QWidget page;
    page.resize(600, 400);
    const QString longText = QStringLiteral("A deliberately long caption that cannot fit");
    const int width = tooSmall ? 60 : 560;
    auto* label = new QLabel(longText, &page);
    label->setGeometry(0, 0, width, 20);
    auto* check = new QCheckBox(longText, &page);
    check->setGeometry(0, 30, width, 20);
    auto* button = new QPushButton(longText, &page);
    button->setGeometry(0, 60, width, 28);
    auto* group = new QGroupBox(longText, &page);
    group->setGeometry(0, 100, width, 40);
    auto* combo = new QComboBox(&page);
    combo->addItems({QStringLiteral("short"), longText});
    combo->setGeometry(0, 150, width + 40, combo->sizeHint().height());
    auto* wrapped = new QLabel(longText + QLatin1Char(' ') + longText, &page);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 200, tooSmall ? 200 : 560, 20);
    page.show();
    QCoreApplication::processEvents();
    const std::vector<std::string> clipped = ClippedTexts(page);
    if (tooSmall) {
      ASSERT_EQ(clipped.size(), 6u) << Joined(clipped);
      EXPECT_NE(clipped[0].find("QLabel \"A deliberately"), std::string::npos) << clipped[0];
    } else {
      EXPECT_TRUE(clipped.empty()) << Joined(clipped);
    }
  }
}

// One language's translations installed for the test's lifetime, before the window is built (the pages size some
// controls to their texts as they are made).
class LanguageLayoutTest : public AppTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    const QString language = QString::fromLatin1(GetParam());
    if (language != QLatin1String("en")) {
      const QString catalog = QStringLiteral(":/i18n/qm4-config_%1.qm").arg(language);
      translators_ = app::InstallTranslators(QLocale(language));
      // French arrives separately: until its catalog holds translations, there is nothing to measure.
      if (language == QLatin1String("fr") && translators_.isEmpty()) GTEST_SKIP() << "no French translation yet";
      ASSERT_FALSE(translators_.isEmpty()) << "no translation loaded from " << catalog.toStdString();
    }
  }
  void TearDown() override {
    AppTest::TearDown();
    for (QTranslator* translator : std::as_const(translators_)) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }

  std::string Language() const { return GetParam(); }

  // Reports what the widget clips, naming the language.
  void ExpectFits(const QWidget& widget, const std::string& where) {
    const std::vector<std::string> clipped = ClippedTexts(widget);
    EXPECT_TRUE(clipped.empty()) << "[" << Language() << "] " << where << ":" << Joined(clipped);
  }

  QList<QTranslator*> translators_;
};

TEST_P(LanguageLayoutTest, EveryPageOfTheMainWindowShowsItsTextsWhole) {
  Open();
  window->show();
  auto* tabs = Find<QTabWidget>("1060");
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    ExpectFits(*window, "page " + tabs->tabText(i).trimmed().toStdString());
  }
  // The buttons the window shows only at times.
  Find<QPushButton>("readAgain")->show();
  ExpectFits(*window, "window with Read Again");
}

TEST_P(LanguageLayoutTest, EveryDialogShowsItsTextsWhole) {
  Open();
  window->show();
  {
    ui::CFixedCPI dialog(window.get());
    dialog.show();
    QCoreApplication::processEvents();
    ExpectFits(dialog, "FIXED CPI dialog");
  }
  {
    // A hook that cannot be set is reported by a message box, which sizes itself.
    MessageBoxAnswerer answerer;
    ui::CKeyboard dialog(window.get());
    dialog.show();
    for (int i = 0; i < 3; ++i)
      QCoreApplication::processEvents();
    ExpectFits(dialog, "KEYBOARD KEY dialog");
  }
  {
    app::DemoPanel panel(mouse);
    panel.show();
    QCoreApplication::processEvents();
    ExpectFits(panel, "demo panel");
  }
  bool profilesSeen = false;
  OnModal<app::ProfilesDialog>([&](app::ProfilesDialog& dialog) {
    profilesSeen = true;
    ExpectFits(dialog, "Profiles dialog");
    dialog.reject();
  });
  Find<QPushButton>("profiles")->click();
  EXPECT_TRUE(profilesSeen);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageLayoutTest, ::testing::Values("en", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

}  // namespace
}  // namespace qm4::testing

// A real platform (the X server with-xvfb starts) with real fonts, and a home of its own for the profile library.
int main(int argc, char** argv) {
  const QTemporaryDir home;
  if (!home.isValid()) return 1;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
