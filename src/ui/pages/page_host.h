// What the pages need from the main window: the one write path that "APPLY" and the Basic page's level switch share.
#pragma once

#include <functional>

namespace qm4::ui {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // Claims the write path (applyBusy). False, with nothing claimed, while another device operation runs.
  virtual bool BeginDeviceWrite() = 0;
  // True while a device operation runs, when BeginDeviceWrite would refuse.
  virtual bool DeviceBusy() const = 0;
  // Starts writing g_config as it stands now, with up to three attempts (300, 350, 400 ms), opening the mouse first
  // when none is open. Returns at once; done runs later on the UI thread, true when the mouse accepted the block.
  virtual void WriteConfigWithAttempts(std::function<void(bool written)> done) = 0;
  // Releases the write path. After an accepted write with multiclickAck 1 the Buttons page's acknowledgement box is
  // hidden.
  virtual void EndDeviceWrite(bool written) = 0;
};

// The one main window, set when it is constructed.
extern PageHost* g_mainWindow;

}  // namespace qm4::ui
