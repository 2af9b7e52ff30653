// The sleeper of the start-up benchmarks: sleeps for real and adds up what the protocol asked for, so the report can
// tell the waits from the work.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "device/sleeper.h"

namespace qm4::bench {

// Sleeps as asked and counts the milliseconds.
class CountingSleeper final : public qm4::device::Sleeper {
 public:
  void Sleep(int ms) override {
    totalMs += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  std::atomic<int> totalMs{0};
};

}  // namespace qm4::bench
