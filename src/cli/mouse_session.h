// One command's use of the mouse: which mouse (real, virtual or a test's), the cross-process lock, and the reads and
// writes with their failures turned into exit codes.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/mouse_config.h"
#include "device/change_stamp.h"
#include "device/commands.h"
#include "device/hid_backend.h"
#include "device/process_lock.h"
#include "device/sleeper.h"
#include "session/session_controller.h"

namespace qm4::device {
class VirtualMouse;
}

namespace qm4::cli {

// A command that cannot go on: the exit code and the message for standard error.
struct CommandError : std::runtime_error {
  CommandError(int code, const std::string& message) : std::runtime_error(message), exitCode(code) {}
  int exitCode;
};

// Which mouse a command runs on.
struct MouseChoice {
  bool virtualMouse = false;
  std::string virtualFile;                // with virtualMouse: the stored block's file; empty for a fresh mouse
  device::HidBackend* backend = nullptr;  // a test's mouse, when not virtual
};

// One command's use of the mouse: the chosen mouse installed as the device layer's backend for its lifetime, the
// cross-process lock, and the mouse session run inline. Returns the device layer to its program-start state when
// destroyed.
class MouseSession {
 public:
  // Loads the virtual mouse's file, creating it with the factory contents when missing. Throws CommandError.
  // Warnings go to err.
  MouseSession(const MouseChoice& choice, std::ostream& err);
  ~MouseSession();
  MouseSession(const MouseSession&) = delete;
  MouseSession& operator=(const MouseSession&) = delete;

  // Takes the lock on the mouse (the real mouse's hidraw node, or the virtual mouse's file, which is then read again),
  // saying on err once when it waits long, opens the configuration interface and reads what the command needs, with
  // up to five attempts 100 ms apart, as the window's reads do. Exit code 2 when the mouse is absent or closed to
  // this user, 3 when a read fails. The lock is held until the session ends.
  void Open(bool readInfo, bool readBlock);
  // The path of the configuration interface (a hidraw node for the real mouse).
  std::string InterfacePath();
  // What Open read.
  device::DeviceInfo Info() const { return controller_.lastReading().info; }
  MouseConfig Settings() const;
  // Writes config through the session's one write path (the window's three attempts), then reads the block back
  // and compares; exit code 3 on any failure, with the session's result as text.
  void WriteAndVerify(const MouseConfig& config);
  // The session's write result as qm4ctl says it: the exit code (0 for held) and the message for standard error.
  static CommandError WriteResultError(session::WriteResult result, const MouseConfig& wanted,
                                       const device::WriteOutcome& outcome);

  // For `watch`: reads the block under a lock held only for the read, and watches the mouse's change stamp from then
  // on. Exit code 2 or 3 as Open.
  void Follow();
  // Readable when another program may have changed the mouse (-1 without a watch).
  int ChangeFd() const { return watch_ ? watch_->fd() : -1; }
  // After ChangeFd became readable: the settings another program changed, as (key, value) pairs in profile order;
  // empty when nothing changed (this program's own write, or one that left every setting as it was).
  std::vector<std::pair<std::string, std::string>> TakeChange();
  void FactoryReset();

  // True when no real mouse is used.
  bool Virtual() const { return virtualMouse_ != nullptr; }
  // The virtual mouse's file ("" when none).
  const std::string& VirtualFile() const { return virtualFile_; }
  // Saves the virtual mouse's block to its file when it changed. Throws CommandError.
  void SaveVirtualFile();
  // Loads the virtual mouse's file again, as every lock on it does: another program may have saved it. A file that
  // cannot be loaded now leaves the virtual mouse as it was, said once on err.
  void ReloadVirtualFile();
  // Why a collection of the mouse could not be opened, for the listener, which reports no reason of its own.
  [[noreturn]] void ThrowNotOpened(bool accessDenied) const;
  // True when the backend lists the mouse's configuration collection.
  bool MouseListed();

 private:
  std::unique_ptr<device::HidBackend> hidapi_;
  std::unique_ptr<device::VirtualMouse> virtualMouse_;
  std::unique_ptr<device::Sleeper> noWaits_;
  std::unique_ptr<device::ProcessLock> lock_;
  std::unique_ptr<device::ChangeWatch> watch_;
  session::InlineExecutor executor_;
  session::QuietView view_;
  session::SessionController controller_{executor_, view_};
  std::ostream& err_;
  std::string virtualFile_;
  ConfigBlock savedBlock_{};
  bool real_ = false;
  bool reloadFailureSaid_ = false;
};

// Why the mouse could not be opened: the session's texts on one line, as messages of exit code 2.
std::string NotFoundText();
std::string AccessDeniedText();
// A session text on one line for standard error: a lower-case start, paragraphs joined with ": ", no final stop.
std::string OneLine(std::string text);

}  // namespace qm4::cli
