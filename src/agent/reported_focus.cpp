// Focus reports from a desktop script, served on the agent's object.
#include "agent/reported_focus.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "agent/agent_service.h"

namespace qm4::agent {

// The eventfd is non-blocking, so Take's read returns at once when nothing was written.
ReportedFocus::ReportedFocus(sd_bus* bus) : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Report", "ss", "", &ReportedFocus::OnReport, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  // Without a bus, or when registration fails, slot_ stays null and ok() reports false.
  if (bus == nullptr ||
      sd_bus_add_object_vtable(bus, &slot_, kAgentObjectPath, kFocusReportInterface, kVtable, this) < 0)
    slot_ = nullptr;
}

ReportedFocus::~ReportedFocus() {
  sd_bus_slot_unref(slot_);
  if (fd_ >= 0) ::close(fd_);
}

void ReportedFocus::Wake() {
  const std::uint64_t one = 1;
  // This adds 1 to the eventfd counter, which keeps fd() readable until Take reads it.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

int ReportedFocus::OnReport(sd_bus_message* call, void* userdata, sd_bus_error*) {
  auto* self = static_cast<ReportedFocus*>(userdata);
  const char* app = nullptr;
  const char* other = nullptr;
  if (const int r = sd_bus_message_read(call, "ss", &app, &other); r < 0) return r;
  // The bus has checked the strings' UTF-8; their length is the caller's.
  FocusedApp report{DesktopName(app), DesktopName(other)};
  // An other name equal to the application adds nothing, so it is cleared. A repeated report then
  // compares equal to the one last taken.
  if (report.instance == report.app) report.instance.clear();
  // Only the newest report is kept; one not yet taken is overwritten.
  self->latest_ = std::move(report);
  self->reported_ = true;
  self->Wake();
  return sd_bus_reply_method_return(call, "");
}

void ReportedFocus::Restate() {
  restate_ = true;
  Wake();
}

std::optional<FocusedApp> ReportedFocus::Take() {
  std::uint64_t count = 0;
  // The read resets the counter, so the fd stops being readable. The count itself is not used.
  [[maybe_unused]] const ssize_t got = ::read(fd_, &count, sizeof count);
  std::optional<FocusedApp> latest = std::exchange(latest_, std::nullopt);
  // A restate with no pending report returns the last taken focus, which is an empty FocusedApp if
  // none was taken yet. Otherwise, a report equal to the last one taken is dropped.
  if (std::exchange(restate_, false) && !latest)
    latest = taken_;
  else if (!latest || (takenOnce_ && *latest == taken_))
    return std::nullopt;
  // This is kept both for the duplicate check and for Restate.
  taken_ = *latest;
  takenOnce_ = true;
  return latest;
}

}  // namespace qm4::agent
