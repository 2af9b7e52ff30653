// The desktop's focus source for this session, the one for desktops that offer none, and the names sources report.
#include "agent/focus_source.h"

#include <systemd/sd-bus.h>
#include <cstdlib>
#include <cstring>

#include "session/translation.h"

namespace qm4::agent {

namespace {

// A desktop that gives no focus reports: it never becomes readable.
class UnavailableFocusSource final : public FocusSource {
 public:
  explicit UnavailableFocusSource(std::string reason) : reason_(std::move(reason)) {}
  DesktopSupport support() const override { return DesktopSupport::unavailable; }
  int fd() const override { return -1; }
  std::optional<FocusedApp> Take() override { return std::nullopt; }
  bool broken() const override { return false; }
  std::string description() const override { return reason_; }

 private:
  std::string reason_;
};

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME"); names compare without regard to case.
bool DesktopIs(std::string_view wanted) {
  std::string_view list = Env("XDG_CURRENT_DESKTOP");
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view name = list.substr(0, colon);
    if (name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), name.size()) == 0) return true;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

// Whether a name has an owner on the bus: what actually answers, rather than what the environment claims.
bool Answers(sd_bus* bus, const char* name) {
  if (bus == nullptr) return false;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  int owned = 0;
  const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", &error, &reply, "s", name);
  if (r >= 0 && sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return r >= 0 && owned != 0;
}

// The length of the valid UTF-8 sequence at the start of text, or 0 when it does not start with one.
std::size_t Utf8SequenceAt(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

const char* SupportName(DesktopSupport support) {
  switch (support) {
    case DesktopSupport::x11:
      return "X11";
    case DesktopSupport::wlroots:
      return session::Translate("the Wayland compositor (foreign-toplevel list)");
    case DesktopSupport::kwin:
      return "KWin";
    case DesktopSupport::gnome:
      return "GNOME Shell";
    case DesktopSupport::unavailable:
      break;
  }
  return session::Translate("unavailable");
}

const char* SupportId(DesktopSupport support) {
  switch (support) {
    case DesktopSupport::x11:
      return "x11";
    case DesktopSupport::wlroots:
      return "wlroots";
    case DesktopSupport::kwin:
      return "kwin";
    case DesktopSupport::gnome:
      return "gnome";
    case DesktopSupport::unavailable:
      break;
  }
  return "unavailable";
}

std::string DesktopName(std::string_view raw) {
  std::string name;
  name.reserve(raw.size());
  while (!raw.empty()) {
    std::size_t length = Utf8SequenceAt(raw);
    std::string_view piece = raw.substr(0, length);
    std::string latin1;
    if (length == 0) {
      // A byte of Latin-1: U+0080 to U+00FF in two bytes.
      const auto byte = static_cast<unsigned char>(raw[0]);
      latin1 = {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
      piece = latin1;
      length = 1;
    }
    if (name.size() + piece.size() > kMaxAppNameBytes) break;  // cut between characters, never inside one
    name.append(piece);
    raw.remove_prefix(length);
  }
  return name;
}

std::unique_ptr<FocusSource> MakeUnavailableFocusSource(std::string reason) {
  return std::make_unique<UnavailableFocusSource>(std::move(reason));
}

std::unique_ptr<FocusSource> MakeSessionFocusSource(sd_bus* bus) {
  const bool wayland = Env("XDG_SESSION_TYPE") == "wayland" || !Env("WAYLAND_DISPLAY").empty();
  if (DesktopIs("KDE") && Answers(bus, "org.kde.KWin")) {
    if (auto source = MakeKWinFocusSource(bus)) return source;
  }
  if (wayland && DesktopIs("GNOME") && Answers(bus, "org.gnome.Shell")) {
    if (auto source = MakeGnomeFocusSource(bus)) return source;
  }
  if (!Env("WAYLAND_DISPLAY").empty()) {
    if (auto source = MakeWlrootsFocusSource()) return source;
    return MakeUnavailableFocusSource(
        session::Translate("switching by application is unavailable on this desktop: it does not tell other programs "
                           "which application has the focus"));
  }
  if (!Env("DISPLAY").empty()) {
    if (auto source = MakeX11FocusSource()) return source;
    return MakeUnavailableFocusSource(
        session::Translate("switching by application is unavailable: the X display cannot be opened"));
  }
  return MakeUnavailableFocusSource(
      session::Translate("switching by application is unavailable: no desktop session was found"));
}

}  // namespace qm4::agent
