// Notices on the session bus, sent asynchronously from the agent's loop.
#include "agent/notifier.h"

namespace qm4::agent {

namespace {

constexpr const char* kAppName = "QM4 Configuration Tool";
constexpr const char* kIcon = "input-mouse";
constexpr int kExpireDefault = -1;

}  // namespace

Notifier::Notifier(sd_bus* bus) : bus_(sd_bus_ref(bus)) {
  for (std::size_t i = 0; i < pending_.size(); ++i)
    pending_[i] = {this, static_cast<NoticeKind>(i)};
}

Notifier::~Notifier() {
  // Dropping a call's slot cancels its callback, which would otherwise reach a destroyed notifier.
  for (Slot& slot : slots_)
    sd_bus_slot_unref(slot.call);
  sd_bus_unref(bus_);
}

void Notifier::Show(NoticeKind kind, const std::string& summary, const std::string& body) {
  Slot& slot = slots_[static_cast<std::size_t>(kind)];
  slot.summary = summary;
  slot.body = body;
  slot.queued = true;
  if (!slot.inFlight) Send(kind);
}

void Notifier::Send(NoticeKind kind) {
  Slot& slot = slots_[static_cast<std::size_t>(kind)];
  if (bus_ == nullptr) return;
  slot.queued = false;
  slot.call = sd_bus_slot_unref(slot.call);
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                         "org.freedesktop.Notifications", "Notify");
  if (r >= 0) {
    r = sd_bus_message_append(call, "susssasa{sv}i", kAppName, slot.id, kIcon, slot.summary.c_str(), slot.body.c_str(),
                              0, 0, kExpireDefault);
  }
  // OnReply runs once, with the reply or an error (no daemon, a timeout).
  if (r >= 0)
    r = sd_bus_call_async(bus_, &slot.call, call, &Notifier::OnReply, &pending_[static_cast<std::size_t>(kind)], 0);
  sd_bus_message_unref(call);
  slot.inFlight = r >= 0;
}

void Notifier::Flush() {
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
