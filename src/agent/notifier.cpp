// Notices on the session bus, sent asynchronously from the agent's loop.
#include "agent/notifier.h"

#include <string_view>

namespace qm4::agent {

namespace {

constexpr const char* kAppName = "QM4 Configuration Tool";
constexpr const char* kIcon = "input-mouse";
constexpr int kExpireDefault = -1;

}  // namespace

std::string EscapeMarkup(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

Notifier::Notifier(sd_bus* bus) : bus_(sd_bus_ref(bus)) {
  for (std::size_t i = 0; i < pending_.size(); ++i)
    pending_[i] = {this, static_cast<NoticeKind>(i)};
  if (sd_bus_call_method_async(bus_, &capabilitiesCall_, "org.freedesktop.Notifications",
                               "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "GetCapabilities",
                               &Notifier::OnCapabilities, this, "") < 0)
    capabilitiesKnown_ = true;
}

int Notifier::OnCapabilities(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* self = static_cast<Notifier*>(userdata);
  self->capabilitiesKnown_ = true;  // without an answer the notices go out as plain text
  if (sd_bus_message_is_method_error(reply, nullptr) ||
      sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "s") < 0)
    return 0;
  const char* capability = nullptr;
  while (sd_bus_message_read(reply, "s", &capability) > 0) {
    if (std::string_view(capability) == "body-markup") self->markup_ = true;
  }
  return 0;
}

Notifier::~Notifier() {
  // Dropping a call's slot cancels its callback, which would otherwise reach a destroyed notifier.
  for (Slot& slot : slots_)
    sd_bus_slot_unref(slot.call);
  sd_bus_slot_unref(capabilitiesCall_);
  sd_bus_unref(bus_);
}

void Notifier::Show(NoticeKind kind, const std::string& summary, const std::string& body) {
  Slot& slot = slots_[static_cast<std::size_t>(kind)];
  slot.summary = summary;
  slot.body = body;
  slot.queued = true;
  if (!slot.inFlight && capabilitiesKnown_) Send(kind);
}

void Notifier::Send(NoticeKind kind) {
  Slot& slot = slots_[static_cast<std::size_t>(kind)];
  if (bus_ == nullptr) return;
  slot.queued = false;
  slot.call = sd_bus_slot_unref(slot.call);
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                         "org.freedesktop.Notifications", "Notify");
  // The summary is plain text for every daemon; the body is markup where the daemon says so.
  const std::string body = markup_ ? EscapeMarkup(slot.body) : slot.body;
  if (r >= 0) {
    r = sd_bus_message_append(call, "susssasa{sv}i", kAppName, slot.id, kIcon, slot.summary.c_str(), body.c_str(), 0, 0,
                              kExpireDefault);
  }
  // OnReply runs once, with the reply or an error (no daemon, a timeout).
  if (r >= 0)
    r = sd_bus_call_async(bus_, &slot.call, call, &Notifier::OnReply, &pending_[static_cast<std::size_t>(kind)], 0);
  sd_bus_message_unref(call);
  slot.inFlight = r >= 0;
}

void Notifier::Flush() {
  if (!capabilitiesKnown_) return;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].queued && !slots_[i].inFlight) Send(static_cast<NoticeKind>(i));
  }
}

int Notifier::OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* pending = static_cast<Pending*>(userdata);
  Slot& slot = pending->self->slots_[static_cast<std::size_t>(pending->kind)];
  slot.inFlight = false;  // its slot is released by the next Send: not here, while sd-bus still holds it
  std::uint32_t id = 0;
  if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "u", &id) >= 0) slot.id = id;
  return 0;
}

}  // namespace qm4::agent
