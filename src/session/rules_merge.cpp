// The three-way merge of rule rows.
#include "session/rules_merge.h"

#include <algorithm>

namespace qm4::session {

namespace {

// Compares whole rows, app and profile, so changing a rule's profile counts as dropping the old
// row and adding a new one.
bool Holds(const std::vector<FocusRule>& rows, const FocusRule& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

}  // namespace

// Their rows keep their order; my new rows follow them. For example, base {A→x}, mine {A→y},
// theirs {A→x, B→z} gives {B→z, A→y}.
FocusRules MergeRuleEdits(const FocusRules& base, const FocusRules& mine, const FocusRules& theirs) {
  FocusRules merged;
  for (const FocusRule& row : theirs.rules) {
    const bool droppedByMe = Holds(base.rules, row) && !Holds(mine.rules, row);
    if (!droppedByMe) merged.rules.push_back(row);
  }
  for (const FocusRule& row : mine.rules) {
    if (!Holds(base.rules, row) && !Holds(merged.rules, row)) merged.rules.push_back(row);
  }
  merged.defaultProfile = mine.defaultProfile != base.defaultProfile ? mine.defaultProfile : theirs.defaultProfile;
  return merged;
}

}  // namespace qm4::session
