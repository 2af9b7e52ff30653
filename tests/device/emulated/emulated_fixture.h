// A test on the emulated mouse through the production hidapi backend, with the protocol waits recorded.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/backends/hidapi_backend.h"
#include "device/hotplug.h"
#include "device/transport.h"
#include "support/emulated_mouse.h"
#include "support/recording_sleeper.h"
#include "support/reset.h"

namespace qm4::testing {

// Polls pred until it holds or timeoutMs passes; for conditions that other threads make true.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Collects the notices of a started hotplug source until `count` have arrived or timeoutMs passes.
inline std::vector<device::DeviceNotice> TakeNotices(device::HotplugSource& source, std::size_t count,
                                                     int timeoutMs = 5000) {
  std::vector<device::DeviceNotice> notices;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (notices.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{source.fd(), POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    for (auto& notice : source.TakeNotices())
      notices.push_back(std::move(notice));
  }
  return notices;
}

// Program state reset, the bus with the mouse plugged in, the hidapi backend installed and the waits recorded.
// Members are declared so that the bus outlives everything that could hold one of its nodes open.
class EmulatedDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    device::SetHidBackend(backend.get());
    device::SetSleeper(&sleeper);
  }
  // Closes the configuration handle and stops the listener, so no handle outlives the testbed.
  void TearDown() override { ResetProgramState(); }

  // Feature frames the mouse saw, of one kind.
  std::vector<device::MouseModel::Frame> FramesOf(device::MouseModel::Frame::Kind kind) const {
    std::vector<device::MouseModel::Frame> frames = mouse.model().Frames();
    std::erase_if(frames, [kind](const auto& frame) { return frame.kind != kind; });
    return frames;
  }

  EmulatedBus bus;
  mutable EmulatedMouse mouse{bus};
  RecordingSleeper sleeper;
  std::unique_ptr<device::HidBackend> backend = device::MakeHidapiBackend();
};

}  // namespace qm4::testing
