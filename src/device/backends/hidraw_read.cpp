// The hidraw input wait: poll on the node and the cancel descriptor, retried when a signal interrupts it.
#include "device/backends/hidraw_read.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace qm4::device {

HidResult ReadInputReport(int fd, int cancelFd, std::span<std::uint8_t> report, int timeoutMs, std::size_t* received) {
  if (received) *received = 0;
  if (fd < 0 || cancelFd < 0) return HidResult::failed;

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int waitMs = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
    const int ready = poll(fds, 2, waitMs);
    // A signal handled meanwhile interrupts the wait; it says nothing about the device.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return HidResult::failed;
    if (ready == 0 || (fds[1].revents & POLLIN) != 0) return HidResult::ok;  // timed out, or cancelled
    if ((fds[0].revents & POLLIN) == 0) return HidResult::failed;            // hung up: the device is gone

    const ssize_t got = read(fd, report.data(), report.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // hidraw answers a read on a removed device with EIO: for the reader every error means the device is gone, and
    // so does an end of file, which a node that still exists never reports.
    if (got <= 0) return HidResult::failed;
    if (received) *received = static_cast<std::size_t>(got);
    return HidResult::ok;
  }
}

}  // namespace qm4::device
