// The agent's own D-Bus interface on the session bus: its status as properties, and Pause, Resume, Reload and Quit.
#pragma once

#include <string>

#include <systemd/sd-bus.h>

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

 private:
  static int GetProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                         sd_bus_message* reply, void* userdata, sd_bus_error* error);
  static int CallPause(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallResume(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallReload(sd_bus_message* call, void* userdata, sd_bus_error* error);
  static int CallQuit(sd_bus_message* call, void* userdata, sd_bus_error* error);

  sd_bus* bus_;
  Agent& agent_;
  sd_bus_slot* slot_ = nullptr;
  bool named_ = false;
  std::string published_;  // the status last announced, to send changes only
};

}  // namespace qm4::agent
