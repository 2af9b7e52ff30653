// The focus as a desktop's own script reports it to the agent's object on the session bus (KWin, GNOME Shell).
#pragma once

#include <systemd/sd-bus.h>

#include <optional>

#include "agent/focus_source.h"

namespace qm4::agent {

// The interface a desktop script calls on the agent's object: Report(s application, s other_name).
constexpr const char* kFocusReportInterface = "com.tarnwell.Qm4Agent.Focus";

// Serves Report on the agent's object and hands the latest report to the loop. Report runs while the loop processes
// the bus; it wakes the loop through fd(), and Take() returns the report once.
class ReportedFocus {
 public:
  explicit ReportedFocus(sd_bus* bus);
  ~ReportedFocus();
  ReportedFocus(const ReportedFocus&) = delete;
  ReportedFocus& operator=(const ReportedFocus&) = delete;

  bool ok() const { return slot_ != nullptr && fd_ >= 0; }
  int fd() const { return fd_; }
  // The newest report since the last call, once.
  std::optional<FocusedApp> Take();
  // A report arrived at least once.
  bool reported() const { return reported_; }
  // Wakes the loop and has Take() give the current focus again, so that the agent reads the source's changed state.
  void Restate();

 private:
  static int OnReport(sd_bus_message* call, void* userdata, sd_bus_error* error);
  void Wake();

  sd_bus_slot* slot_ = nullptr;
  int fd_ = -1;
  std::optional<FocusedApp> latest_;
  FocusedApp taken_;
  bool takenOnce_ = false;
  bool reported_ = false;
  bool restate_ = false;
};

}  // namespace qm4::agent
