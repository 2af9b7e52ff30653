// Bringing an edit of the rules that is still in progress onto rules that another program saved meanwhile.
#pragma once

#include "session/focus_rules.h"

namespace qm4::session {

// The rules `theirs` (what the file holds now) with the edit that turned `base` (what this program last read or
// saved) into `mine` on top: rows of mine that base lacks are added after theirs (unless theirs holds the same row),
// rows of base that mine dropped are dropped from theirs, and the default follows mine where mine changed it. A row
// changed on both sides appears twice, which the rules' check then reports, so nothing is lost silently.
FocusRules MergeRuleEdits(const FocusRules& base, const FocusRules& mine, const FocusRules& theirs);

}  // namespace qm4::session
