// The agent's loop and its decisions: debounce, rules, the write only when the mouse holds another profile, notices;
// the mouse's calls on the device worker, their results back through the loop's queue.
#include "agent/agent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "agent/agent_service.h"
#include "agent/notifier.h"
#include "config/polling_rates.h"
#include "device/event_listener.h"
#include "device/hotplug.h"
#include "session/translation.h"

namespace qm4::agent {

namespace {

using session::Substitute;
using session::Translate;

std::string LevelText(const MouseConfig& config, std::uint8_t level) {
  const std::string number = std::to_string(level + 1);
  if (level < config.cpi.size()) {
    return Substitute(
        // TRANSLATORS: a notice's title when the mouse switches its CPI level; {x} and {y} are the level's CPI.
        Translate("CPI level {level}: {x} \u00d7 {y}"),
        {{"level", number}, {"x", std::to_string(config.cpi[level].x)}, {"y", std::to_string(config.cpi[level].y)}});
  }
  return Substitute(Translate("CPI level {level}"), {{"level", number}});
}

std::string PollingText(std::uint8_t divisor) {
  if (const std::optional<int> index = PollingIndexOf(divisor)) {
    std::string label = kPollingRates[static_cast<std::size_t>(*index)].label;
    return Substitute(Translate("Polling rate: {rate} Hz"), {{"rate", label.substr(0, label.size() - 2)}});
  }
  return Translate("Polling rate changed");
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
    line = Translate("Paused");
  } else {
    // TRANSLATORS: {desktop} is "X11", "KWin", "GNOME Shell" or "the Wayland compositor (foreign-toplevel list)".
    line = Substitute(Translate("Following the focus on {desktop}"), {{"desktop", SupportName(status.support)}});
    if (!status.focusedApp.empty()) line += " (" + status.focusedApp + ")";
  }
  if (!status.mousePresent) {
    line += Translate("; no mouse connected");
  } else if (status.activeProfile.empty()) {
    line += Translate("; the mouse holds no profile of the library");
  } else {
    line += Substitute(Translate("; the mouse holds \u201c{profile}\u201d"), {{"profile", status.activeProfile}});
  }
  if (!status.lastProblem.empty())
    line += Substitute(Translate(". Problem: {problem}"), {{"problem", status.lastProblem}});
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
  worker_ = std::make_unique<device::DeviceWorker>();
}

Agent::~Agent() {
  // The worker first: a job in flight stops its waits (a wait for the lock ends at once) and it is joined, so no job
  // touches the mouse link or posts a result after this line.
  worker_.reset();
  // Then the listener (the mouse link stops it), which holds a copy of the dispatcher that posts into events_.
  parts_.mouse.reset();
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

void Agent::SetProblem(const std::string& problem, bool notify) {
  {
    const std::lock_guard lock(mutex_);
    if (status_.lastProblem == problem) return;
    status_.lastProblem = problem;
  }
  if (notify && notifier_)
    notifier_->Show(NoticeKind::problem, Translate("Automatic switching of mouse profiles"), problem);
  Publish();
}

void Agent::ClearProblem() {
  {
    const std::lock_guard lock(mutex_);
    if (status_.lastProblem == rulesProblem_) return;
    status_.lastProblem = rulesProblem_;
  }
  Publish();
}

void Agent::LoadRules() {
  session::FocusRules rules;
  if (const std::optional<std::string> refusal = session::LoadFocusRules(options_.rulesPath, rules)) {
    // The rules in force stay: the last good ones, or none when there never were any.
    const bool first = !rulesBroken_;
    rulesBroken_ = true;
    const std::string previous = rulesProblem_;
    // The refusal names the file.
    rulesProblem_ = Substitute(Translate("the rules file cannot be used: {problem}"), {{"problem", *refusal}});
    bool showing = false;
    {
      const std::lock_guard lock(mutex_);
      showing = status_.lastProblem.empty() || status_.lastProblem == previous;
    }
    // Said once: the notice comes when the file stops validating, not again for each broken version of it.
    if (showing || first) SetProblem(rulesProblem_, first);
    return;
  }
  rules_ = std::move(rules);
  if (rulesBroken_) {
    rulesBroken_ = false;
    const std::string previous = std::exchange(rulesProblem_, std::string());
    bool showing = false;
    {
      const std::lock_guard lock(mutex_);
      showing = status_.lastProblem == previous;
    }
    if (showing) ClearProblem();
  }
}

void Agent::OnLibraryChanged(const session::LibraryChanges& changes) {
  if (changes.rules) LoadRules();
  // A profile may now match what the mouse holds, or no longer; the focused application's may have new settings.
  if (attached_) {
    const std::vector<std::string> names = session::ProfileLibrary(options_.libraryDir).HeldBy(held_);
    const std::lock_guard lock(mutex_);
    status_.activeProfile = names.empty() ? std::string() : names.front();
  }
  Publish();
  ApplyFocused(false, [this] {
    if (libraryHook_) libraryHook_();
  });
}

std::string Agent::Describe(ApplyOutcome outcome) const {
  switch (outcome) {
    case ApplyOutcome::absent:
      return Translate("no QM4 mouse is connected");
    case ApplyOutcome::accessDenied:
      return Translate(
          "the mouse is connected, but this user may not open it (the udev rule 60-qm4-config.rules is missing)");
    case ApplyOutcome::unreadable:
      return Translate("the mouse did not send its settings");
    case ApplyOutcome::refused:
      return Translate("the mouse refused the new settings");
    case ApplyOutcome::mismatch:
      return Translate("the mouse holds other settings than were written");
    case ApplyOutcome::unconfirmed:
      return Translate("the mouse did not confirm the new settings: it may hold them or the old ones");
    case ApplyOutcome::unchanged:
    case ApplyOutcome::written:
      break;
  }
  return {};
}

void Agent::PostToMouse(std::function<ApplyResult()> call,
                        const std::function<void(const ApplyResult&, bool stale)>& done) {
  ++jobsInFlight_;
  const int generation = plugGeneration_;
  const bool posted = worker_->Post([this, call = std::move(call), done, generation] {
    ApplyResult result = call();
    events_.Post([this, result, done, generation] {
      --jobsInFlight_;
      done(result, generation != plugGeneration_);
    });
  });
  if (!posted) {
    --jobsInFlight_;
    done(ApplyResult{}, true);
  }
}

void Agent::AttachMouse(bool arrival, std::function<void()> then) {
  PostToMouse([this, arrival] { return parts_.mouse->Attach(arrival); },
              [this, then = std::move(then)](const ApplyResult& result, bool stale) {
                if (!stale) OnAttached(result);
                if (then) then();
              });
}

void Agent::OnAttached(const ApplyResult& result) {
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
  changeCheckPosted_ = true;
  PostToMouse(
      [this] {
        ApplyResult result;
        if (std::optional<MouseConfig> held = parts_.mouse->TakeChange()) {
          result.outcome = ApplyOutcome::written;
          result.held = *held;
        } else {
          result.outcome = ApplyOutcome::unchanged;
        }
        return result;
      },
      [this](const ApplyResult& result, bool stale) {
        changeCheckPosted_ = false;
        if (stale || !attached_ || result.outcome != ApplyOutcome::written) return;
        held_ = result.held;
        const std::vector<std::string> names = session::ProfileLibrary(options_.libraryDir).HeldBy(held_);
        {
          const std::lock_guard lock(mutex_);
          status_.activeProfile = names.empty() ? std::string() : names.front();
        }
        Publish();
      });
}

void Agent::OnFocus(FocusedApp app) {
  {
    const std::lock_guard lock(mutex_);
    status_.focusedApp = app.app;
    // A source's state can change with its news (a desktop script loaded, an extension enabled).
    status_.support = parts_.focus->support();
    status_.desktop = parts_.focus->description();
  }
  if (service_) service_->FocusChanged(app);
  pendingApp_ = std::move(app);
  // The timer runs only while a change waits to settle; each change starts the wait anew.
  Arm(timerFd_, options_.debounceMs);
  Publish();
}

void Agent::OnSettled() {
  ApplyFocused(false, [this, app = pendingApp_.app] {
    if (settledHook_) settledHook_(app);
  });
}

void Agent::ApplyFocused(bool forArrival, std::function<void()> then) {
  const auto done = [&then] {
    if (then) then();
  };
  if (status_.paused || parts_.focus->support() == DesktopSupport::unavailable) return done();
  std::vector<std::string_view> names{pendingApp_.app};
  if (!pendingApp_.instance.empty() && pendingApp_.instance != pendingApp_.app) names.push_back(pendingApp_.instance);
  const std::string profile = session::ProfileForApp(rules_, names);
  if (profile.empty() || profile == session::kKeepCurrent) return done();
  if (forArrival && !attached_) return done();

  // The decision is made again on the worker, from what the mouse holds when its turn comes.
  auto refusal = std::make_shared<std::optional<std::string>>();
  PostToMouse(
      [this, profile, refusal, library = session::ProfileLibrary(options_.libraryDir)] {
        return parts_.mouse->Apply([&](const MouseConfig& held) -> std::optional<MouseConfig> {
          MouseConfig wanted = held;
          *refusal = library.Load(profile, wanted);
          if (*refusal) return std::nullopt;
          return wanted;
        });
      },
      [this, profile, refusal, then = std::move(then)](const ApplyResult& result, bool stale) {
        if (!stale) OnApplied(profile, *refusal, result);
        if (then) then();
      });
}

void Agent::OnApplied(const std::string& profile, const std::optional<std::string>& refusal,
                      const ApplyResult& result) {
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
    SetProblem(Substitute(Translate("the profile \u201c{profile}\u201d cannot be used: {problem}"),
                          {{"profile", profile}, {"problem", *refusal}}));
  } else if (result.outcome == ApplyOutcome::written) {
    ClearProblem();
    if (notifier_ && options_.profileNotices) {
      notifier_->Show(NoticeKind::profile,
                      Substitute(Translate("Mouse profile \u201c{profile}\u201d"), {{"profile", profile}}),
                      pendingApp_.app.empty()
                          ? std::string(Translate("No application has the focus"))
                          : Substitute(Translate("For the focused application {app}"), {{"app", pendingApp_.app}}));
    }
  } else if (result.outcome == ApplyOutcome::unchanged) {
    ClearProblem();
  } else if (result.outcome == ApplyOutcome::absent || result.outcome == ApplyOutcome::accessDenied) {
    // The same for every profile: one notice until the mouse comes or goes, not one per focus change.
    SetProblem(Substitute(Translate("profiles are not switched: {problem}"), {{"problem", Describe(result.outcome)}}));
  } else {
    SetProblem(Substitute(Translate("the profile \u201c{profile}\u201d was not put on the mouse: {problem}"),
                          {{"profile", profile}, {"problem", Describe(result.outcome)}}));
  }
  Publish();
}

void Agent::OnHotplug() {
  for (const device::DeviceNotice& notice : parts_.hotplug->TakeNotices()) {
    if (notice.kind == device::DeviceNotice::Kind::removal) {
      Arm(arrivalFd_, 0);
      if (!attached_ && jobsInFlight_ == 0) continue;
      // What was posted for the mouse that went stops waiting for it; what it finds is of no use any more.
      ++plugGeneration_;
      worker_->CancelPosted();
      worker_->Post([this] { parts_.mouse->Detach(); });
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
  AttachMouse(true, [this] {
    if (attached_) ApplyFocused(true);
  });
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
  if (notifier_ && options_.levelNotices) notifier_->Show(NoticeKind::level, text, Translate("Changed on the mouse"));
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

int Agent::Ended(const std::string& why) {
  // The last word: main prints it on the way out, in place of any earlier problem.
  const std::lock_guard lock(mutex_);
  status_.lastProblem = why;
  return 1;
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
  // Watched before the first read, so that no edit falls between the two.
  if (options_.watchLibrary) {
    libraryWatch_ = std::make_unique<session::LibraryWatch>(options_.rulesPath, options_.libraryDir);
  }
  LoadRules();
  AttachMouse(false);
  // What has the focus now (X11 and the Wayland compositors know it at once; desktop scripts report it soon).
  if (std::optional<FocusedApp> app = parts_.focus->Take()) OnFocus(std::move(*app));

  // Every descriptor the loop sleeps on but the bus's, with what to do when it is readable. Another source of news
  // is one more entry here.
  std::vector<Watched> watched;
  watched.push_back({parts_.focus->fd(), [this] {
                       if (std::optional<FocusedApp> app = parts_.focus->Take()) OnFocus(std::move(*app));
                       // The display went away: the unit starts the agent again in the next session.
                       if (!parts_.focus->broken()) return true;
                       endReason_ = Substitute(Translate("the desktop went away ({desktop} closed the connection)"),
                                               {{"desktop", SupportName(parts_.focus->support())}});
                       return false;
                     }});
  watched.push_back({timerFd_, [this] {
                       std::uint64_t expirations = 0;
                       if (::read(timerFd_, &expirations, sizeof expirations) > 0) OnSettled();
                       return true;
                     }});
  if (parts_.hotplug != nullptr) {
    watched.push_back({parts_.hotplug->fd(), [this] {
                         OnHotplug();
                         return true;
                       }});
  }
  watched.push_back({arrivalFd_, [this] {
                       std::uint64_t expirations = 0;
                       if (::read(arrivalFd_, &expirations, sizeof expirations) > 0) OnArrivalGathered();
                       return true;
                     }});
  if (libraryWatch_ && libraryWatch_->ok()) {
    watched.push_back({libraryWatch_->fd(), [this] {
                         if (const session::LibraryChanges changes = libraryWatch_->Take(); changes.any())
                           OnLibraryChanged(changes);
                         return true;
                       }});
  }
  // Another program wrote the mouse: checked on the device worker, under the lock. The descriptor rests while a check
  // runs, which drains it there.
  if (parts_.mouse->ChangeFd() >= 0) {
    watched.push_back({parts_.mouse->ChangeFd(),
                       [this] {
                         OnMouseChanged();
                         return true;
                       },
                       &changeCheckPosted_});
  }
  // The results of the device worker and the mouse's own events, in order.
  watched.push_back({events_.fd(), [this] {
                       events_.Acknowledge();
                       while (std::function<void()> call = events_.TakeOne())
                         call();
                       return true;
                     }});

  // The stop descriptor, the bus, then the watched ones.
  constexpr std::size_t kStop = 0;
  constexpr std::size_t kBus = 1;
  constexpr std::size_t kFirstWatched = 2;
  std::vector<pollfd> fds(kFirstWatched + watched.size());
  bool ready = false;
  for (;;) {
    fds[kStop] = {stopFd_, POLLIN, 0};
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
    for (std::size_t i = 0; i < watched.size(); ++i) {
      const bool resting = watched[i].resting != nullptr && *watched[i].resting;
      fds[kFirstWatched + i] = {resting ? -1 : watched[i].fd, POLLIN, 0};
    }
    if (!ready) {
      ready = true;
      if (readyHook_) readyHook_();
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      return Ended(Translate("the agent cannot wait for its descriptors"));
    }
    if (fds[kStop].revents != 0) return 0;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (fds[kFirstWatched + i].revents != 0 && !watched[i].onReady()) return Ended(endReason_);
    }
    if (parts_.bus != nullptr) {
      int r = 0;
      while ((r = sd_bus_process(parts_.bus, nullptr)) > 0) {
      }
      if (r < 0) return Ended(Translate("the session bus went away"));
      if (notifier_) notifier_->Flush();
      sd_bus_flush(parts_.bus);
    }
  }
}

}  // namespace qm4::agent
