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

// Sleeps for real.
class RealSleeper final : public Sleeper {
 public:
  void Sleep(int ms) override;
};

}  // namespace qm4::device
