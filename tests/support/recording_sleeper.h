// A Sleeper that records every requested wait and returns at once, so protocol timing is exact and instant.
#pragma once

#include <mutex>
#include <vector>

#include "device/sleeper.h"

namespace qm4::testing {

class RecordingSleeper final : public device::Sleeper {
 public:
  void Sleep(int ms) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(ms);
  }
  std::vector<int> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  int total() const {
    std::lock_guard lock(mutex_);
    int sum = 0;
    for (int ms : sleeps_)
      sum += ms;
    return sum;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    sleeps_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> sleeps_;
};

}  // namespace qm4::testing
