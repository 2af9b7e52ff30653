// sway's IPC framing.
#include "agent/sway_ipc.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qm4::agent {

namespace {

// memcpy reads the four bytes from any offset in the byte buffer without an aligned load.
std::uint32_t ReadU32(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);  // host byte order, as sway writes it
  return value;
}

}  // namespace

std::vector<std::uint8_t> EncodeIpcMessage(std::uint32_t type, std::string_view payload) {
  // The frame is the magic, then a 32-bit length at offset 6 and a 32-bit type at offset 10, then
  // the payload from kIpcHeaderSize. A 10-byte payload gives a frame of kIpcHeaderSize + 10 bytes.
  std::vector<std::uint8_t> frame(kIpcHeaderSize + payload.size());
  std::memcpy(frame.data(), kIpcMagic.data(), kIpcMagic.size());
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::memcpy(frame.data() + 6, &length, sizeof length);
  std::memcpy(frame.data() + 10, &type, sizeof type);
  std::memcpy(frame.data() + kIpcHeaderSize, payload.data(), payload.size());
  return frame;
}

bool SendIpcMessage(int fd, std::uint32_t type, std::string_view payload) {
  const std::vector<std::uint8_t> frame = EncodeIpcMessage(type, payload);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE.
    const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // Any error other than EINTR, or a send of zero bytes, returns false and may leave part of the
    // frame sent.
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool IpcReader::Feed(std::span<const std::uint8_t> bytes) {
  if (bad_) return false;
  // Drop what was consumed before growing, so the buffer holds at most one message and a chunk.
  if (start_ > 0) {
    // start_ is the offset of the first byte that Next has not yet returned.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  // Only the header at the front of the buffer is checked here, once enough bytes have arrived.
  // Headers further on are checked by Next.
  const bool wrongMagic = buffer_.size() >= kIpcMagic.size() &&
                          !std::equal(kIpcMagic.begin(), kIpcMagic.end(), buffer_.begin(),
                                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  // An oversized length is rejected as soon as its header is complete, instead of waiting for a
  // payload that may never arrive.
  const bool tooLong = buffer_.size() >= kIpcHeaderSize && ReadU32(buffer_.data() + 6) > kIpcMaxPayload;
  bad_ = wrongMagic || tooLong;
  // Once bad, the reader stays bad: Feed returns false and Next returns nothing from then on.
  if (bad_) buffer_.clear();
  return !bad_;
}

std::optional<IpcMessage> IpcReader::Next() {
  if (bad_) return std::nullopt;
  const std::size_t available = buffer_.size() - start_;
  if (available < kIpcHeaderSize) return std::nullopt;
  const std::uint8_t* header = buffer_.data() + start_;
  if (!std::equal(kIpcMagic.begin(), kIpcMagic.end(), header,
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    bad_ = true;
    return std::nullopt;
  }
  const std::uint32_t length = ReadU32(header + 6);
  if (length > kIpcMaxPayload) {
    bad_ = true;
    return std::nullopt;
  }
  // For a partial payload, start_ is left unchanged, so the same header is parsed again after the
  // next Feed.
  if (available < kIpcHeaderSize + length) return std::nullopt;
  IpcMessage message;
  message.type = ReadU32(header + 10);
  message.payload.assign(reinterpret_cast<const char*>(header + kIpcHeaderSize), length);
  // The consumed bytes stay in the buffer until the next Feed erases them. For a 20-byte payload,
  // start_ advances by kIpcHeaderSize + 20.
  start_ += kIpcHeaderSize + length;
  return message;
}

}  // namespace qm4::agent
