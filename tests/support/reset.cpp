// One reset for all program-wide state, used between tests.
#include "support/reset.h"

#include "config/mouse_config.h"
#include "device/event_listener.h"
#include "device/transport.h"

namespace qm4::testing {

void ResetProgramState() {
  device::StopEventListener();
  device::SetEventDispatcher(nullptr);
  device::ResetTransportState();
  ResetConfigState();
}

}  // namespace qm4::testing
