// The agent's reaction time on X11: from a change of _NET_ACTIVE_WINDOW to the first report it sends the mouse, less
// the debounce. The agent runs in process on the virtual mouse, whose backend is wrapped to stamp the first feature
// report after each change. Prints "focus_to_wire_ms MEDIAN MAX" for bench/run.sh; needs an X display.
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "agent/agent.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"
#include "session/focus_rules.h"
#include "session/profile_library.h"

namespace {

using Clock = std::chrono::steady_clock;

// The virtual mouse, with the time of the first feature report sent after Arm().
class StampingBackend final : public qm4::device::HidBackend {
 public:
  // Holds the mouse by reference, so the mouse must outlive this backend and every connection it
  // opens.
  explicit StampingBackend(qm4::device::VirtualMouse& mouse) : mouse_(mouse) {}
  std::vector<qm4::device::HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    return mouse_.Enumerate(vendorId, productId);
  }
  // Each connection the agent opens is wrapped so that its sends can be timed. A failed open
  // returns null, with the error left as the mouse filled it in.
  std::unique_ptr<qm4::device::HidConnection> Open(const std::string& path, qm4::device::OpenError* error) override {
    auto inner = mouse_.Open(path, error);
    if (!inner) return nullptr;
    return std::make_unique<Connection>(std::move(inner), *this);
  }
  // Clearing the stamp to the zero time point lets main read "nothing was sent since Arm" as a
  // stamp still equal to Clock::time_point{}.
  void Arm() {
    stamp_ = Clock::time_point{};
    armed_ = true;
  }
  Clock::time_point stamp() const { return stamp_; }

 private:
  class Connection final : public qm4::device::HidConnection {
   public:
    Connection(std::unique_ptr<qm4::device::HidConnection> inner, StampingBackend& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    qm4::device::HidResult SendFeature(std::span<const std::uint8_t> report) override {
      // exchange(false) lets only the first send after Arm record a time, so later reports of the
      // same switch leave the stamp alone. The time is taken before forwarding, so the mouse's own
      // handling is not counted.
      if (owner_.armed_.exchange(false)) owner_.stamp_ = Clock::now();
      return inner_->SendFeature(report);
    }
    qm4::device::HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
      return inner_->GetFeature(report, received);
    }
    qm4::device::HidResult Read(std::span<std::uint8_t> report, int timeoutMs, std::size_t* received) override {
      return inner_->Read(report, timeoutMs, received);
    }
    void CancelRead() override { inner_->CancelRead(); }

   private:
    std::unique_ptr<qm4::device::HidConnection> inner_;
    StampingBackend& owner_;
  };

  qm4::device::VirtualMouse& mouse_;
  // Both flags are atomic because the agent's thread sends while the main thread arms and reads
  // the stamp.
  std::atomic<bool> armed_{false};
  std::atomic<Clock::time_point> stamp_{};
};

// Returns at once, so the protocol's waits add nothing to the measured lag.
class NoWaits final : public qm4::device::Sleeper {
 public:
  void Sleep(int) override {}
};

// Two windows with a WM_CLASS each, and the root's _NET_ACTIVE_WINDOW set as a window manager sets it.
struct Desktop {
  // Connects at construction to the display named by the environment; Open() checks the result.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_screen_t* screen = nullptr;
  xcb_atom_t active = 0;

  bool Open() {
    if (xcb_connection_has_error(c)) return false;
    // Only the first screen's root is used.
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char* name = "_NET_ACTIVE_WINDOW";
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    active = reply->atom;
    std::free(reply);
    return true;
  }
  xcb_window_t Window(const char* cls) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // WM_CLASS holds instance and class, each NUL-terminated: "Game" gives "Game\0Game\0", 10
    // bytes.
    const std::string value = std::string(cls) + '\0' + cls + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
    // The round trip makes the window and its class exist on the server before the agent can see
    // them.
    Sync();
    return w;
  }
  void Activate(xcb_window_t w) {
    // Format 32 with one element, the window id. The flush sends it without waiting, so the clock
    // started just before covers only the agent's side.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, active, XCB_ATOM_WINDOW, 32, 1, &w);
    xcb_flush(c);
  }
  // GetInputFocus serves only as a round trip; its reply is freed unread.
  void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives 0 changes, which leaves lags empty and ends with exit code 1.
  const int changes = argc > 1 ? std::atoi(argv[1]) : 20;
  Desktop desktop;
  if (!desktop.Open()) {
    std::fprintf(stderr, "qm4_bench_agent: no X display\n");
    return 1;
  }
  char pattern[] = "/tmp/qm4-bench-agent-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  // The agent's runtime files go into the temporary directory, which is removed at the end.
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);

  qm4::MouseConfig game, work;
  qm4::DecodeConfigFrom(qm4::device::VirtualMouse::FactoryBlock(), game);
  work = game;
  // The two profiles differ only in the first CPI entry, so every switch between them gives the
  // mouse something to write.
  game.cpi[0] = {0, 3200, 3200};
  work.cpi[0] = {0, 800, 800};
  qm4::session::ProfileLibrary library(dir + "/profiles");
  if (library.Save("game", game) || library.Save("work", work)) return 1;
  if (qm4::session::SaveFocusRules(dir + "/rules.json", {{{"Game", "game"}, {"Editor", "work"}}, ""})) return 1;

  qm4::device::VirtualMouse mouse;
  StampingBackend backend(mouse);
  NoWaits noWaits;
  // These are set before the agent is built, so its device link opens through the stamping backend
  // without waits.
  qm4::device::SetHidBackend(&backend);
  qm4::device::SetSleeper(&noWaits);

  const xcb_window_t windows[] = {desktop.Window("Game"), desktop.Window("Editor")};
  qm4::agent::AgentOptions options;
  options.libraryDir = dir + "/profiles";
  options.rulesPath = dir + "/rules.json";
  qm4::agent::AgentParts parts;
  parts.focus = qm4::agent::MakeX11FocusSource();
  parts.mouse = qm4::agent::MakeDeviceMouseLink();
  qm4::agent::Agent agent(std::move(parts), options);
  std::atomic<int> settled{0};
  agent.SetSettledHook([&](const std::string&) { ++settled; });
  std::thread loop([&] { agent.Run(); });
  // The focus at start (none) settles first.
  while (settled == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::vector<double> lags;
  for (int i = 0; i < changes; ++i) {
    // Taken before arming and activating, so the wait below ends on this change's settle and not
    // an earlier one.
    const int before = settled;
    backend.Arm();
    const Clock::time_point changed = Clock::now();
    // The focus alternates, Game on even runs and Editor on odd ones, so each change maps to the
    // other profile.
    desktop.Activate(windows[i % 2]);
    while (settled == before)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Clock::time_point wire = backend.stamp();
    if (wire == Clock::time_point{}) continue;  // nothing sent: not a change for the mouse
    // The debounce is subtracted: with debounceMs at 200, a 212.4 ms gap counts as 12.4.
    lags.push_back(std::chrono::duration<double, std::milli>(wire - changed).count() - options.debounceMs);
  }
  agent.Stop();
  loop.join();
  qm4::device::ResetTransportState();
  std::filesystem::remove_all(dir);
  if (lags.empty()) return 1;
  std::sort(lags.begin(), lags.end());
  // For an even count the upper middle is taken: with 20 lags, index 10.
  std::printf("focus_to_wire_ms %.2f %.2f\n", lags[lags.size() / 2], lags.back());
  return 0;
}
