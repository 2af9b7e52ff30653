// How many times the tool's programs have changed the mouse's settings, kept beside the device lock, so that a
// program can tell whether another one wrote since it last read the mouse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm4::device {

// A count of the writes (whole blocks and factory resets) made to the mouse by every program that shares it. Called
// only while the device lock is held, so reading and bumping never race another program.
class WriteCounter {
 public:
  virtual ~WriteCounter() = default;
  // The count, or nothing when it cannot be known (then a writer reads the mouse before writing).
  virtual std::optional<std::uint64_t> Read() = 0;
  // Counts one more write.
  virtual void Bump() = 0;
};

// A counter inside one process: the demo and the tests, whose mouse no other program reaches.
class MemoryWriteCounter final : public WriteCounter {
 public:
  std::optional<std::uint64_t> Read() override { return count_; }
  void Bump() override { ++count_; }

 private:
  std::uint64_t count_ = 0;
};

// A counter in a small file that every program of this user shares (eight bytes, little-endian). A file that cannot
// be opened, is not this user's regular file or holds anything else counts as unknown.
class FileWriteCounter final : public WriteCounter {
 public:
  explicit FileWriteCounter(std::string path) : path_(std::move(path)) {}
  std::optional<std::uint64_t> Read() override;
  void Bump() override;

 private:
  std::string path_;
};

// qm4-config.writes in $XDG_RUNTIME_DIR; empty when that is unset or not an absolute path.
std::string WriteCounterPath();

// The counter the operations use. Starts as a MemoryWriteCounter of the process; the programs on the real mouse
// install a FileWriteCounter. Null restores that default, counting from 0 again.
void SetWriteCounter(WriteCounter* counter);
WriteCounter& GetWriteCounter();

}  // namespace qm4::device
