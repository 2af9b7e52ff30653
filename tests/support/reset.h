// Returns every program-wide single instance to its program-start state.
#pragma once

namespace qm4::testing {

// Stops the listener and drops its dispatcher, closes the device handle, clears g_deviceFound, uninstalls the backend
// and the sleeper, clears the settings copies and the hooks, and forgets the user interface's instances: the main
// window, the key capture, its target and test factory, and the two dialogs' last results.
void ResetProgramState();

}  // namespace qm4::testing
