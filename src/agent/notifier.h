// Desktop notices through org.freedesktop.Notifications on the session bus.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <systemd/sd-bus.h>

namespace qm4::agent {

// text with the characters that markup gives a meaning (&, <, >, quotes) written as entities.
std::string EscapeMarkup(const std::string& text);

// The kinds of notice; each kind keeps one notice on screen, which the next of its kind replaces.
enum class NoticeKind { level, profile, problem };

// Sends notices without waiting for the daemon: a reply only tells the id that the next notice of the kind replaces.
// A notice asked for while the previous one of its kind awaits its id waits for that id (the newest text wins), so
// notices never stack. Bodies are escaped when the daemon offers body-markup (it then reads them as markup), so
// notices wait for the daemon's capabilities first.
class Notifier {
 public:
  explicit Notifier(sd_bus* bus);
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  void Show(NoticeKind kind, const std::string& summary, const std::string& body);
  // Sends the notices that waited for their predecessor's id. The loop calls it after the bus has been processed.
  void Flush();

 private:
  struct Slot {
    std::uint32_t id = 0;
    bool inFlight = false;
    bool queued = false;
    std::string summary;
    std::string body;
    sd_bus_slot* call = nullptr;  // the call awaiting its reply
  };
  static int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error* error);
  static int OnCapabilities(sd_bus_message* reply, void* userdata, sd_bus_error* error);
  void Send(NoticeKind kind);

  sd_bus* bus_;
  sd_bus_slot* capabilitiesCall_ = nullptr;
  bool capabilitiesKnown_ = false;
  bool markup_ = false;  // the daemon reads bodies as markup
  std::array<Slot, 3> slots_{};
  // One cookie per slot, so that a reply names its kind.
  struct Pending {
    Notifier* self;
    NoticeKind kind;
  };
  std::array<Pending, 3> pending_{};
};

}  // namespace qm4::agent
