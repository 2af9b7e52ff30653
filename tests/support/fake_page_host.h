// A PageHost for page tests: records the write-path calls, answers them from a script and keeps what was written.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "config/mouse_config.h"
#include "ui/pages/page_host.h"

namespace qm4::testing {

// Stands in for the main window's write path. Installs itself as ui::g_mainWindow for its lifetime.
class FakePageHost final : public ui::PageHost {
 public:
  enum class Call { kBegin, kWrite, kEnd };

  FakePageHost() : previous_(ui::g_mainWindow) { ui::g_mainWindow = this; }
  ~FakePageHost() override { ui::g_mainWindow = previous_; }
  FakePageHost(const FakePageHost&) = delete;
  FakePageHost& operator=(const FakePageHost&) = delete;

  bool BeginDeviceWrite() override {
    calls.push_back(Call::kBegin);
    return beginAnswer;
  }
  bool DeviceBusy() const override { return busy; }
  // Answers at once, as if the write had already run.
  void WriteConfigWithAttempts(std::function<void(bool written)> done) override {
    calls.push_back(Call::kWrite);
    written.push_back(g_config);
    bool answer = true;
    if (!writeAnswers.empty()) {
      answer = writeAnswers.front();
      writeAnswers.pop_front();
    }
    done(answer);
  }
  void EndDeviceWrite(bool accepted) override {
    calls.push_back(Call::kEnd);
    endFlags.push_back(accepted);
  }

  // Script: what BeginDeviceWrite answers, and the answers of successive writes (true once they run out).
  bool beginAnswer = true;
  bool busy = false;
  std::deque<bool> writeAnswers;

  // Record: every call in order, g_config as each write saw it, the flag of each EndDeviceWrite.
  std::vector<Call> calls;
  std::vector<MouseConfig> written;
  std::vector<bool> endFlags;

 private:
  ui::PageHost* previous_;
};

}  // namespace qm4::testing
