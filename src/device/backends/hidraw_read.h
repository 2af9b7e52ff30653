// The wait for one input report on a hidraw node, with a descriptor that cancels the wait. Plain POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "device/hid_backend.h"

namespace qm4::device {

// Waits until fd has a report, cancelFd becomes readable or timeoutMs passes (a negative timeout waits without
// limit), then reads one report into `report`. fd should be non-blocking. Signals that interrupt the wait or the
// read are not failures: the wait goes on with what is left of the timeout.
//   ok with *received > 0: a report of that many bytes;
//   ok with *received == 0: cancelled or timed out;
//   failed: the node hung up, reported an error, or a poll or read failed (the device is gone).
// *received is 0 unless a report was read. Blocks the calling thread; cancelFd is only read by poll, never drained.
HidResult ReadInputReport(int fd, int cancelFd, std::span<std::uint8_t> report, int timeoutMs, std::size_t* received);

}  // namespace qm4::device
