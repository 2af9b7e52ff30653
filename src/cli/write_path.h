// The one way qm4ctl's commands read the mouse's settings and write changed ones, shared by import, set and the
// profile library's `use`.
#pragma once

#include "config/mouse_config.h"

namespace qm4::cli {

class MouseSession;
struct Environment;

// The settings the mouse holds now. Throws CommandError.
MouseConfig ReadConfig(MouseSession& session);

// Shows what changes, then (unless a dry run) writes the whole block once and checks it; writes nothing when the
// mouse holds `after` already. Throws CommandError.
void Commit(MouseSession& session, const MouseConfig& before, const MouseConfig& after, bool dryRun,
            const Environment& env);

}  // namespace qm4::cli
