// The agent's answers while it waits: its D-Bus answer time during a profile switch and after a plug-in with the
// protocol's real waits (in process, on the virtual mouse); SIGTERM to exit and a property read while another process
// holds the mouse (the built qm4-agent on a virtual mouse file that this program locks); a rule edit until the agent
// writes the mouse. Needs a session bus. Prints, for bench/run.sh:
//   bus_idle_worst_ms MS (the longest answer with nothing to do: the machine's own noise), bus_during_switch_ms
//   MEDIAN MAX and bus_after_plug_ms MEDIAN MAX (each switch's or plug-in's longest answer), rule_edit_ms MEDIAN MAX
//   (or "never" when the agent did not act within 2 s), sigterm_held_ms MS, property_held_ms MS, sigterm_idle_ms MS
//   (the same agent stopped with nothing held: its own exit).
//   qm4_bench_agent_waits QM4_AGENT [SWITCHES]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agent/agent.h"
#include "device/backends/virtual_mouse.h"
#include "device/commands.h"
#include "device/transport.h"
#include "session/focus_rules.h"
#include "session/profile_library.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBusName = "com.tarnwell.Qm4Agent";

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A desktop whose focus the benchmark sets.
class ScriptedFocus final : public qm4::agent::FocusSource {
 public:
  ScriptedFocus() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ScriptedFocus() override { close(fd_); }
  void Focus(const std::string& app) {
    {
      std::lock_guard lock(mutex_);
      latest_ = qm4::agent::FocusedApp{app, {}};
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
  }
  qm4::agent::DesktopSupport support() const override { return qm4::agent::DesktopSupport::x11; }
  int fd() const override { return fd_; }
  std::optional<qm4::agent::FocusedApp> Take() override {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
    std::lock_guard lock(mutex_);
    return std::exchange(latest_, std::nullopt);
  }
  bool broken() const override { return false; }
  std::string description() const override { return "scripted"; }

 private:
  int fd_;
  std::mutex mutex_;
  std::optional<qm4::agent::FocusedApp> latest_;
};

// The virtual mouse, with the time of the first block write sent after Arm().
class StampingBackend final : public qm4::device::HidBackend {
 public:
  explicit StampingBackend(qm4::device::VirtualMouse& mouse) : mouse_(mouse) {}
  std::vector<qm4::device::HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    return mouse_.Enumerate(vendorId, productId);
  }
  std::unique_ptr<qm4::device::HidConnection> Open(const std::string& path, qm4::device::OpenError* error) override {
    auto inner = mouse_.Open(path, error);
    if (!inner) return nullptr;
    return std::make_unique<Connection>(std::move(inner), *this);
  }
  std::string LockPath(const qm4::device::HidDeviceEntry& entry) override { return mouse_.LockPath(entry); }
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
      const bool write =
          report.size() > 1 && report[0] == qm4::device::kBlockReportId && report[1] == qm4::device::kCmdWriteBlock;
      if (write && owner_.armed_.exchange(false)) owner_.stamp_ = Clock::now();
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
  std::atomic<bool> armed_{false};
  std::atomic<Clock::time_point> stamp_{};
};

class NoWaits final : public qm4::device::Sleeper {
 public:
  void Sleep(int) override {}
};

// One property read of the agent's status; its time, or nullopt when it failed.
std::optional<double> ReadStatus(sd_bus* bus, std::uint64_t timeoutUsec = 0) {
  if (timeoutUsec != 0) sd_bus_set_method_call_timeout(bus, timeoutUsec);
  sd_bus_error error{};
  char* text = nullptr;
  const Clock::time_point begin = Clock::now();
  const int r = sd_bus_get_property_string(bus, kBusName, "/com/tarnwell/Qm4Agent", "com.tarnwell.Qm4Agent",
                                           "StatusText", &error, &text);
  const double took = Ms(Clock::now() - begin);
  std::free(text);
  sd_bus_error_free(&error);
  if (r < 0) return std::nullopt;
  return took;
}

bool NameOwned(sd_bus* bus) {
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetNameOwner", &error, &reply, "s", kBusName);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return r >= 0;
}

// Reads the status over and over until done() holds; the longest answer.
template <typename Done>
double WorstAnswerUntil(sd_bus* bus, Done done) {
  double worst = 0;
  while (!done()) {
    if (const std::optional<double> took = ReadStatus(bus)) worst = std::max(worst, *took);
  }
  return worst;
}

std::pair<double, double> MedianMax(std::vector<double> values) {
  if (values.empty()) return {-1, -1};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.back()};
}

// The in-process part: answers during switches and after plug-ins with the real waits, and rule edits.
int InProcess(const std::string& dir, int switches) {
  qm4::MouseConfig game, work;
  qm4::DecodeConfigFrom(qm4::device::VirtualMouse::FactoryBlock(), game);
  work = game;
  game.cpi[0] = {0, 3200, 3200};
  work.cpi[0] = {0, 800, 800};
  const std::string profiles = dir + "/profiles";
  const std::string rulesPath = dir + "/rules.json";
  qm4::session::ProfileLibrary library(profiles);
  if (library.Save("game", game) || library.Save("work", work)) return 1;
  if (qm4::session::SaveFocusRules(rulesPath, {{{"Game", "game"}, {"Editor", "work"}}, ""})) return 1;

  qm4::device::VirtualMouse mouse;
  StampingBackend backend(mouse);
  qm4::device::RealSleeper realWaits;
  NoWaits noWaits;
  qm4::device::SetHidBackend(&backend);
  qm4::device::SetSleeper(&realWaits);

  sd_bus* agentBus = nullptr;
  sd_bus* probe = nullptr;
  if (sd_bus_open_user(&agentBus) < 0 || sd_bus_open_user(&probe) < 0) {
    std::fprintf(stderr, "qm4_bench_agent_waits: no session bus\n");
    return 1;
  }
  qm4::agent::AgentOptions options;
  options.libraryDir = profiles;
  options.rulesPath = rulesPath;
  qm4::agent::AgentParts parts;
  auto focusSource = std::make_unique<ScriptedFocus>();
  ScriptedFocus& focus = *focusSource;
  parts.focus = std::move(focusSource);
  parts.mouse = qm4::agent::MakeDeviceMouseLink();
  parts.hotplug = &mouse.hotplug();
  parts.bus = agentBus;
  parts.publish = true;
  qm4::agent::Agent agent(std::move(parts), options);
  std::atomic<int> settled{0};
  agent.SetSettledHook([&](const std::string&) { ++settled; });
  std::thread loop([&] { agent.Run(); });
  while (!NameOwned(probe))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // The machine's own noise: the longest answer over two seconds with nothing to do.
  const Clock::time_point idleFrom = Clock::now();
  const double idle = WorstAnswerUntil(probe, [&] { return Clock::now() - idleFrom > std::chrono::seconds(2); });

  // Switches: the focus alternates between the two rules; the bus is read until the switch is acted on.
  std::vector<double> duringSwitch;
  for (int i = 0; i < switches; ++i) {
    const int before = settled;
    focus.Focus(i % 2 == 0 ? "Game" : "Editor");
    duringSwitch.push_back(WorstAnswerUntil(probe, [&] { return settled > before; }));
  }

  // Plug-ins: read until the agent has read the mouse again and given it the focused application's profile.
  std::vector<double> afterPlug;
  for (int i = 0; i < std::max(3, switches / 4); ++i) {
    mouse.Unplug();
    while (agent.Status().mousePresent)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    mouse.SetStoredBlock(qm4::device::VirtualMouse::FactoryBlock());
    mouse.Plug();
    const Clock::time_point plugged = Clock::now();
    afterPlug.push_back(WorstAnswerUntil(probe, [&] {
      return (agent.Status().mousePresent && !agent.Status().activeProfile.empty()) ||
             Clock::now() - plugged > std::chrono::seconds(5);
    }));
  }

  // Rule edits, without the protocol's waits: from the rules file's replacement to the block write it causes.
  qm4::device::SetSleeper(&noWaits);
  focus.Focus("Other");
  std::vector<double> ruleEdits;
  bool never = false;
  for (int i = 0; i < switches && !never; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the focus settled, the last write done
    backend.Arm();
    const Clock::time_point edited = Clock::now();
    if (qm4::session::SaveFocusRules(rulesPath, {{{"Game", "game"}, {"Other", i % 2 == 0 ? "game" : "work"}}, ""}))
      return 1;
    while (backend.stamp() == Clock::time_point{} && Clock::now() - edited < std::chrono::seconds(2))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (backend.stamp() == Clock::time_point{}) {
      never = true;
    } else {
      ruleEdits.push_back(Ms(backend.stamp() - edited));
    }
  }

  agent.Stop();
  loop.join();
  sd_bus_flush_close_unref(probe);
  qm4::device::ResetTransportState();
  auto [switchMedian, switchMax] = MedianMax(duringSwitch);
  auto [plugMedian, plugMax] = MedianMax(afterPlug);
  std::printf("bus_idle_worst_ms %.2f\n", idle);
  std::printf("bus_during_switch_ms %.2f %.2f\n", switchMedian, switchMax);
  std::printf("bus_after_plug_ms %.2f %.2f\n", plugMedian, plugMax);
  if (never) {
    std::printf("rule_edit_ms never never\n");
  } else {
    auto [editMedian, editMax] = MedianMax(ruleEdits);
    std::printf("rule_edit_ms %.2f %.2f\n", editMedian, editMax);
  }
  // The agent's own bus goes with the agent: it was handed over, not owned here.
  sd_bus_flush_close_unref(agentBus);
  return 0;
}

// The program part: the built agent on a virtual mouse file that this process holds locked for 10 s, as another
// program might. With sigterm, the time from SIGTERM to its exit; else the time of one property read.
std::optional<double> WhileHeld(const std::string& agentPath, const std::string& dir, bool sigterm, bool hold = true) {
  const std::string mouseFile = dir + "/mouse.bin";
  {
    const qm4::ConfigBlock block = qm4::device::VirtualMouse::FactoryBlock();
    FILE* file = std::fopen(mouseFile.c_str(), "wb");
    if (file == nullptr) return std::nullopt;
    std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
  }
  const int held = open(mouseFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (held < 0 || (hold && flock(held, LOCK_EX) != 0)) return std::nullopt;
  std::mutex mutex;
  std::condition_variable measured;
  bool done = false;
  std::thread holder([&] {
    std::unique_lock lock(mutex);
    measured.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
    close(held);
  });

  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "HOME=" + dir};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || text.rfind("DISPLAY=", 0) == 0 ||
        text.rfind("PATH=", 0) == 0)
      env.push_back(text);
  }
  std::vector<char*> envp;
  for (std::string& entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string argument = "--virtual=" + mouseFile;
  std::string program = agentPath;
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);

  std::optional<double> result;
  sd_bus* probe = nullptr;
  if (spawned && sd_bus_open_user(&probe) >= 0) {
    const Clock::time_point started = Clock::now();
    while (!NameOwned(probe) && Clock::now() - started < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Well into its wait for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (sigterm) {
      const Clock::time_point signalled = Clock::now();
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
      result = Ms(Clock::now() - signalled);
    } else {
      result = ReadStatus(probe, 30'000'000);
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  sd_bus_flush_close_unref(probe);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  measured.notify_all();
  holder.join();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qm4_bench_agent_waits QM4_AGENT [SWITCHES]\n");
    return 1;
  }
  const int switches = argc > 2 ? std::atoi(argv[2]) : 20;
  char pattern[] = "/tmp/qm4-bench-waits-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  int code = InProcess(dir + "/in-process", switches);
  if (code == 0) {
    std::filesystem::create_directories(dir + "/program");
    const std::optional<double> sigterm = WhileHeld(argv[1], dir + "/program", true);
    const std::optional<double> property = WhileHeld(argv[1], dir + "/program", false);
    const std::optional<double> sigtermIdle = WhileHeld(argv[1], dir + "/program", true, false);
    if (sigtermIdle) std::printf("sigterm_idle_ms %.2f\n", *sigtermIdle);
    if (sigterm) {
      std::printf("sigterm_held_ms %.2f\n", *sigterm);
    } else {
      std::printf("sigterm_held_ms never\n");
    }
    if (property) {
      std::printf("property_held_ms %.2f\n", *property);
    } else {
      std::printf("property_held_ms never\n");
    }
  }
  std::filesystem::remove_all(dir);
  return code;
}
