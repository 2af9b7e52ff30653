// Counting what a test's virtual mouse was sent.
#pragma once

#include <cstdint>

#include "device/backends/virtual_mouse.h"

namespace qm4::testing {

// The frames that carried a given command byte (byte 1 of a sent feature report).
inline int SentCommands(const device::VirtualMouse& mouse, std::uint8_t command) {
  int count = 0;
  for (const auto& frame : mouse.Frames()) {
    if (frame.kind == device::VirtualMouse::Frame::Kind::setFeature && frame.bytes.size() > 1 &&
        frame.bytes[1] == command)
      ++count;
  }
  return count;
}

}  // namespace qm4::testing
