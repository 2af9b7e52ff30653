// Jobs on the worker, completions through the queue.
#include "session/worker_executor.h"

#include <utility>

namespace qm4::session {

bool WorkerExecutor::Run(std::function<void()> job, std::function<void()> done) {
  return worker_.Post([job = std::move(job), done = std::move(done), queue = &queue_] {
    job();
    queue->Post(done);
  });
}

}  // namespace qm4::session
