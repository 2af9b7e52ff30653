// Hands work from the device threads to the user-interface thread, in the order it was posted.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace qm4::device {

// Makes the descriptor that signals waiting calls: an eventfd, or -1 with errno set.
int MakeEventDescriptor();

// A first-in first-out queue of calls for the user-interface thread. Any thread posts; the user-interface thread
// watches fd() (it becomes readable while calls wait) and takes them one at a time. The queue's own mutex orders
// everything a call carries, so a thread checker sees the hand-over.
class DispatchQueue {
 public:
  // Throws std::system_error when makeDescriptor fails: without its descriptor the user-interface thread would never
  // learn of a result, so a program cannot start without one (its main says why and ends).
  explicit DispatchQueue(const std::function<int()>& makeDescriptor = MakeEventDescriptor);
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  // Any thread. Never blocks for long.
  void Post(std::function<void()> call);
  // Readable while calls wait.
  int fd() const { return fd_; }
  // Clears fd()'s readiness. Calls posted afterwards make it readable again.
  void Acknowledge();
  // The oldest waiting call, or an empty function.
  std::function<void()> TakeOne();
  bool Empty() const;

 private:
  int fd_ = -1;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace qm4::device
