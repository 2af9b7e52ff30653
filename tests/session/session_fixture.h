// The session controller on a virtual mouse, with a view that records what it was told and an executor that the test
// steps by hand, so a notice, an event or an edit can come between a job and its result.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/mouse_config.h"
#include "device/backends/virtual_mouse.h"
#include "device/device_ids.h"
#include "device/transport.h"
#include "session/session_controller.h"
#include "support/recording_sleeper.h"
#include "support/reset.h"
#include "support/sent_commands.h"

namespace qm4::testing {

// Jobs wait until the test runs them; their completions wait until the test delivers them.
class SteppedExecutor final : public session::Executor {
 public:
  bool Run(std::function<void()> job, std::function<void()> done) override {
    jobs_.push_back({std::move(job), std::move(done)});
    return true;
  }
  void CancelPosted() override { ++cancels; }

  // Runs the oldest job that has not run; its completion then waits. False when none waits.
  bool RunJob() {
    for (Entry& entry : jobs_) {
      if (!entry.ran) {
        entry.job();
        entry.ran = true;
        return true;
      }
    }
    return false;
  }
  // Delivers the oldest completion whose job ran. False when none waits.
  bool Deliver() {
    if (jobs_.empty() || !jobs_.front().ran) return false;
    std::function<void()> done = std::move(jobs_.front().done);
    jobs_.pop_front();
    done();
    return true;
  }
  // Runs and delivers everything, including what the completions post.
  void Settle() {
    while (RunJob() || Deliver()) {
    }
  }
  bool Idle() const { return jobs_.empty(); }
  int cancels = 0;

 private:
  struct Entry {
    std::function<void()> job;
    std::function<void()> done;
    bool ran = false;
  };
  std::deque<Entry> jobs_;
};

// Remembers what the session showed. LoadSettings does what the Advanced Sensor page does with an angle it cannot
// show: it puts 0 in g_config.
class RecordingView final : public session::SessionView {
 public:
  void ShowStatus(session::Status shown, bool isBusy, bool offerReadAgain) override {
    status = shown;
    busy = isBusy;
    readAgain = offerReadAgain;
  }
  void ShowFirmware(std::optional<std::uint16_t> version) override { firmware = version; }
  void SetEditable(bool on) override {
    editable = on;
    if (!on) apply = false;
  }
  void LoadSettings() override {
    ++loads;
    if (g_config.angleTuning < -127) g_config.angleTuning = 0;
  }
  void StorePages() override {
    if (pagesShow) g_config = *pagesShow;
  }
  void SetApplyEnabled(bool on) override { apply = on && editable; }
  void ShowDeviceEvent(std::uint8_t code, std::uint8_t payload) override {
    if (code == 6) {
      g_config.pollingDivisor = payload;
      g_appliedConfig.pollingDivisor = payload;
    }
  }
  void ShowProblem(session::Problem problem) override { problems.push_back(problem); }

  std::optional<session::Status> status;
  bool busy = false;
  bool readAgain = false;
  std::optional<std::uint16_t> firmware;
  bool editable = true;
  bool apply = false;
  int loads = 0;
  std::vector<session::Problem> problems;
  // What the pages show, stored on "APPLY"; none keeps g_config.
  std::optional<MouseConfig> pagesShow;
};

inline MouseConfig Held(const device::VirtualMouse& mouse) {
  MouseConfig config;
  DecodeConfigFrom(mouse.StoredBlock(), config);
  return config;
}

class SessionTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetProgramState();
    executor = SteppedExecutor{};
    view = RecordingView{};
    session.emplace(executor, view);
    // The mouse outlives the cases of a table: each case starts with a healthy, plugged-in mouse.
    if (!mouse.Plugged()) mouse.Plug();
    mouse.SetStuckBusy(false);
    mouse.SetRefuseWrite(false);
    mouse.SetBusyPolls(0);
    mouse.FailNextCalls(0, device::HidResult::failed);
    mouse.SetOpenError(device::OpenError::none);
    mouse.SetStoredBlock(device::VirtualMouse::FactoryBlock());
    mouse.ClearFrames();
    device::SetHidBackend(&mouse);
    device::SetSleeper(&sleeper);
    // The applied copy is written as the pages would store it, so "APPLY" has something to compare.
    UpdateApplyHook();
  }
  void TearDown() override {
    session.reset();
    ResetProgramState();
  }

  void UpdateApplyHook() {
    SetApplyStateHook([this](bool on) { view.apply = on && view.editable; });
  }
  // Starts the session and lets its start-up read finish.
  void StartAndSettle() {
    session->Start(true);
    executor.Settle();
  }
  int Sent(std::uint8_t command) const { return qm4::testing::SentCommands(mouse, command); }
  // An arrival or removal notice for one of the mouse's nodes.
  void Notice(device::DeviceNotice::Kind kind) {
    char path[96];
    std::snprintf(path, sizeof path, "/devices/virtual/usb1/0003:%04X:%04X.0001/hidraw/hidraw0",
                  static_cast<unsigned>(device::kVendorId), static_cast<unsigned>(device::kProductId));
    session->OnNotice({kind, path});
  }

  // The session's promise: editable with "APPLY" off means both copies are what the mouse holds, and the status
  // says what is true.
  void ExpectTruthful(const std::string& what) {
    SCOPED_TRACE(what);
    if (view.editable && !view.apply) {
      EXPECT_EQ(g_config, Held(mouse));
      EXPECT_EQ(g_appliedConfig, Held(mouse));
    }
    if (view.editable) {
      EXPECT_TRUE(view.status == session::Status::connected || view.status == session::Status::uncertain ||
                  view.status == session::Status::writeUnconfirmed || view.status == session::Status::changedElsewhere);
    } else {
      EXPECT_NE(view.status, session::Status::connected);
    }
    if (!mouse.Plugged()) {
      EXPECT_EQ(session->state(), session::MouseState::absent);
    }
  }

  device::VirtualMouse mouse;
  RecordingSleeper sleeper;
  SteppedExecutor executor;
  RecordingView view;
  std::optional<session::SessionController> session;
};

}  // namespace qm4::testing
