// One reset for all program-wide state, used between tests.
#include "support/reset.h"

#include "config/mouse_config.h"
#include "device/event_listener.h"
#include "device/transport.h"
#include "ui/dialogs/fixed_cpi_dialog.h"
#include "ui/dialogs/key_capture.h"
#include "ui/dialogs/keyboard_key_dialog.h"
#include "ui/pages/page_host.h"

namespace qm4::testing {

void ResetProgramState() {
  // The listener is stopped first, so it is no longer running when its dispatcher and the
  // transport state are cleared.
  device::StopEventListener();
  device::SetEventDispatcher(nullptr);
  device::ResetTransportState();
  ResetConfigState();

  // Fixtures such as AccessibilityTest set their FakePageHost back here after this reset.
  ui::g_mainWindow = nullptr;
  ui::g_keyboardHook.reset();
  ui::g_hookTarget = nullptr;
  ui::KeyCapture::SetFactoryForTesting(nullptr);
  // Both dialogs' last results go back to zero and empty, so no test reads a choice made in an
  // earlier one.
  ui::capturedKey = 0;
  ui::keyText.clear();
  ui::modifierBits = 0;
  ui::fixedCpiX = 0;
  ui::fixedCpiY = 0;
}

}  // namespace qm4::testing
