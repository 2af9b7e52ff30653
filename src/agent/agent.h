// The agent: follows the focused application, puts the rule's profile on the mouse when the focus settles, and tells
// the user what the mouse and the agent do. One poll loop over its descriptors decides and answers the bus; the mouse
// is talked to on a device worker of its own, so no protocol wait and no wait for another program's hold on the
// mouse ever keeps the loop from answering or from stopping.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "agent/focus_source.h"
#include "agent/mouse_link.h"
#include "device/device_worker.h"
#include "device/dispatch_queue.h"
#include "session/focus_rules.h"
#include "session/library_watch.h"
#include "session/profile_library.h"

struct sd_bus;

namespace qm4::device {
class HotplugSource;
}

namespace qm4::agent {

class Notifier;
class AgentService;

// What the agent reports about itself (its D-Bus properties).
struct AgentStatus {
  DesktopSupport support = DesktopSupport::unavailable;
  std::string desktop;        // how the focus is followed, or why it is not
  std::string focusedApp;     // as the desktop names it; "" for none or unknown
  std::string activeProfile;  // the profile the mouse holds as far as the agent knows; "" for none known
  bool paused = false;
  bool mousePresent = false;
  std::string lastProblem;  // "" while nothing is wrong
  unsigned writes = 0;      // profiles written to the mouse since start
};

// A one-line summary of a status, as the window shows it.
std::string StatusLine(const AgentStatus& status);

struct AgentOptions {
  bool levelNotices = true;    // the mouse changed its CPI level or polling rate by itself
  bool profileNotices = true;  // a rule switched the profile
  int debounceMs = 300;        // how long the focus must stay before the agent acts
  std::string libraryDir;      // "" for the user's profile library
  std::string rulesPath;       // "" for the user's rules file
  bool watchLibrary = true;    // follow edits of the rules file and the profiles as they happen
};

// The parts the agent runs on. focus and mouse are required; hotplug and bus may be null (no arrival handling; no
// notices and no D-Bus interface).
struct AgentParts {
  std::unique_ptr<FocusSource> focus;
  std::unique_ptr<MouseLink> mouse;
  device::HotplugSource* hotplug = nullptr;
  sd_bus* bus = nullptr;
  bool publish = true;  // with a bus: claim the agent's name and serve its interface
};

class Agent {
 public:
  Agent(AgentParts parts, AgentOptions options);
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Runs until Stop() (0) or until the desktop or the session bus goes away, or the agent's name is taken (1).
  // Blocks; calls every hook on its own thread.
  int Run();
  // Any thread, and from a signal handler.
  void Stop();
  // Any thread.
  AgentStatus Status() const;

  // The loop's thread (the D-Bus methods).
  void Pause();
  void Resume();
  // Reads the rules again and acts on the focused application at once.
  void Reload();

  // Tests: called on the loop's thread after each settled focus has been acted on (the mouse's answer included),
  // with the application.
  void SetSettledHook(std::function<void(const std::string& app)> hook) { settledHook_ = std::move(hook); }
  // Tests: called once the loop is about to sleep for the first time.
  void SetReadyHook(std::function<void()> hook) { readyHook_ = std::move(hook); }
  // Tests: called on the loop's thread after a change of the rules or profiles has been acted on.
  void SetLibraryHook(std::function<void()> hook) { libraryHook_ = std::move(hook); }

 private:
  // A descriptor of the loop and what to do when it is readable; false from onReady ends the loop with 1.
  struct Watched {
    int fd = -1;
    std::function<bool()> onReady;
    const bool* resting = nullptr;  // while *resting, the loop does not poll fd
  };
  // Runs a call of the mouse link on the device worker (which holds the lock on the mouse around it) and hands its
  // result to done on the loop's thread; a result from before a removal of the mouse is marked stale.
  void PostToMouse(std::function<ApplyResult()> call, const std::function<void(const ApplyResult&, bool stale)>& done);
  void LoadRules();
  void OnLibraryChanged(const session::LibraryChanges& changes);
  void AttachMouse(bool arrival, std::function<void()> then = {});
  void OnAttached(const ApplyResult& result);
  void OnMouseChanged();
  void OnFocus(FocusedApp app);
  void OnSettled();
  // Puts the focused application's profile on the mouse when it holds another; then runs once that is decided.
  void ApplyFocused(bool forArrival, std::function<void()> then = {});
  void OnApplied(const std::string& profile, const std::optional<std::string>& refusal, const ApplyResult& result);
  void OnHotplug();
  void OnArrivalGathered();
  void OnMouseEvent(std::uint8_t code, std::uint8_t payload);
  // Shows a problem in the status; notify gives the desktop notice too (once per text).
  void SetProblem(const std::string& problem, bool notify = true);
  // Records why the loop ends as the last problem (main prints it) and gives the exit status 1.
  int Ended(const std::string& why);
  // The device problem is over: the status shows the rules file's problem while there is one, else none.
  void ClearProblem();
  void Publish();
  std::string Describe(ApplyOutcome outcome) const;

  // Declared in the order they may be destroyed in reverse: the queue outlives every thread that posts into it (the
  // device worker, and the mouse's event listener, which parts_.mouse owns and which holds the dispatcher), and the
  // worker, whose jobs use parts_.mouse, goes before it.
  device::DispatchQueue events_;
  AgentParts parts_;
  AgentOptions options_;
  session::FocusRules rules_;       // the rules in force: the last good ones read
  bool rulesBroken_ = false;        // the rules file does not validate (said once, until it does again)
  std::string rulesProblem_;        // why, while it does not
  bool changeCheckPosted_ = false;  // a check of another program's write waits for or runs on the worker
  std::string endReason_;           // why the loop ends, when a watched descriptor ends it
  std::unique_ptr<session::LibraryWatch> libraryWatch_;
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<AgentService> service_;
  int stopFd_ = -1;
  int timerFd_ = -1;    // the focus debounce, armed only while a change waits
  int arrivalFd_ = -1;  // gathers the notices of one plug-in, armed only while they come
  bool attached_ = false;
  int plugGeneration_ = 0;  // counts removals; results of jobs posted before the last one are stale
  int jobsInFlight_ = 0;
  MouseConfig held_{};
  FocusedApp pendingApp_;
  std::function<void(const std::string&)> settledHook_;
  std::function<void()> readyHook_;
  std::function<void()> libraryHook_;

  mutable std::mutex mutex_;  // guards status_ for readers on other threads
  AgentStatus status_;

  std::unique_ptr<device::DeviceWorker> worker_;  // last: destroyed first, joined before anything its jobs use
};

}  // namespace qm4::agent
