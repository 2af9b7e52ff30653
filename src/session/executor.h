// Where the session's device operations run: the device worker in the window and the agent, inline in qm4ctl and
// in the session's own tests.
#pragma once

#include <functional>

namespace qm4::session {

// Runs device jobs one at a time, in order, and hands each one's completion back to the session's thread.
class Executor {
 public:
  virtual ~Executor() = default;
  // job runs with the device lock held, after every job posted before it; done then runs on the session's thread,
  // in order with everything else handed back. False, with neither run, when the executor takes no more jobs.
  virtual bool Run(std::function<void()> job, std::function<void()> done) = 0;
  // Every job posted so far stops waiting for the mouse (it has gone); jobs posted afterwards wait normally.
  virtual void CancelPosted() = 0;
};

// Runs each job and its completion at once, on the calling thread: for a front end that may block (qm4ctl).
class InlineExecutor final : public Executor {
 public:
  bool Run(std::function<void()> job, std::function<void()> done) override {
    job();
    done();
    return true;
  }
  void CancelPosted() override {}
};

}  // namespace qm4::session
