// The focused application on X11: _NET_ACTIVE_WINDOW on the root and WM_CLASS on the active window, event driven.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "agent/focus_source.h"
#include "session/translation.h"

namespace qm4::agent {

namespace {

// WM_CLASS is short ("instance\0class\0"); anything longer than this is cut, never read whole.
constexpr std::uint32_t kMaxClassWords = 256;
constexpr xcb_window_t kNoWindow = 0;

// One X connection that watches the root window and the active window for property changes.
class X11FocusSource final : public FocusSource {
 public:
  explicit X11FocusSource(xcb_connection_t* connection) : connection_(connection) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    activeAtom_ = InternAtom("_NET_ACTIVE_WINDOW");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    // The first report is whatever has the focus now.
    Follow(ReadActiveWindow());
    pending_ = true;
  }
  ~X11FocusSource() override { xcb_disconnect(connection_); }

  DesktopSupport support() const override { return DesktopSupport::x11; }
  int fd() const override { return xcb_get_file_descriptor(connection_); }
  bool broken() const override { return xcb_connection_has_error(connection_) != 0; }
  std::string description() const override { return session::Translate("X11: the active window's WM_CLASS"); }

  std::optional<FocusedApp> Take() override {
    std::optional<FocusedApp> latest;
    // The replies read here may bring events into xcb's queue, where the descriptor no longer shows them: drain
    // until a pass finds none.
    for (bool first = true;; first = false) {
      bool any = false;
      bool activeChanged = false;
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        any = true;
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
          const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
          if (notify->window == screen_->root && notify->atom == activeAtom_) activeChanged = true;
          if (notify->window == active_ && notify->atom == XCB_ATOM_WM_CLASS) pending_ = true;
        }
        std::free(event);
      }
      if (!any && !first) break;
      if (activeChanged) {
        const xcb_window_t window = ReadActiveWindow();
        if (window != active_) {
          Follow(window);
          pending_ = true;
        }
      }
      if (pending_ && !broken()) {
        pending_ = false;
        latest = active_ == kNoWindow ? FocusedApp{} : ReadClass(active_);
      }
      if (broken()) return std::nullopt;
    }
    if (!latest || (reportedOnce_ && *latest == reported_)) return std::nullopt;
    reported_ = *latest;
    reportedOnce_ = true;
    return latest;
  }

 private:
  xcb_atom_t InternAtom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{0};
    std::free(reply);
    return atom;
  }

  xcb_window_t ReadActiveWindow() {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, screen_->root, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = kNoWindow;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
      std::memcpy(&window, xcb_get_property_value(reply), sizeof window);
    }
    std::free(reply);
    return window;
  }

  // WM_CLASS ("instance\0class\0"); the instance stands in for a missing class.
  FocusedApp ReadClass(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kMaxClassWords),
        nullptr);
    FocusedApp app;
    if (reply && reply->format == 8) {
      const std::string_view value(static_cast<const char*>(xcb_get_property_value(reply)),
                                   static_cast<std::size_t>(xcb_get_property_value_length(reply)));
      const std::size_t end = value.find('\0');
      const std::string_view instance = value.substr(0, end);
      std::string_view cls = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
      cls = cls.substr(0, cls.find('\0'));
      // STRING properties are Latin-1, though many clients put UTF-8 there: both become valid UTF-8.
      app.app = DesktopName(cls.empty() ? instance : cls);
      app.instance = DesktopName(instance);
    }
    std::free(reply);
    return app;
  }

  // Watches the new active window for WM_CLASS changes and lets go of the old one.
  void Follow(xcb_window_t window) {
    if (active_ != kNoWindow) {
      const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(connection_, active_, XCB_CW_EVENT_MASK, &none);
    }
    active_ = window;
    if (active_ != kNoWindow) {
      const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(connection_, active_, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  xcb_screen_t* screen_ = nullptr;
  xcb_atom_t activeAtom_ = 0;
  xcb_window_t active_ = kNoWindow;
  bool pending_ = false;
  FocusedApp reported_;
  bool reportedOnce_ = false;
};

}  // namespace

std::unique_ptr<FocusSource> MakeX11FocusSource(const char* display) {
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::make_unique<X11FocusSource>(connection);
}

}  // namespace qm4::agent
