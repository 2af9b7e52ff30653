// sway's IPC framing: "i3-ipc", a 32-bit payload length and a 32-bit type in host byte order, then the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm4::agent {

constexpr std::string_view kIpcMagic = "i3-ipc";
constexpr std::size_t kIpcHeaderSize = 14;
// Event types carry the high bit; 3 is the window event.
constexpr std::uint32_t kIpcWindowEvent = 0x80000003;
// A reply to GET_TREE on a busy desktop is a few hundred kilobytes; nothing the agent reads is larger.
constexpr std::uint32_t kIpcMaxPayload = 8u << 20;

struct IpcMessage {
  std::uint32_t type = 0;
  std::string payload;
};

// The frame of one message.
std::vector<std::uint8_t> EncodeIpcMessage(std::uint32_t type, std::string_view payload);
// Writes one whole message to a blocking socket; false on failure.
bool SendIpcMessage(int fd, std::uint32_t type, std::string_view payload);

// Cuts a byte stream into messages.
class IpcReader {
 public:
  // Appends bytes. False once the stream is not sway's framing (wrong magic, a payload over kIpcMaxPayload): the
  // reader then keeps refusing.
  bool Feed(std::span<const std::uint8_t> bytes);
  // The next complete message, in order.
  std::optional<IpcMessage> Next();

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  bool bad_ = false;
};

}  // namespace qm4::agent
