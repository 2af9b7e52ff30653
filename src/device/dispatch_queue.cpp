// The hand-over to the user-interface thread: a mutex-guarded queue and an eventfd that says it is not empty.
#include "device/dispatch_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace qm4::device {

// Starts the counter at zero; non-blocking, so Acknowledge's read returns at once instead of
// blocking when nothing was posted.
int MakeEventDescriptor() {
  return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

DispatchQueue::DispatchQueue(const std::function<int()>& makeDescriptor) : fd_(makeDescriptor()) {
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot make the event descriptor that brings the mouse's answers to the window");
  }
}

DispatchQueue::~DispatchQueue() {
  close(fd_);
}

void DispatchQueue::Post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    // The call is queued before the descriptor is signalled, so the thread woken by fd() always
    // finds it in TakeOne.
    calls_.push_back(std::move(call));
  }
  const std::uint64_t one = 1;
  // Each post adds one to the eventfd counter, which stays readable while the counter is nonzero.
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

void DispatchQueue::Acknowledge() {
  std::uint64_t count = 0;
  // One read zeroes the whole counter, so a single acknowledge clears any number of posts.
  [[maybe_unused]] const ssize_t got = read(fd_, &count, sizeof count);
}

std::function<void()> DispatchQueue::TakeOne() {
  std::lock_guard lock(mutex_);
  if (calls_.empty()) return {};
  std::function<void()> call = std::move(calls_.front());
  calls_.pop_front();
  return call;
}

bool DispatchQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return calls_.empty();
}

}  // namespace qm4::device
