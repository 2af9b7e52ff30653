// A PageHost for page tests: records the level switches, answers them from a script and keeps what each one saw.
#pragma once

#include <vector>

#include "config/mouse_config.h"
#include "ui/pages/page_host.h"

namespace qm4::testing {

// Stands in for the main window's level switch. Installs itself as ui::g_mainWindow for its lifetime.
class FakePageHost final : public ui::PageHost {
 public:
  FakePageHost() : previous_(ui::g_mainWindow) { ui::g_mainWindow = this; }
  ~FakePageHost() override { ui::g_mainWindow = previous_; }
  FakePageHost(const FakePageHost&) = delete;
  FakePageHost& operator=(const FakePageHost&) = delete;

  bool DeviceBusy() const override { return busy; }
  bool SwitchActiveLevel() override {
    ++switches;
    if (switchAnswer) switched.push_back(g_config);
    return switchAnswer;
  }

  // Script: what SwitchActiveLevel answers (false: refused, as while another operation runs).
  bool switchAnswer = true;
  bool busy = false;

  // Record: how many switches were asked for, and g_config as each one that was taken saw it.
  int switches = 0;
  std::vector<MouseConfig> switched;

 private:
  ui::PageHost* previous_;
};

}  // namespace qm4::testing
