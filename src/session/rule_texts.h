// The rules' problems as a person reads them: sentences that name a rule by its number and its application, never by
// the rules file's internal keys. The window's Profiles dialog and `qm4ctl rule` both say them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/focus_rules.h"

namespace qm4::session {

// Why the rules cannot be saved yet, as one sentence ending in a full stop ("Choose an application for this rule."),
// or nullopt when they can. `current` is the index of the rule the person is working on (it is "this rule"; the others
// are "rule N", counted from 1), or -1.
std::optional<std::string> RulesProblemText(const FocusRules& rules, int current = -1);

// A refusal of the rules file (as LoadFocusRules gives it) with its internal keys ("rules.2.app: ...") put in words
// ("the application of rule 2: ...").
std::string RulesFileProblemText(std::string_view refusal);

}  // namespace qm4::session
