// The agent on the in-process virtual mouse, on a thread of its own, with a profile library and rules in a temporary
// folder: "game" (3200 CPI on level 1), "work" (800 CPI) and rules Game -> game, Editor -> work, default work.
#pragma once

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "support/recording_sleeper.h"
#include "support/reset.h"

namespace qm4::testing {

// A desktop that reports what the test tells it.
class ScriptedFocus final : public agent::FocusSource {
 public:
  ScriptedFocus() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ScriptedFocus() override { close(fd_); }
  // Any thread.
  void Focus(const std::string& app) {
    {
      std::lock_guard lock(mutex_);
      latest_ = agent::FocusedApp{app, {}};
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
  }
  agent::DesktopSupport support() const override { return agent::DesktopSupport::x11; }
  int fd() const override { return fd_; }
  std::optional<agent::FocusedApp> Take() override {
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
  std::optional<agent::FocusedApp> latest_;
};

inline MouseConfig FactoryConfig() {
  MouseConfig config;
  DecodeConfigFrom(device::VirtualMouse::FactoryBlock(), config);
  return config;
}

inline MouseConfig WithCpi(std::uint16_t cpi) {
  MouseConfig config = FactoryConfig();
  config.activeCpiLevel = 0;
  config.cpi[0].x = cpi;
  config.cpi[0].y = cpi;
  return config;
}

// The CPI of level 1 the mouse stores (the virtual mouse, or the model behind an emulated one).
template <typename Mouse>
int StoredCpi(const Mouse& mouse) {
  MouseConfig config;
  DecodeConfigFrom(mouse.StoredBlock(), config);
  return config.cpi[0].x;
}

// Whole-block writes the mouse received: each wears its memory.
template <typename Mouse>
int BlockWrites(const Mouse& mouse) {
  int writes = 0;
  for (const auto& frame : mouse.Frames()) {
    if (frame.kind == device::MouseModel::Frame::Kind::setFeature && frame.bytes.size() > 1 &&
        frame.bytes[0] == device::kBlockReportId && frame.bytes[1] == device::kCmdWriteBlock)
      ++writes;
  }
  return writes;
}

class AgentFixture : public ::testing::Test {
 protected:
  static constexpr int kGameCpi = 3200;
  static constexpr int kWorkCpi = 800;
  static constexpr auto kWaitCap = std::chrono::seconds(10);

  void SetUp() override {
    ResetProgramState();
    char pattern[] = "/tmp/qm4-agent-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    options_.libraryDir = dir_ + "/profiles";
    options_.rulesPath = dir_ + "/rules.json";
    options_.debounceMs = 300;
    session::ProfileLibrary library(options_.libraryDir);
    ASSERT_EQ(library.Save("game", WithCpi(kGameCpi)), std::nullopt);
    ASSERT_EQ(library.Save("work", WithCpi(kWorkCpi)), std::nullopt);
    session::FocusRules rules{{{"Game", "game"}, {"Editor", "work"}}, "work"};
    ASSERT_EQ(session::SaveFocusRules(options_.rulesPath, rules), std::nullopt);
    // The lock file goes beside the profiles rather than in the user's runtime folder.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    device::SetHidBackend(&mouse_);
    device::SetSleeper(&sleeper_);
  }

  void TearDown() override {
    StopAgent();
    ResetProgramState();
    std::filesystem::remove_all(dir_);
  }

  // Starts the agent on its thread and waits until its loop sleeps.
  void StartAgent(std::unique_ptr<agent::FocusSource> focus, sd_bus* bus = nullptr, bool publish = false) {
    agent::AgentParts parts;
    parts.focus = std::move(focus);
    parts.mouse = makeLink_ ? makeLink_() : agent::MakeDeviceMouseLink();
    parts.hotplug = hotplug_ != nullptr ? hotplug_ : &mouse_.hotplug();
    parts.bus = bus;
    parts.publish = publish;
    agent_ = std::make_unique<agent::Agent>(std::move(parts), options_);
    agent_->SetSettledHook([this](const std::string& app) {
      std::lock_guard lock(mutex_);
      settled_.push_back(app);
      changed_.notify_all();
    });
    agent_->SetReadyHook([this] {
      std::lock_guard lock(mutex_);
      ready_ = true;
      changed_.notify_all();
    });
    thread_ = std::thread([this] { exitCode_ = agent_->Run(); });
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, kWaitCap, [this] { return ready_; }));
  }

  void StopAgent() {
    if (!agent_) return;
    agent_->Stop();
    if (thread_.joinable()) thread_.join();
    agent_.reset();
  }

  // Waits until the agent has acted on `count` settled focus changes in all; returns the last application.
  std::string WaitSettled(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, kWaitCap, [&] { return settled_.size() >= count; }))
        << "the focus did not settle " << count << " times";
    return settled_.empty() ? std::string() : settled_.back();
  }

  std::size_t SettledCount() {
    std::lock_guard lock(mutex_);
    return settled_.size();
  }

  // Waits until a condition on the agent's status holds.
  template <typename Condition>
  bool WaitStatus(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kWaitCap;
    while (std::chrono::steady_clock::now() < end) {
      if (condition(agent_->Status())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string dir_;
  agent::AgentOptions options_;
  device::VirtualMouse mouse_;
  device::HotplugSource* hotplug_ = nullptr;  // another mouse's notices; null for the virtual mouse's
  std::function<std::unique_ptr<agent::MouseLink>()> makeLink_;  // unset: the device layer's
  RecordingSleeper sleeper_;
  std::unique_ptr<agent::Agent> agent_;
  std::thread thread_;
  int exitCode_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> settled_;
  bool ready_ = false;
};

}  // namespace qm4::testing
