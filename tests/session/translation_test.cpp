// The catalog lookup as the Qt-free layers use it, run under LANGUAGE=de (the ctest entry sets the environment): the
// texts come out German, placeholders are filled whatever their order, and what files and the mouse keep (button
// captions, profile function texts) stays English.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/button_functions.h"
#include "session/rule_texts.h"
#include "session/session_texts.h"
#include "session/translation.h"

namespace qm4::session {
namespace {

TEST(Substitute, FillsEachPlaceholderOnceInAnyOrder) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"{b} before {a}", "2 before 1"},
      {"{a}{a}", "11"},
      {"{unknown} stays, {a", "{unknown} stays, {a"},
      {"{c}", "{a}"},  // a value is never searched again
  };
  for (const Case& c : cases)
    EXPECT_EQ(Substitute(c.text, {{"a", "1"}, {"b", "2"}, {"c", "{a}"}}), c.expected) << c.text;
}

class GermanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTranslations(); }
  void SetUp() override {
    if (std::getenv("LANGUAGE") == nullptr || std::string(std::getenv("LANGUAGE")) != "de")
      GTEST_SKIP() << "run by the ctest entry qm4_translation_tests, which sets LANGUAGE=de";
  }
};

TEST_F(GermanTest, SessionAndRuleTextsAreGerman) {
  EXPECT_EQ(StatusText(Status::connected), "Maus verbunden.");
  EXPECT_EQ(NotFoundText(), "Keine QM4-Maus gefunden (USB-ID 3a5c:0e41).");
  struct Case {
    FocusRules rules;
    int current;
    std::string text;
  };
  const Case cases[] = {
      {{{{"", "work"}}, ""}, 0, "Wählen Sie eine Anwendung für diese Regel."},
      {{{{"", "work"}}, ""}, -1, "Wählen Sie eine Anwendung für Regel 1."},
      {{{{"Editor", "work"}, {"editor", "game"}}, ""},
       -1,
       "Regel 2 gilt für editor, wofür Regel 1 bereits gilt: Ändern Sie jene Regel, oder wählen Sie eine andere "
       "Anwendung."},
      {{{{"Editor", " work"}}, ""},
       0,
       "Das Profil für diese Regel kann nicht verwendet werden: ein Profilname darf nicht mit einem Leerzeichen "
       "beginnen oder enden."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RulesProblemText(c.rules, c.current), c.text);
  EXPECT_EQ(RulesFileProblemText("rules.2.app: \"x\" has a rule already (rules.1)"),
            "die Anwendung für Regel 2: \"x\" has a rule already (Regel 1)");
}

TEST_F(GermanTest, ButtonTextsAreShownGermanAndKeptEnglish) {
  const ButtonFunction ctrlC = MakeKeyFunction(ModifierBits::Ctrl, 'C');
  EXPECT_EQ(ShownSlotText(ctrlC), u"Strg+C");
  EXPECT_EQ(SlotText(ctrlC), u"Ctrl+C");  // what a profile and the mouse's caption keep
  EXPECT_EQ(ShownSlotText(MakeKeyFunction(0, 33)), u"Bild auf");
  EXPECT_EQ(ShownSlotText(kLeftClick), u"LINKSKLICK");
  EXPECT_EQ(ShownSlotText(kDisable), u"DEAKTIVIEREN");
  EXPECT_EQ(ShownSlotText(FixedCpiFunction(800, 800)), u"CPI: 800");
  EXPECT_EQ(ShownFunctionLabel(kVolumeUp), u"LAUTER");
  EXPECT_EQ(ShownKeyName(160), u"Umschalt links");
  EXPECT_EQ(ShownKeyName(65), u"A");
  EXPECT_EQ(FunctionLabel(kVolumeUp), u"VOLUME UP");
}

}  // namespace
}  // namespace qm4::session
