// The X11 pick: a pointer grab with the cursor font's crosshair, and the client window under the click found as
// window managers mark it (the WM_STATE property on it or on a descendant of the frame).
#include "app/window_pick.h"

#include <xcb/xcb.h>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <deque>

namespace qm4::app {

namespace {

constexpr std::uint16_t kCrosshairGlyph = 34;  // XC_crosshair in the cursor font
// How far below the frame the client window is looked for, and how many windows are looked at on the way.
constexpr int kClientDepth = 4;
constexpr int kWindowsLooked = 512;
// WM_CLASS is two short names; anything longer is cut.
constexpr std::uint32_t kClassLongs = 256;

// Interns the atom with only_if_exists off, so the server creates the name when it is absent; a
// failed reply gives XCB_ATOM_NONE, which ClientWindow takes as "no window manager".
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// Asks for zero bytes of the property with any type, so only the reply's type is read:
// XCB_ATOM_NONE there means the window lacks the property.
bool HasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 0), nullptr);
  const bool has = reply != nullptr && reply->type != XCB_ATOM_NONE;
  std::free(reply);
  return has;
}

// The client window of a top-level (frame) window: the window itself or the first descendant, breadth first, that
// carries WM_STATE; the window itself when none does (no window manager).
xcb_window_t ClientWindow(xcb_connection_t* c, xcb_window_t top, xcb_atom_t wmState) {
  if (wmState == XCB_ATOM_NONE || HasProperty(c, top, wmState)) return top;
  std::deque<std::pair<xcb_window_t, int>> queue{{top, 0}};
  int looked = 0;
  // The search stops when the queue empties or after 512 windows in all, counted across every
  // level, whichever comes first.
  while (!queue.empty() && looked < kWindowsLooked) {
    const auto [window, depth] = queue.front();
    queue.pop_front();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    // A window whose tree cannot be read, such as one destroyed meanwhile, is skipped rather than
    // ending the search.
    if (tree == nullptr) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count && looked < kWindowsLooked; ++i, ++looked) {
      if (HasProperty(c, children[i], wmState)) {
        const xcb_window_t found = children[i];
        std::free(tree);
        return found;
      }
      // The top window is depth 0, so windows down to depth 3 are queued and their children are
      // checked, reaching depth 4 below the frame.
      if (depth + 1 < kClientDepth) queue.emplace_back(children[i], depth + 1);
    }
    std::free(tree);
  }
  return top;
}

}  // namespace

// Shared by Start, fd and Take: the connection, the grab and the press that Take waits to see
// released.
struct X11WindowPick::State {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_cursor_t cursor = XCB_NONE;
  bool grabbed = false;
  xcb_window_t chosen = XCB_NONE;
  // Set by a button-1 press; without it a release (for example one left over from the click that
  // began the pick) is ignored.
  bool pressed = false;

  // Ungrab comes before disconnecting so the pointer and keyboard are released even when the pick
  // is abandoned midway; with no connection there is nothing to release.
  ~State() {
    if (c == nullptr) return;
    Ungrab();
    if (cursor != XCB_NONE) xcb_free_cursor(c, cursor);
    xcb_flush(c);
    xcb_disconnect(c);
  }

  void Ungrab() {
    // The grabbed flag makes a second call a no-op, so Take can ungrab on release and again on
    // every result.
    if (!grabbed) return;
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    grabbed = false;
  }

  WindowPickResult Read(xcb_window_t top) const {
    WindowPickResult result;
    result.kind = WindowPickResult::Kind::picked;
    // A press over the root gives child XCB_NONE, so clicking the background yields a picked
    // result with empty names.
    if (top == XCB_NONE) return result;  // the desktop's background
    const xcb_window_t client = ClientWindow(c, top, Atom(c, "WM_STATE"));
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kClassLongs), nullptr);
    // Format 8 is a byte string; any other format leaves instance and app empty.
    if (reply != nullptr && reply->format == 8) {
      const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
      const std::string value(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
      // "instance\0class\0"
      const std::size_t nul = value.find('\0');
      result.instance = value.substr(0, nul);
      if (nul != std::string::npos) {
        const std::string rest = value.substr(nul + 1);
        result.app = rest.substr(0, rest.find('\0'));
      }
      // A WM_CLASS with a single name, e.g. "term\0", gives instance "term" and app "term".
      if (result.app.empty()) result.app = result.instance;
    }
    std::free(reply);
    return result;
  }
};

X11WindowPick::X11WindowPick() : state_(std::make_unique<State>()) {}

X11WindowPick::~X11WindowPick() = default;

bool X11WindowPick::Start(const char* display, std::string* why) {
  int screenNumber = 0;
  state_->c = xcb_connect(display, &screenNumber);
  if (xcb_connection_has_error(state_->c) != 0) {
    xcb_disconnect(state_->c);
    state_->c = nullptr;
    *why = QT_TRANSLATE_NOOP("qm4::app::X11WindowPick", "The X display cannot be reached, so no window can be picked.");
    return false;
  }
  xcb_connection_t* c = state_->c;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Walks to the screen the display name chose, stopping if the server lists fewer screens.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
    xcb_screen_next(&screens);
  state_->root = screens.data->root;

  const xcb_font_t font = xcb_generate_id(c);
  xcb_open_font(c, font, 6, "cursor");
  state_->cursor = xcb_generate_id(c);
  // A black crosshair on a white mask, with the glyph after it as its mask, as the cursor font
  // pairs them.
  xcb_create_glyph_cursor(c, state_->cursor, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF,
                          0xFFFF);
  xcb_close_font(c, font);

  // Only button events are asked of the pointer grab; key presses arrive through the keyboard grab
  // below.
  const auto events = static_cast<std::uint16_t>(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE);
  xcb_grab_pointer_reply_t* grab =
      xcb_grab_pointer_reply(c,
                             xcb_grab_pointer(c, 0, state_->root, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                              XCB_NONE, state_->cursor, XCB_CURRENT_TIME),
                             nullptr);
  const bool ok = grab != nullptr && grab->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(grab);
  if (!ok) {
    *why = QT_TRANSLATE_NOOP("qm4::app::X11WindowPick",
                             "Another program holds the mouse pointer, so no window can be picked now.");
    return false;
  }
  state_->grabbed = true;
  // Esc (any key) cancels; without the keyboard a right click still does.
  std::free(xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 0, state_->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
  xcb_flush(c);
  return true;
}

int X11WindowPick::fd() const {
  return state_->c != nullptr ? xcb_get_file_descriptor(state_->c) : -1;
}

// Drains every queued event without blocking and returns at the first one that settles the pick;
// nullopt means keep waiting.
std::optional<WindowPickResult> X11WindowPick::Take() {
  xcb_connection_t* c = state_->c;
  if (c == nullptr) return std::nullopt;
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    // Masking off the high bit treats events sent by another client the same as the server's own.
    const std::uint8_t type = event->response_type & 0x7F;
    std::optional<WindowPickResult> result;
    if (type == XCB_BUTTON_PRESS) {
      const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
      // Any button but the first (right, middle, wheel) cancels.
      if (press->detail != 1) {
        result = WindowPickResult{WindowPickResult::Kind::cancelled, {}, {}, {}};
      } else {
        state_->pressed = true;
        // Press->child is the root's child under the pointer, the frame when a window manager
        // runs, which Read then searches for the client.
        state_->chosen = press->child;
      }
    } else if (type == XCB_BUTTON_RELEASE && state_->pressed) {
      // Picked on release, so that the click does not reach the window once the grab ends.
      state_->Ungrab();
      result = state_->Read(state_->chosen);
    } else if (type == XCB_KEY_PRESS) {
      result = WindowPickResult{WindowPickResult::Kind::cancelled, {}, {}, {}};
    }
    std::free(event);
    if (result) {
      state_->Ungrab();
      return result;
    }
  }
  // Reached once the queue is empty: a broken connection ends the pick as failed instead of
  // leaving it waiting forever.
  if (xcb_connection_has_error(c) != 0) {
    return WindowPickResult{WindowPickResult::Kind::failed,
                            {},
                            {},
                            QT_TRANSLATE_NOOP("qm4::app::X11WindowPick", "The X display went away.")};
  }
  return std::nullopt;
}

}  // namespace qm4::app
