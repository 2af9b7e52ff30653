// The agent's mouse on the device layer: the window's reads and three-attempt writes, under the process lock.
#include "agent/mouse_link.h"

#include "device/event_listener.h"
#include "device/operations.h"
#include "device/process_lock.h"
#include "device/transport.h"

namespace qm4::agent {

namespace {

constexpr int kReadAttempts = 5;
constexpr int kReadRetryMs = 100;

ApplyOutcome OutcomeOf(const device::MouseReading& reading) {
  if (!reading.opened) return reading.accessDenied ? ApplyOutcome::accessDenied : ApplyOutcome::absent;
  return reading.blockRead ? ApplyOutcome::unchanged : ApplyOutcome::unreadable;
}

class DeviceMouseLink final : public MouseLink {
 public:
  explicit DeviceMouseLink(std::function<void()> afterWrite) : afterWrite_(std::move(afterWrite)) {}
  ~DeviceMouseLink() override { device::StopEventListener(); }

  ApplyResult Attach(bool arrival) override {
    const device::ProcessLock lock;
    const device::MouseReading reading = arrival ? device::ReadMouseOnArrival() : device::ReadMouseAtStartUp();
    ApplyResult result;
    result.outcome = OutcomeOf(reading);
    if (reading.blockRead) DecodeConfigFrom(reading.block, result.held);
    return result;
  }

  void Detach() override {
    device::StopEventListener();
    device::ForgetMouse();
  }

  ApplyResult Apply(const WantedConfig& want) override {
    const device::ProcessLock lock;
    ApplyResult result;
    if (device::g_deviceFound == 0) {
      // Not open (a mouse that was missing or closed at start-up): try once more, as the window does.
      const device::MouseReading reading = device::ReadMouseAtStartUp();
      result.outcome = OutcomeOf(reading);
      if (result.outcome != ApplyOutcome::unchanged) return result;
    }
    device::MouseReading reading;
    for (int attempt = 0; attempt < kReadAttempts && !reading.blockRead; ++attempt) {
      if (attempt > 0) device::GetSleeper().Sleep(kReadRetryMs);
      reading = device::ReadBlockBack();
    }
    if (!reading.blockRead) {
      result.outcome = device::MousePresent() ? ApplyOutcome::unreadable : ApplyOutcome::absent;
      return result;
    }
    DecodeConfigFrom(reading.block, result.held);
    const std::optional<MouseConfig> wanted = want(result.held);
    if (!wanted || *wanted == result.held) {
      result.outcome = ApplyOutcome::unchanged;
      return result;
    }
    const device::WriteOutcome write = device::WriteMouse(*wanted);
    if (!write.opened) {
      result.outcome = write.accessDenied ? ApplyOutcome::accessDenied : ApplyOutcome::absent;
      return result;
    }
    if (!write.written) {
      result.outcome = write.gone ? ApplyOutcome::absent : ApplyOutcome::refused;
      return result;
    }
    if (afterWrite_) afterWrite_();
    // The same success rule as the window: what the mouse sends back is what it holds.
    reading = device::ReadBlockBack();
    if (!reading.blockRead) {
      result.outcome = ApplyOutcome::unreadable;
      return result;
    }
    DecodeConfigFrom(reading.block, result.held);
    result.outcome = result.held == *wanted ? ApplyOutcome::written : ApplyOutcome::mismatch;
    return result;
  }

 private:
  std::function<void()> afterWrite_;
};

}  // namespace

std::unique_ptr<MouseLink> MakeDeviceMouseLink(std::function<void()> afterWrite) {
  return std::make_unique<DeviceMouseLink>(std::move(afterWrite));
}

}  // namespace qm4::agent
