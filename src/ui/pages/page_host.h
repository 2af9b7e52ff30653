// What the pages need from the main window: the one write path that "APPLY" and the Basic page's level switch share.
#pragma once

namespace qm4::ui {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // Claims the write path (applyBusy) and makes sure the mouse is open. False, with nothing claimed, while another
  // write runs or when the mouse cannot be opened.
  virtual bool BeginDeviceWrite() = 0;
  // Writes g_config with up to three attempts (300, 350, 400 ms). True when the mouse accepted it. Blocks the UI
  // thread for the attempts.
  virtual bool WriteConfigWithAttempts() = 0;
  // Releases the write path. After an accepted write with multiclickAck 1 the Buttons page's acknowledgement box is
  // hidden.
  virtual void EndDeviceWrite(bool written) = 0;
};

// The one main window, set when it is constructed.
extern PageHost* g_mainWindow;

}  // namespace qm4::ui
