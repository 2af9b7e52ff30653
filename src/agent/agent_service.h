// The agent's own D-Bus interface on the session bus: its status as properties, Pause, Resume, Reload and Quit, and
// for the rule picker the recently focused applications and a wait for the next one.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "agent/recent_apps.h"

namespace qm4::agent {

class Agent;

constexpr const char* kAgentBusName = "com.tarnwell.Qm4Agent";
constexpr const char* kAgentObjectPath = "/com/tarnwell/Qm4Agent";
constexpr const char* kAgentInterface = "com.tarnwell.Qm4Agent";

// Serves the interface for one agent, on the loop's thread.
class AgentService {
 public:
  AgentService(sd_bus* bus, Agent& agent);
  ~AgentService();
  AgentService(const AgentService&) = delete;
  AgentService& operator=(const AgentService&) = delete;

  // Publishes the object and claims the name; false with the reason when another agent has it or the bus refuses.
  bool Start(std::string* why);
  // Sends PropertiesChanged for the properties that changed since the last call.
  void Changed();
  // The focus moved to app: it joins the recent applications and answers the waiting PickApplication calls.
  void FocusChanged(const FocusedApp& app);

  // How long a PickApplication call waits for the focus to move.
  static constexpr std::chrono::seconds kPickWait{5};
  // How many PickApplication calls may wait at once; the oldest is answered "timed out" to make room.
  static constexpr std::size_t kPicksMax = 8;

 private:
  static int GetProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                         sd_bus_message* reply, void* userdata, sd_bus_error* error);
  static int CallPause(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallResume(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallReload(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallQuit(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallRecentApplications(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallPickApplication(sd_bus_message* call, void* userdata, sd_bus_error* error);
  // Answers the waiting picks whose time is up.
  void ExpirePicks();

  // A PickApplication call waiting for the focus to move.
  struct Pick {
    sd_bus_message* call;
    std::chrono::steady_clock::time_point deadline;
  };

  sd_bus* bus_;
  Agent& agent_;
  sd_bus_slot* slot_ = nullptr;
  bool named_ = false;
  std::string published_;  // the status last announced, to send changes only
  RecentApps recent_;
  std::vector<Pick> picks_;
};

}  // namespace qm4::agent
