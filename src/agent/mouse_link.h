// The agent's access to the mouse, behind one small interface so that the session layer can stand in for the device
// layer without the agent's logic changing.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "config/mouse_config.h"

namespace qm4::agent {

// What a read-decide-write found.
enum class ApplyOutcome {
  unchanged,     // the mouse already holds what was wanted, or nothing was wanted: nothing written
  written,       // written, and the block read back holds it
  absent,        // no mouse
  accessDenied,  // a mouse this user may not open
  unreadable,    // it did not send its block
  refused,       // it did not accept the write (all attempts)
  mismatch,      // it accepted the write but holds something else
  unconfirmed,   // the write reached it but was never confirmed: it may hold the new settings or the old
};

struct ApplyResult {
  ApplyOutcome outcome = ApplyOutcome::absent;
  MouseConfig held{};  // what the mouse holds afterwards, when it was read
};

// Decides, from what the mouse holds, what it should hold; nothing to leave it alone.
using WantedConfig = std::function<std::optional<MouseConfig>(const MouseConfig& held)>;

// The mouse as the agent uses it. Calls block for the whole exchange, with its protocol waits (which end at once while
// device::WaitsCancelled()); the agent makes them on its device worker, one at a time, with the cross-process lock on
// the mouse held around each.
class MouseLink {
 public:
  virtual ~MouseLink() = default;
  // Opens the mouse, starts its event listener and reads its block (unchanged with held filled on success).
  // arrival waits for a newly plugged mouse to settle first.
  virtual ApplyResult Attach(bool arrival) = 0;
  // The mouse went away: closes what was open.
  virtual void Detach() = 0;
  // Reads the block, asks want, and writes only when the answer differs from what the mouse holds (three attempts),
  // then reads it back.
  virtual ApplyResult Apply(const WantedConfig& want) = 0;
  // Readable when another program may have changed the mouse; -1 when nothing is watched.
  virtual int ChangeFd() const { return -1; }
  // After ChangeFd became readable, with the lock held for the check: what the mouse holds when another program
  // changed it; nothing when it did not (the agent's own write, or no change the tool encodes).
  virtual std::optional<MouseConfig> TakeChange() { return std::nullopt; }
};

// On the device layer with the backend installed (the real mouse or a virtual one). afterWrite runs after each
// write that reached the mouse (the virtual mouse's file is saved there).
std::unique_ptr<MouseLink> MakeDeviceMouseLink(std::function<void()> afterWrite = {});

}  // namespace qm4::agent
