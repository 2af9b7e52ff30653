// The agent: follows the focused application, puts the rule's profile on the mouse when the focus settles, and tells
// the user what the mouse and the agent do. One thread, one poll loop over its descriptors.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "agent/focus_source.h"
#include "agent/mouse_link.h"
#include "device/dispatch_queue.h"
#include "session/focus_rules.h"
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

  // Tests: called on the loop's thread after each settled focus has been acted on, with the application.
  void SetSettledHook(std::function<void(const std::string& app)> hook) { settledHook_ = std::move(hook); }
  // Tests: called once the loop is about to sleep for the first time.
  void SetReadyHook(std::function<void()> hook) { readyHook_ = std::move(hook); }

 private:
  void LoadRules();
  void OnMouseChanged();
  void AttachMouse(bool arrival);
  void OnFocus(FocusedApp app);
  void OnSettled();
  void ApplyFocused(bool forArrival);
  void OnHotplug();
  void OnArrivalGathered();
  void OnMouseEvent(std::uint8_t code, std::uint8_t payload);
  void SetProblem(const std::string& problem);
  void ClearProblem();
  void Publish();
  std::string Describe(ApplyOutcome outcome) const;

  AgentParts parts_;
  AgentOptions options_;
  session::FocusRules rules_;
  bool rulesOk_ = false;
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<AgentService> service_;
  device::DispatchQueue events_;
  int stopFd_ = -1;
  int timerFd_ = -1;    // the focus debounce, armed only while a change waits
  int arrivalFd_ = -1;  // gathers the notices of one plug-in, armed only while they come
  bool attached_ = false;
  MouseConfig held_{};
  FocusedApp pendingApp_;
  std::function<void(const std::string&)> settledHook_;
  std::function<void()> readyHook_;

  mutable std::mutex mutex_;  // guards status_ for readers on other threads
  AgentStatus status_;
};

}  // namespace qm4::agent
