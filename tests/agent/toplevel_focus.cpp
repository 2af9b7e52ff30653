// Moves the focus on a wlroots compositor by its foreign-toplevel list, as a task bar does: qm4_toplevel_focus APP
// activates the window whose app_id is APP; qm4_toplevel_focus --none closes every window (phoc keeps a minimized
// window activated); qm4_toplevel_focus --list prints the app_ids. Exit status 1 when no window matches (--list:
// never) or the compositor offers no such list.
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

// One window from the compositor's list: the handle is what activate or close is sent on, and
// appId is filled in later by OnAppId.
struct Toplevel {
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  std::string appId;
};

struct Globals {
  zwlr_foreign_toplevel_manager_v1* manager = nullptr;
  wl_seat* seat = nullptr;
  // A std::list, because each Toplevel's address is handed to its listener as data; the addresses
  // must not change while later windows are added, and a list's elements never move.
  std::list<Toplevel> toplevels;
};

// Binds version 1 of the toplevel manager and of the seat, keeping only the first of each kind the
// registry announces.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && globals->manager == nullptr) {
    globals->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistry{&OnGlobal, &OnGlobalRemove};

void OnTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* id) {
  static_cast<Toplevel*>(data)->appId = id;
}
void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnState(void*, zwlr_foreign_toplevel_handle_v1*, wl_array*) {}
void OnDone(void*, zwlr_foreign_toplevel_handle_v1*) {}
void OnClosed(void*, zwlr_foreign_toplevel_handle_v1*) {}
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
// The slots follow the protocol's event order: title, app_id, output_enter, output_leave, state,
// done, closed, parent. OnOutput serves both output events, and only app_id is kept.
constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevel{&OnTitle, &OnAppId, &OnOutput, &OnOutput,
                                                             &OnState, &OnDone,  &OnClosed, &OnParent};

// Each announced window gets an entry in the list, and that entry becomes its listener's data.
void OnNew(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  Toplevel& toplevel = static_cast<Globals*>(data)->toplevels.emplace_back();
  toplevel.handle = handle;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevel, &toplevel);
}
void OnFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
constexpr zwlr_foreign_toplevel_manager_v1_listener kManager{&OnNew, &OnFinished};

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, which keeps it apart from "no match" (1).
  if (argc != 2) return 2;
  const std::string want = argv[1];
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  Globals globals;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &globals);
  // This first roundtrip delivers the registry's globals. Without both a manager and a seat, the
  // program exits with 1.
  wl_display_roundtrip(display);
  if (globals.manager == nullptr || globals.seat == nullptr) return 1;
  zwlr_foreign_toplevel_manager_v1_add_listener(globals.manager, &kManager, &globals);
  // Two roundtrips, so that events sent after the window handles, such as each window's app_id,
  // are dispatched before the list is read.
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  int matched = 0;
  for (const Toplevel& toplevel : globals.toplevels) {
    if (want == "--list") {
      std::printf("%s\n", toplevel.appId.c_str());
      ++matched;
    } else if (want == "--none") {
      zwlr_foreign_toplevel_handle_v1_close(toplevel.handle);
      ++matched;
    } else if (toplevel.appId == want) {
      zwlr_foreign_toplevel_handle_v1_activate(toplevel.handle, globals.seat);
      ++matched;
    }
  }
  // This flushes the activate or close requests, so they reach the compositor before the
  // connection closes.
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  // --list always exits 0. With --none and no windows, nothing is matched, so it exits 1.
  return matched > 0 || want == "--list" ? 0 : 1;
}
