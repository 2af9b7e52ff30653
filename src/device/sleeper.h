// The fixed waits of the mouse's protocol go through a Sleeper, so tests can record them instead of waiting.
#pragma once

#include <chrono>

namespace qm4::device {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  // Blocks the calling thread for ms milliseconds (or records the request, in tests).
  virtual void Sleep(int ms) = 0;
};

// Sleeps for real; a wait ends early while waits are cancelled.
class RealSleeper final : public Sleeper {
 public:
  void Sleep(int ms) override;
};

// While set, every RealSleeper wait returns at once and the multi-step operations stop after the transfer in
// flight. Set by the device worker for operations that were cancelled (the mouse went away, the window closes).
void SetWaitsCancelled(bool cancelled);
bool WaitsCancelled();

}  // namespace qm4::device
