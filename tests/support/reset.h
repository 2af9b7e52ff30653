// Returns every program-wide single instance to its program-start state.
#pragma once

namespace qm4::testing {

// Stops the listener and drops its dispatcher, closes the device handle, clears g_deviceFound, uninstalls the backend
// and the sleeper, and clears the settings copies and the hooks.
void ResetProgramState();

}  // namespace qm4::testing
