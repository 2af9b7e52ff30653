// The shared write count: one private file per user in the runtime folder, read and bumped under the device lock.
#include "device/write_counter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace qm4::device {

namespace {

MemoryWriteCounter g_processWriteCounter;
WriteCounter* g_writeCounter = &g_processWriteCounter;

// Opens the counter's file, creating it private; -1 unless it is this user's regular file.
int OpenCounterFile(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

// The count the file holds: nothing when unreadable or of another size; 0 for a new, empty file.
std::optional<std::uint64_t> ReadCount(int fd) {
  std::array<unsigned char, 9> bytes{};
  const ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
  if (got == 0) return 0;
  if (got != 8) return std::nullopt;
  std::uint64_t count = 0;
  for (int i = 7; i >= 0; --i)
    count = (count << 8) | bytes[static_cast<std::size_t>(i)];
  return count;
}

}  // namespace

std::optional<std::uint64_t> FileWriteCounter::Read() {
  const int fd = OpenCounterFile(path_);
  if (fd < 0) return std::nullopt;
  const std::optional<std::uint64_t> count = ReadCount(fd);
  close(fd);
  return count;
}

void FileWriteCounter::Bump() {
  const int fd = OpenCounterFile(path_);
  if (fd < 0) return;
  if (const std::optional<std::uint64_t> count = ReadCount(fd)) {
    std::array<unsigned char, 8> bytes{};
    const std::uint64_t next = *count + 1;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(next >> (8 * i));
    // A short write leaves a file of another size, which reads as unknown: every program then reads before writing.
    [[maybe_unused]] const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), 0);
  }
  close(fd);
}

std::string WriteCounterPath() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeDir == nullptr || runtimeDir[0] != '/') return {};
  return std::string(runtimeDir) + "/qm4-config.writes";
}

void SetWriteCounter(WriteCounter* counter) {
  if (counter == nullptr) g_processWriteCounter = MemoryWriteCounter{};
  g_writeCounter = counter != nullptr ? counter : &g_processWriteCounter;
}

WriteCounter& GetWriteCounter() {
  return *g_writeCounter;
}

}  // namespace qm4::device
