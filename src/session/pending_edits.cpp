// The field-by-field merge of pending edits.
#include "session/pending_edits.h"

#include <cstddef>

namespace qm4::session {

// Each field is compared with base, not with onto, so only fields the user actually changed are
// carried over. For example, with polling divisor base 1, edited 2 and mouse 4, onto gets 2; with
// base 1, edited 1 and mouse 4, onto keeps 4.
void KeepPendingEdits(const MouseConfig& base, const MouseConfig& edited, MouseConfig& onto) {
  // Takes a pointer to member, so one generic lambda serves every field type that has != and
  // assignment.
  const auto keep = [&](auto MouseConfig::*field) {
    if (edited.*field != base.*field) onto.*field = edited.*field;
  };
  keep(&MouseConfig::header0);
  keep(&MouseConfig::pollingDivisor);
  keep(&MouseConfig::filterFlags);
  keep(&MouseConfig::multiclickAck);
  keep(&MouseConfig::activeCpiLevel);
  keep(&MouseConfig::cpiLevelCount);
  keep(&MouseConfig::reserved7);
  keep(&MouseConfig::liftOffLed);
  keep(&MouseConfig::liftOffDistance);
  keep(&MouseConfig::angleSnapping);
  keep(&MouseConfig::sensorTuning);
  keep(&MouseConfig::motionSync);
  keep(&MouseConfig::glassMode);
  keep(&MouseConfig::angleTuning);
  keep(&MouseConfig::forceMaxFps);
  keep(&MouseConfig::reserved15);
  keep(&MouseConfig::reserved20);
  // Uses onto's size to index edited and base as well, so all three must hold as many CPI levels
  // and buttons.
  for (std::size_t i = 0; i < onto.cpi.size(); ++i) {
    if (edited.cpi[i] != base.cpi[i]) onto.cpi[i] = edited.cpi[i];
  }
  for (std::size_t i = 0; i < onto.button.size(); ++i) {
    if (edited.button[i] != base.button[i]) onto.button[i] = edited.button[i];
  }
}

}  // namespace qm4::session
