// The applications that had the focus lately, newest first, as the agent offers them to the rule picker: in memory
// only, at most kRecentAppsMax, each once.
#pragma once

#include <cstddef>
#include <deque>

#include "agent/focus_source.h"

namespace qm4::agent {

inline constexpr std::size_t kRecentAppsMax = 20;

// The recently focused applications. Not thread-safe: the agent's loop owns it.
class RecentApps {
 public:
  // Puts the application first; one already listed (by its name, without regard to case) moves up. No window and the
  // tool's own windows are not listed.
  void Push(const FocusedApp& app);
  const std::deque<FocusedApp>& List() const { return apps_; }

 private:
  std::deque<FocusedApp> apps_;
};

}  // namespace qm4::agent
