// What the pages need from the main window: the level switch, which writes at once through the session.
#pragma once

#include <functional>

namespace qm4::ui {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // True while a device operation runs, when SwitchActiveLevel would refuse.
  virtual bool DeviceBusy() const = 0;
  // Writes the active level and the level count that g_config holds now, with the session's rule for what else goes
  // along (SessionController::SwitchLevel). Returns at once; false, with nothing changed, while the mouse cannot be
  // written or another operation runs.
  virtual bool SwitchActiveLevel() = 0;
};

// The one main window, set when it is constructed.
extern PageHost* g_mainWindow;

}  // namespace qm4::ui
