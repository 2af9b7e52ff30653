// The rules' problems as sentences: every kind of problem, said of "this rule" or by number, and the rules file's
// internal keys put into words.
#include <gtest/gtest.h>

#include "session/rule_texts.h"

namespace qm4::session {
namespace {

TEST(RuleTextsTest, EachProblemIsASentenceAboutTheRule) {
  struct Case {
    FocusRules rules;
    // A zero-based index. A problem in the rule at this index is said of "this rule", and any
    // other rule by its one-based number. With -1 no rule is "this rule", so rule 0 becomes "rule
    // 1".
    int current;
    std::optional<std::string> text;
  } cases[] = {
      {{{{"steam", "Games"}}, "Work"}, 0, std::nullopt},
      {{{{"", "Games"}}, ""}, 0, "Choose an application for this rule."},
      {{{{"steam", "Games"}, {"", "Games"}}, ""}, 0, "Choose an application for rule 2."},
      {{{{"steam", ""}}, ""}, 0, "Choose a profile for this rule."},
      {{{{" steam", "Games"}}, ""},
       -1,
       "The application of rule 1 cannot be used: an application name may not begin or end with a space."},
      {{{{"steam", "Games"}, {"Steam", "Work"}}, ""},
       1,
       "This rule is for Steam, which rule 1 is for already: change that rule, or choose another application."},
      {{{}, "a/b"},
       -1,
       "The profile for the other applications cannot be used: a profile name may not hold '/' or '\\'."},
  };
  for (const Case& c : cases) {
    // A nullopt text means the rules have no problem, as in the first case.
    EXPECT_EQ(RulesProblemText(c.rules, c.current), c.text);
    // What the person is asked to fix is what keeps the rules from being saved.
    EXPECT_EQ(RulesProblemText(c.rules, c.current).has_value(), ValidateFocusRules(c.rules).has_value());
  }
}

TEST(RuleTextsTest, TheRulesFilesKeysArePutIntoWords) {
  struct Case {
    const char* refusal;
    const char* text;
  } cases[] = {
      {"/home/u/rules.json: rules.2.app: an application name may not be empty",
       "/home/u/rules.json: the application of rule 2: an application name may not be empty"},
      {"/r.json: rules.3.profile: expected a string", "/r.json: the profile of rule 3: expected a string"},
      {"/r.json: rules.1: expected an object", "/r.json: rule 1: expected an object"},
      {"/r.json: rules.2.app: \"x\" has a rule already (rules.1)",
       "/r.json: the application of rule 2: \"x\" has a rule already (rule 1)"},
      {"/r.json: default: bad", "/r.json: the profile for the other applications: bad"},
      {"/r.json: version 2 is newer than this tool reads (1)", "/r.json: version 2 is newer than this tool reads (1)"},
  };
  // A "rules.N" key becomes "rule N" with the same number, ".app" and ".profile" become "the
  // application of" and "the profile of", and "default" becomes "the profile for the other
  // applications". A refusal with none of these keys, like the version case, comes back unchanged.
  for (const Case& c : cases)
    EXPECT_EQ(RulesFileProblemText(c.refusal), c.text);
}

}  // namespace
}  // namespace qm4::session
