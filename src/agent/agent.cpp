// The agent's loop and its decisions: debounce, rules, the write only when the mouse holds another profile, notices.
#include "agent/agent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <array>
#include <cerrno>
#include <cstdint>

#include "agent/agent_service.h"
#include "agent/notifier.h"
#include "config/polling_rates.h"
#include "device/event_listener.h"
#include "device/hotplug.h"

namespace qm4::agent {

namespace {

const char* SupportName(DesktopSupport support) {
  switch (support) {
    case DesktopSupport::x11:
      return "X11";
    case DesktopSupport::sway:
      return "sway";
    case DesktopSupport::unavailable:
      break;
  }
  return "unavailable";
}

std::string LevelText(const MouseConfig& config, std::uint8_t level) {
  std::string text = "CPI level " + std::to_string(level + 1);
  if (level < config.cpi.size()) {
    text += ": " + std::to_string(config.cpi[level].x) + " \u00d7 " + std::to_string(config.cpi[level].y);
  }
  return text;
}

std::string PollingText(std::uint8_t divisor) {
  if (const std::optional<int> index = PollingIndexOf(divisor)) {
    std::string label = kPollingRates[static_cast<std::size_t>(*index)].label;
    return "Polling rate: " + label.substr(0, label.size() - 2) + " Hz";
  }
  return "Polling rate changed";
}

// How long the notices of one plug-in are gathered before the mouse is read.
constexpr int kArrivalGatherMs = 150;

// Starts a one-shot timer, or stops it (0 ms).
void Arm(int timerFd, int ms) {
  itimerspec wait{};
  wait.it_value.tv_sec = ms / 1000;
  wait.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  ::timerfd_settime(timerFd, 0, &wait, nullptr);
}

}  // namespace

std::string StatusLine(const AgentStatus& status) {
  std::string line;
  if (status.support == DesktopSupport::unavailable) {
    line = status.desktop;
  } else if (status.paused) {
    line = "Paused";
  } else {
    line = std::string("Following the focus on ") + SupportName(status.support);
    if (!status.focusedApp.empty()) line += " (" + status.focusedApp + ")";
  }
  line += status.mousePresent
              ? "; the mouse holds " + (status.activeProfile.empty() ? std::string("no profile of the "
                                                                                   "library")
                                                                     : "\u201c" + status.activeProfile + "\u201d")
              : "; no mouse connected";
  if (!status.lastProblem.empty()) line += ". Problem: " + status.lastProblem;
  return line;
}

Agent::Agent(AgentParts parts, AgentOptions options) : parts_(std::move(parts)), options_(std::move(options)) {
  if (options_.libraryDir.empty()) options_.libraryDir = session::ProfileLibraryDir();
  if (options_.rulesPath.empty()) options_.rulesPath = session::FocusRulesPath();
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  arrivalFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  status_.support = parts_.focus->support();
  status_.desktop = parts_.focus->description();
  if (parts_.bus != nullptr) notifier_ = std::make_unique<Notifier>(parts_.bus);
}

Agent::~Agent() {
  device::SetEventDispatcher(nullptr);
  service_.reset();
  notifier_.reset();
  if (stopFd_ >= 0) ::close(stopFd_);
  if (timerFd_ >= 0) ::close(timerFd_);
  if (arrivalFd_ >= 0) ::close(arrivalFd_);
}

void Agent::Stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
}

AgentStatus Agent::Status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

void Agent::Publish() {
  if (service_) service_->Changed();
}

void Agent::SetProblem(const std::string& problem) {
  {
    const std::lock_guard lock(mutex_);
    if (status_.lastProblem == problem) return;
    status_.lastProblem = problem;
  }
  if (notifier_) notifier_->Show(NoticeKind::problem, "Automatic switching of mouse profiles", problem);
  Publish();
}

void Agent::ClearProblem() {
  {
    const std::lock_guard lock(mutex_);
    if (status_.lastProblem.empty()) return;
    status_.lastProblem.clear();
  }
  Publish();
}

void Agent::LoadRules() {
  session::FocusRules rules;
  if (const std::optional<std::string> refusal = session::LoadFocusRules(options_.rulesPath, rules)) {
    rulesOk_ = false;
    rules_ = {};
    SetProblem("the rules file " + options_.rulesPath + " cannot be used: " + *refusal);
    return;
  }
  rules_ = std::move(rules);
  rulesOk_ = true;
  ClearProblem();
}

std::string Agent::Describe(ApplyOutcome outcome) const {
  switch (outcome) {
    case ApplyOutcome::absent:
      return "no QM4 mouse is connected";
    case ApplyOutcome::accessDenied:
      return "the mouse is connected, but this user may not open it (the udev rule 60-qm4-config.rules is missing)";
    case ApplyOutcome::unreadable:
      return "the mouse did not send its settings";
    case ApplyOutcome::refused:
      return "the mouse refused the new settings";
    case ApplyOutcome::mismatch:
      return "the mouse holds other settings than were written";
    case ApplyOutcome::unconfirmed:
      return "the mouse did not confirm the new settings: it may hold them or the old ones";
    case ApplyOutcome::unchanged:
    case ApplyOutcome::written:
      break;
  }
  return {};
}

void Agent::AttachMouse(bool arrival) {
  const ApplyResult result = parts_.mouse->Attach(arrival);
  attached_ = result.outcome == ApplyOutcome::unchanged;
  std::string holds;
  if (attached_) {
    held_ = result.held;
    const std::vector<std::string> names = session::ProfileLibrary(options_.libraryDir).HeldBy(held_);
    if (!names.empty()) holds = names.front();
  }
  {
    const std::lock_guard lock(mutex_);
    status_.mousePresent = attached_ || result.outcome == ApplyOutcome::unreadable;
    status_.activeProfile = holds;
  }
  Publish();
}

void Agent::OnMouseChanged() {
  // Another program wrote the mouse: what the agent believes it holds, and the profile that names it, follow.
  const std::optional<MouseConfig> held = parts_.mouse->TakeChange();
  if (!held || !attached_) return;
  held_ = *held;
  const std::vector<std::string> names = session::ProfileLibrary(options_.libraryDir).HeldBy(held_);
  {
    const std::lock_guard lock(mutex_);
    status_.activeProfile = names.empty() ? std::string() : names.front();
  }
  Publish();
}

void Agent::OnFocus(FocusedApp app) {
  {
    const std::lock_guard lock(mutex_);
    status_.focusedApp = app.app;
  }
  pendingApp_ = std::move(app);
  // The timer runs only while a change waits to settle; each change starts the wait anew.
  Arm(timerFd_, options_.debounceMs);
  Publish();
}

void Agent::OnSettled() {
  ApplyFocused(false);
  if (settledHook_) settledHook_(pendingApp_.app);
}

void Agent::ApplyFocused(bool forArrival) {
  if (status_.paused || !rulesOk_ || parts_.focus->support() == DesktopSupport::unavailable) return;
  std::vector<std::string_view> names{pendingApp_.app};
  if (!pendingApp_.instance.empty() && pendingApp_.instance != pendingApp_.app) names.push_back(pendingApp_.instance);
  const std::string profile = session::ProfileForApp(rules_, names);
  if (profile.empty() || profile == session::kKeepCurrent) return;
  if (forArrival && !attached_) return;

  const session::ProfileLibrary library(options_.libraryDir);
  std::optional<std::string> refusal;
  const ApplyResult result = parts_.mouse->Apply([&](const MouseConfig& held) -> std::optional<MouseConfig> {
    MouseConfig wanted = held;
    refusal = library.Load(profile, wanted);
    if (refusal) return std::nullopt;
    return wanted;
  });
  const bool read = result.outcome == ApplyOutcome::unchanged || result.outcome == ApplyOutcome::written ||
                    result.outcome == ApplyOutcome::refused || result.outcome == ApplyOutcome::mismatch;
  if (read) held_ = result.held;
  attached_ = result.outcome != ApplyOutcome::absent && result.outcome != ApplyOutcome::accessDenied;
  {
    const std::lock_guard lock(mutex_);
    status_.mousePresent = attached_;
    if (refusal) {
      status_.activeProfile.clear();
    } else if (result.outcome == ApplyOutcome::unchanged || result.outcome == ApplyOutcome::written) {
      status_.activeProfile = profile;
    }
    if (result.outcome == ApplyOutcome::written) ++status_.writes;
  }
  if (refusal) {
    SetProblem("the profile \u201c" + profile + "\u201d cannot be used: " + *refusal);
  } else if (result.outcome == ApplyOutcome::written) {
    ClearProblem();
    if (notifier_ && options_.profileNotices) {
      notifier_->Show(NoticeKind::profile, "Mouse profile \u201c" + profile + "\u201d",
                      pendingApp_.app.empty() ? std::string("No application has the focus")
                                              : "For the focused application " + pendingApp_.app);
    }
  } else if (result.outcome == ApplyOutcome::unchanged) {
    ClearProblem();
  } else {
    SetProblem("the profile \u201c" + profile + "\u201d was not put on the mouse: " + Describe(result.outcome));
  }
  Publish();
}

void Agent::OnHotplug() {
  for (const device::DeviceNotice& notice : parts_.hotplug->TakeNotices()) {
    if (notice.kind == device::DeviceNotice::Kind::removal) {
      Arm(arrivalFd_, 0);
      if (!attached_) continue;
      parts_.mouse->Detach();
      attached_ = false;
      {
        const std::lock_guard lock(mutex_);
        status_.mousePresent = false;
        status_.activeProfile.clear();
      }
      Publish();
    } else if (!attached_) {
      // An arrival, or notices were lost: look for the mouse, and give it the focused application's profile.
      // One plug-in gives a notice per node: the mouse is read once, after the last of them.
      Arm(arrivalFd_, kArrivalGatherMs);
    }
  }
}

void Agent::OnArrivalGathered() {
  if (attached_) return;
  AttachMouse(true);
  if (attached_) ApplyFocused(true);
}

void Agent::OnMouseEvent(std::uint8_t code, std::uint8_t payload) {
  std::string text;
  if (code == device::kEventActiveLevel) {
    held_.activeCpiLevel = payload;
    text = LevelText(held_, payload);
  } else if (code == device::kEventPollingRate) {
    held_.pollingDivisor = payload;
    text = PollingText(payload);
  } else {
    return;
  }
  // The mouse now holds something else than the profile the agent knew of.
  {
    const std::lock_guard lock(mutex_);
    status_.activeProfile.clear();
  }
  if (notifier_ && options_.levelNotices) notifier_->Show(NoticeKind::level, text, "Changed on the mouse");
  Publish();
}

void Agent::Pause() {
  {
    const std::lock_guard lock(mutex_);
    status_.paused = true;
  }
  Publish();
}

void Agent::Resume() {
  {
    const std::lock_guard lock(mutex_);
    status_.paused = false;
  }
  ApplyFocused(false);
  Publish();
}

void Agent::Reload() {
  LoadRules();
  ApplyFocused(false);
  Publish();
}

int Agent::Run() {
  if (stopFd_ < 0 || timerFd_ < 0 || arrivalFd_ < 0) return 1;
  device::SetEventDispatcher([this](std::uint8_t code, std::uint8_t payload) {
    events_.Post([this, code, payload] { OnMouseEvent(code, payload); });
  });
  if (parts_.bus != nullptr && parts_.publish) {
    service_ = std::make_unique<AgentService>(parts_.bus, *this);
    if (std::string why; !service_->Start(&why)) {
      SetProblem(why);
      return 1;
    }
  }
  if (parts_.hotplug != nullptr && !parts_.hotplug->Start()) parts_.hotplug = nullptr;
  LoadRules();
  AttachMouse(false);
  // What has the focus now (X11 knows it at once; sway tells it in its first reply).
  if (std::optional<FocusedApp> app = parts_.focus->Take()) OnFocus(std::move(*app));

  enum Slot { kStop, kFocus, kBus, kHotplug, kEvents, kTimer, kArrival, kChange, kSlots };
  bool ready = false;
  for (;;) {
    std::array<pollfd, kSlots> fds{};
    fds[kStop] = {stopFd_, POLLIN, 0};
    fds[kFocus] = {parts_.focus->fd(), POLLIN, 0};
    fds[kBus] = {-1, 0, 0};
    int timeoutMs = -1;
    if (parts_.bus != nullptr) {
      fds[kBus] = {sd_bus_get_fd(parts_.bus), static_cast<short>(sd_bus_get_events(parts_.bus)), 0};
      std::uint64_t usec = UINT64_MAX;
      // An absolute CLOCK_MONOTONIC time, only while a call waits for its reply.
      if (sd_bus_get_timeout(parts_.bus, &usec) >= 0 && usec != UINT64_MAX) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUsec =
            static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
        timeoutMs = usec <= nowUsec ? 0 : static_cast<int>((usec - nowUsec + 999) / 1000);
      }
    }
    fds[kHotplug] = {parts_.hotplug != nullptr ? parts_.hotplug->fd() : -1, POLLIN, 0};
    fds[kEvents] = {events_.fd(), POLLIN, 0};
    fds[kTimer] = {timerFd_, POLLIN, 0};
    fds[kArrival] = {arrivalFd_, POLLIN, 0};
    fds[kChange] = {parts_.mouse->ChangeFd(), POLLIN, 0};
    if (!ready) {
      ready = true;
      if (readyHook_) readyHook_();
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (fds[kStop].revents != 0) return 0;
    if (fds[kFocus].revents != 0) {
      if (std::optional<FocusedApp> app = parts_.focus->Take()) OnFocus(std::move(*app));
      // The display went away: the unit starts the agent again in the next session.
      if (parts_.focus->broken()) return 1;
    }
    if (fds[kTimer].revents != 0) {
      std::uint64_t expirations = 0;
      if (::read(timerFd_, &expirations, sizeof expirations) > 0) OnSettled();
    }
    if (fds[kHotplug].revents != 0) OnHotplug();
    if (fds[kArrival].revents != 0) {
      std::uint64_t expirations = 0;
      if (::read(arrivalFd_, &expirations, sizeof expirations) > 0) OnArrivalGathered();
    }
    if (fds[kChange].revents != 0) OnMouseChanged();
    if (fds[kEvents].revents != 0) {
      events_.Acknowledge();
      while (std::function<void()> call = events_.TakeOne())
        call();
    }
    if (parts_.bus != nullptr) {
      int r = 0;
      while ((r = sd_bus_process(parts_.bus, nullptr)) > 0) {
      }
      // The session bus went away.
      if (r < 0) return 1;
      if (notifier_) notifier_->Flush();
      sd_bus_flush(parts_.bus);
    }
  }
}

}  // namespace qm4::agent
