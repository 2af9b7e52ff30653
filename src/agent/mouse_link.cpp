// The agent's mouse on the session controller, run inline on the agent's device worker: the window's reads, its one
// write path and success rule, under the lock on the mouse that the worker holds around each call.
#include "agent/mouse_link.h"

#include "device/event_listener.h"
#include "device/operations.h"
#include "device/sleeper.h"
#include "device/transport.h"
#include "session/session_controller.h"

namespace qm4::agent {

namespace {

constexpr int kArrivalSettleMs = 900;

// Runs the session inline, as its only view: the agent says what it found through its status and notices.
class SessionMouseLink final : public MouseLink {
 public:
  explicit SessionMouseLink(std::function<void()> afterWrite) : afterWrite_(std::move(afterWrite)) {
    controller_.WatchChanges(watch_.get());
  }
  ~SessionMouseLink() override { device::StopEventListener(); }

  int ChangeFd() const override { return watch_->fd(); }

  std::optional<MouseConfig> TakeChange() override {
    // On the agent's device worker, which holds the lock on the mouse around this call.
    controller_.OnChangeNotice();
    if (!controller_.changedElsewhere()) return std::nullopt;
    return g_appliedConfig;
  }

  ApplyResult Attach(bool arrival) override {
    // A newly plugged mouse settles before it answers.
    if (arrival) device::GetSleeper().Sleep(kArrivalSettleMs);
    controller_.ReadAgain();
    return Found();
  }

  void Detach() override {
    device::StopEventListener();
    controller_.Forget();
  }

  ApplyResult Apply(const WantedConfig& want) override {
    // A mouse that was missing or closed is tried once more, as the window's "Read Again" does; an open one is read
    // again, since another program may have changed it since.
    if (controller_.Writable()) {
      controller_.Refresh();
    } else {
      controller_.ReadAgain();
    }
    ApplyResult result = Found();
    if (result.outcome != ApplyOutcome::unchanged) return result;
    const std::optional<MouseConfig> wanted = want(result.held);
    if (!wanted || *wanted == result.held) return result;

    const session::WriteResult written = controller_.WriteAndVerify(*wanted);
    const device::WriteOutcome& outcome = controller_.lastWrite();
    if (outcome.delivered && afterWrite_) afterWrite_();
    if (outcome.blockRead) DecodeConfigFrom(outcome.block, result.held);
    result.outcome = OutcomeOf(written);
    return result;
  }

 private:
  // What the session knows of the mouse now, as an outcome with nothing written.
  ApplyResult Found() const {
    ApplyResult result;
    switch (controller_.state()) {
      case session::MouseState::present:
      case session::MouseState::uncertain:
        result.outcome = ApplyOutcome::unchanged;
        result.held = g_appliedConfig;
        break;
      case session::MouseState::unreadable:
        result.outcome = ApplyOutcome::unreadable;
        break;
      case session::MouseState::absent:
      case session::MouseState::arriving:
        result.outcome = controller_.lastReading().accessDenied ? ApplyOutcome::accessDenied : ApplyOutcome::absent;
        break;
    }
    return result;
  }

  // The session's write result as the agent reports it.
  static ApplyOutcome OutcomeOf(session::WriteResult written) {
    switch (written) {
      case session::WriteResult::held:
        return ApplyOutcome::written;
      case session::WriteResult::absent:
      case session::WriteResult::gone:
      case session::WriteResult::cancelled:
        return ApplyOutcome::absent;
      case session::WriteResult::accessDenied:
        return ApplyOutcome::accessDenied;
      case session::WriteResult::notStarted:
      case session::WriteResult::overtaken:
        return ApplyOutcome::unchanged;
      case session::WriteResult::refused:
        return ApplyOutcome::refused;
      case session::WriteResult::unconfirmed:
        return ApplyOutcome::unconfirmed;
      case session::WriteResult::notHeld:
        return ApplyOutcome::mismatch;
      case session::WriteResult::notReadBack:
        return ApplyOutcome::unreadable;
    }
    return ApplyOutcome::refused;
  }

  std::function<void()> afterWrite_;
  std::unique_ptr<device::ChangeWatch> watch_ = device::MakeInotifyChangeWatch();
  session::InlineExecutor executor_;
  // The agent keeps no widgets: its status and notices come from the outcomes above.
  session::QuietView view_;
  session::SessionController controller_{executor_, view_};
};

}  // namespace

std::unique_ptr<MouseLink> MakeDeviceMouseLink(std::function<void()> afterWrite) {
  return std::make_unique<SessionMouseLink>(std::move(afterWrite));
}

}  // namespace qm4::agent
