// The recently focused applications: a short list that moves the newest to the front.
#include "agent/recent_apps.h"

#include <algorithm>
#include <cctype>

#include "session/focus_rules.h"

namespace qm4::agent {

namespace {

bool SameWithoutCase(const std::string& a, const std::string& b) {
  // Each byte is folded on its own, and names of different lengths never match. For example,
  // "Firefox" and "firefox" are the same entry.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void RecentApps::Push(const FocusedApp& app) {
  // A report with no application name is dropped, and so is one whose application or instance is
  // the tool's own window.
  if (app.app.empty() || session::IsOwnWindow(app.app) || session::IsOwnWindow(app.instance)) return;
  const auto same = std::find_if(apps_.begin(), apps_.end(),
                                 [&](const FocusedApp& listed) { return SameWithoutCase(listed.app, app.app); });
  // Erasing and then pushing moves a known name to the front and keeps each name once. The newer
  // report's instance replaces the old one.
  if (same != apps_.end()) apps_.erase(same);
  apps_.push_front(app);
  // Each push adds one entry, so a single pop_back restores the limit.
  if (apps_.size() > kRecentAppsMax) apps_.pop_back();
}

}  // namespace qm4::agent
