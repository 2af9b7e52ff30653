// The rules' problems in words: each rule is checked as ValidateFocusRules checks it, in the same order, and the first
// problem is said as a request to the person.
#include "session/rule_texts.h"

#include <algorithm>
#include <cctype>

#include "session/profile_library.h"
#include "session/translation.h"

namespace qm4::session {

namespace {

std::string NumberedRule(const std::string& number) {
  // TRANSLATORS: "rule 2", the second rule of the list; the rule texts put it, or "this rule", where {rule} is.
  return Substitute(Translate("rule {number}"), {{"number", number}});
}

std::string Rule(std::size_t index, int current) {
  // TRANSLATORS: the rule the person is editing, put where {rule} is in the rule texts.
  return static_cast<int>(index) == current ? Translate("this rule") : NumberedRule(std::to_string(index + 1));
}

bool SameWithoutCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Capital(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string Sentence(std::string text) {
  text = Capital(std::move(text));
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

}  // namespace

std::optional<std::string> RulesProblemText(const FocusRules& rules, int current) {
  for (std::size_t i = 0; i < rules.rules.size(); ++i) {
    const FocusRule& rule = rules.rules[i];
    const std::string which = Rule(i, current);
    if (rule.app.empty()) return Substitute(Translate("Choose an application for {rule}."), {{"rule", which}});
    if (auto problem = ValidateAppName(rule.app)) {
      return Sentence(Substitute(Translate("the application of {rule} cannot be used: {problem}"),
                                 {{"rule", which}, {"problem", *problem}}));
    }
    if (rule.profile.empty()) return Substitute(Translate("Choose a profile for {rule}."), {{"rule", which}});
    if (auto problem = ValidateProfileName(rule.profile)) {
      return Sentence(Substitute(Translate("the profile of {rule} cannot be used: {problem}"),
                                 {{"rule", which}, {"problem", *problem}}));
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (SameWithoutCase(rules.rules[j].app, rule.app)) {
        return Sentence(Substitute(
            // TRANSLATORS: {rule} and {other} are "this rule" or "rule N"; {app} is the application's name.
            Translate("{rule} is for {app}, which {other} is for already: change that rule, or choose another "
                      "application"),
            {{"rule", which}, {"app", rule.app}, {"other", Rule(j, current)}}));
      }
    }
  }
  if (!rules.defaultProfile.empty()) {
    if (auto problem = ValidateProfileName(rules.defaultProfile)) {
      return Sentence(Substitute(Translate("the profile for the other applications cannot be used: {problem}"),
                                 {{"problem", *problem}}));
    }
  }
  return std::nullopt;
}

std::string RulesFileProblemText(std::string_view refusal) {
  std::string out;
  std::size_t i = 0;
  while (i < refusal.size()) {
    // "rules.N.app: ", "rules.N.profile: ", "rules.N: " at the start or after ": ".
    const bool atStart = i == 0 || (i >= 2 && refusal.substr(i - 2, 2) == ": ");
    if (atStart && refusal.substr(i).starts_with("rules.")) {
      std::size_t j = i + 6;
      std::size_t digits = 0;
      while (j < refusal.size() && std::isdigit(static_cast<unsigned char>(refusal[j])) != 0) {
        ++j;
        ++digits;
      }
      if (digits > 0) {
        const std::string number(refusal.substr(i + 6, digits));
        std::string_view rest = refusal.substr(j);
        std::string words;
        if (rest.starts_with(".app: ")) {
          words = Substitute(Translate("the application of {rule}: "), {{"rule", NumberedRule(number)}});
          j += 6;
        } else if (rest.starts_with(".profile: ")) {
          words = Substitute(Translate("the profile of {rule}: "), {{"rule", NumberedRule(number)}});
          j += 10;
        } else if (rest.starts_with(": ")) {
          words = NumberedRule(number) + ": ";
          j += 2;
        }
        if (!words.empty()) {
          out += words;
          i = j;
          continue;
        }
      }
    }
    if (atStart && refusal.substr(i).starts_with("default: ")) {
      out += Translate("the profile for the other applications: ");
      i += 9;
      continue;
    }
    out += refusal[i];
    ++i;
  }
  // "(rules.1)" in a duplicate's reason.
  for (std::size_t at = out.find("(rules."); at != std::string::npos; at = out.find("(rules.", at)) {
    std::size_t end = at + 7;
    while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end])) != 0)
      ++end;
    const std::string named = "(" + NumberedRule(out.substr(at + 7, end - at - 7));
    out.replace(at, end - at, named);
    at += named.size();
  }
  return out;
}

}  // namespace qm4::session
