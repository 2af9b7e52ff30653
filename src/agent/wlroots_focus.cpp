// The focused application on the wlroots compositors: zwlr_foreign_toplevel_manager_v1 through libwayland-client,
// the toplevel whose state holds "activated", by its app_id.
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>

#include "agent/focus_source.h"
#include "session/translation.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace qm4::agent {

namespace {

// The newest version whose events the agent knows (3 adds "parent").
constexpr std::uint32_t kManagerVersion = 3;

class WlrootsFocusSource;

// One toplevel as the compositor last described it; its events are applied together on "done".
struct Toplevel {
  // The source that made this entry. OnDone and OnClosed reach the source's list and counters
  // through it, because each handle's listener data is the Toplevel itself.
  WlrootsFocusSource* owner = nullptr;
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  std::string appId;
  // The pending fields collect app_id and state events. OnDone copies them into appId and
  // activated, so Take never sees an update that is only half applied.
  std::string pendingAppId;
  bool activated = false;
  bool pendingActivated = false;
  std::uint64_t activatedAt = 0;  // when it last became activated, to pick the newest if two claim it
};

class WlrootsFocusSource final : public FocusSource {
 public:
  // Takes ownership of display: the destructor disconnects it.
  explicit WlrootsFocusSource(wl_display* display) : display_(display) {}

  // Handles are destroyed before the manager and the registry, and the connection is closed last.
  // This also runs when Start fails, since the factory drops the source and so closes the
  // connection it opened.
  ~WlrootsFocusSource() override {
    for (Toplevel& toplevel : toplevels_)
      zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }

  // Binds the manager and learns the toplevels that exist. False when the compositor does not offer the protocol.
  bool Start() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The first round trip delivers the registry's globals, so OnGlobal has bound the manager by
    // then if the compositor offers it. A null manager_ after it means the protocol is absent.
    if (wl_display_roundtrip(display_) < 0 || manager_ == nullptr) return false;
    // The first round trip brings the toplevels, the second their app_id and state.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) return false;
    // Set so that the first Take reports the current focus, even an empty one, without waiting for
    // a later event.
    changed_ = true;
    return true;
  }

  DesktopSupport support() const override { return DesktopSupport::wlroots; }
  int fd() const override { return wl_display_get_fd(display_); }
  // A protocol error on the connection counts as broken, as do OnFinished and a failed read or
  // dispatch.
  bool broken() const override { return broken_ || wl_display_get_error(display_) != 0; }
  std::string description() const override {
    return session::Translate("the Wayland compositor's foreign-toplevel list (the activated window's app_id)");
  }

  std::optional<FocusedApp> Take() override {
    if (broken()) return std::nullopt;
    // Read what waits without blocking: prepare, read only when the socket has bytes, then dispatch.
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) return Broken();
    }
    // Requests buffered by earlier dispatches, such as the handle destroys sent in OnClosed, go
    // out before the poll.
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    // A zero timeout keeps Take from blocking. With no bytes waiting, the read is cancelled, which
    // a successful prepare_read requires before the next one.
    if (::poll(&fd, 1, 0) > 0) {
      if (wl_display_read_events(display_) < 0) return Broken();
    } else {
      wl_display_cancel_read(display_);
    }
    // Dispatching runs the listeners below, which update toplevels_ and changed_ before the focus
    // is worked out.
    if (wl_display_dispatch_pending(display_) < 0) return Broken();
    if (!changed_) return std::nullopt;
    changed_ = false;
    // No activated toplevel (an empty workspace, the desktop itself): no application has the focus.
    const Toplevel* focused = nullptr;
    // When several toplevels are activated at once, the highest activatedAt wins: with A stamped 1
    // and B stamped 2, B is reported.
    for (const Toplevel& toplevel : toplevels_) {
      if (toplevel.activated && (focused == nullptr || toplevel.activatedAt > focused->activatedAt))
        focused = &toplevel;
    }
    FocusedApp app{focused != nullptr ? focused->appId : std::string(), {}};
    // Only a change in what is reported goes out. Focus moving between two toplevels with the same
    // app_id gives no new report.
    if (reportedOnce_ && app == reported_) return std::nullopt;
    reported_ = app;
    reportedOnce_ = true;
    return app;
  }

 private:
  std::optional<FocusedApp> Broken() {
    broken_ = true;
    return std::nullopt;
  }

  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
    auto* self = static_cast<WlrootsFocusSource*>(data);
    // Only the first manager global is bound; later ones and every other interface are ignored.
    if (self->manager_ != nullptr || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
      return;
    self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &kManagerListener, self);
  }
  static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

  static void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WlrootsFocusSource*>(data);
    // emplace_back into a std::list keeps the element's address fixed while others are added or
    // removed, which the listener's data pointer depends on.
    Toplevel& toplevel = self->toplevels_.emplace_back();
    toplevel.owner = self;
    toplevel.handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, &toplevel);
  }
  static void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    // The compositor stops reporting: nothing more will come on this connection.
    static_cast<WlrootsFocusSource*>(data)->broken_ = true;
  }

  static void OnTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
  static void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    // A null app_id becomes an empty name. The id is passed through DesktopName before it is
    // stored, compared or reported.
    static_cast<Toplevel*>(data)->pendingAppId = DesktopName(appId != nullptr ? appId : "");
  }
  static void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* toplevel = static_cast<Toplevel*>(data);
    // Each state event carries the whole state array, so activated is cleared and set again only
    // if ACTIVATED appears among its uint32 entries.
    toplevel->pendingActivated = false;
    const std::size_t count = states->size / sizeof(std::uint32_t);
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < count; ++i) {
      if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) toplevel->pendingActivated = true;
    }
  }
  static void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* toplevel = static_cast<Toplevel*>(data);
    WlrootsFocusSource* self = toplevel->owner;
    // The stamp rises only on a change from not activated to activated. A toplevel that stays
    // activated keeps its older stamp, and a newly activated one outranks it.
    if (toplevel->pendingActivated && !toplevel->activated) toplevel->activatedAt = ++self->activations_;
    if (toplevel->pendingActivated != toplevel->activated || toplevel->pendingAppId != toplevel->appId)
      self->changed_ = true;
    toplevel->activated = toplevel->pendingActivated;
    toplevel->appId = toplevel->pendingAppId;
  }
  static void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    WlrootsFocusSource* self = static_cast<Toplevel*>(data)->owner;
    self->changed_ = true;
    // The Toplevel that serves as listener data is erased here. self was read from it first, and
    // nothing after this line touches it.
    self->toplevels_.remove_if([&](const Toplevel& toplevel) { return toplevel.handle == handle; });
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
  }
  static void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

  static constexpr wl_registry_listener kRegistryListener{&OnGlobal, &OnGlobalRemove};
  static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{&OnToplevel, &OnFinished};
  // Entries follow the handle's event order: title, app_id, output_enter, output_leave, state,
  // done, closed, parent. OnOutput serves both output events.
  static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevelListener{&OnTitle, &OnAppId, &OnOutput, &OnOutput,
                                                                              &OnState, &OnDone,  &OnClosed, &OnParent};

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
  std::list<Toplevel> toplevels_;  // a list: each listener holds its element's address
  bool changed_ = false;
  bool broken_ = false;
  // Source of activatedAt stamps; it only increases.
  std::uint64_t activations_ = 0;
  FocusedApp reported_;
  bool reportedOnce_ = false;
};

}  // namespace

std::unique_ptr<FocusSource> MakeWlrootsFocusSource(const char* display) {
  wl_display* connection = wl_display_connect(display);
  if (connection == nullptr) return nullptr;
  auto source = std::make_unique<WlrootsFocusSource>(connection);
  // On failure, the null return drops source, whose destructor closes connection.
  if (!source->Start()) return nullptr;
  return source;
}

}  // namespace qm4::agent
