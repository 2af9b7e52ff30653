// Reading /proc/locks and /proc/PID/comm for the holder of a lock.
#include "device/lock_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <vector>

#include "config/text_marks.h"

namespace qm4::device {

namespace {

// /proc/locks is a few lines per lock in the whole system; this bounds what a busy system makes us read.
constexpr std::size_t kLocksReadCap = 1 << 20;

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", begin);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return words;
}

template <typename Number>
bool ParseWhole(std::string_view text, Number& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "MAJ:MIN:INODE", the first two in hex, as the kernel prints the file of a lock.
bool SameFile(std::string_view word, dev_t device, ino_t inode) {
  const std::size_t first = word.find(':');
  const std::size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned int deviceMajor = 0;
  unsigned int deviceMinor = 0;
  unsigned long long number = 0;
  return ParseWhole(word.substr(0, first), deviceMajor, 16) &&
         ParseWhole(word.substr(first + 1, second - first - 1), deviceMinor, 16) &&
         ParseWhole(word.substr(second + 1), number) && deviceMajor == major(device) && deviceMinor == minor(device) &&
         number == inode;
}

// Up to cap bytes of a file in /proc, whose size stat does not tell.
std::string ReadProcFile(const std::string& path, std::size_t cap) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  while (text.size() < cap) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

}  // namespace

std::optional<pid_t> FlockHolderPid(std::string_view locks, dev_t device, ino_t inode) {
  while (!locks.empty()) {
    std::size_t end = locks.find('\n');
    if (end == std::string_view::npos) end = locks.size();
    const std::vector<std::string_view> words = Words(locks.substr(0, end));
    locks.remove_prefix(end < locks.size() ? end + 1 : end);
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:56789 0 EOF"; a waiter's line has "->" after the number.
    if (words.size() < 6 || words[1] != "FLOCK" || !SameFile(words[5], device, inode)) continue;
    pid_t pid = 0;
    if (!ParseWhole(words[4], pid) || pid <= 0) return std::nullopt;
    return pid;
  }
  return std::nullopt;
}

std::optional<LockHolder> FindFlockHolder(const std::string& proc, dev_t device, ino_t inode) {
  const std::optional<pid_t> pid = FlockHolderPid(ReadProcFile(proc + "/locks", kLocksReadCap), device, inode);
  if (!pid) return std::nullopt;
  LockHolder holder{*pid, ReadProcFile(proc + "/" + std::to_string(*pid) + "/comm", 64)};
  if (!holder.program.empty() && holder.program.back() == '\n') holder.program.pop_back();
  // Any process may name itself anything; what reaches a terminal or the window must not act on it.
  for (char& c : holder.program) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return holder;
}

std::optional<LockHolder> FindFlockHolder(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return FindFlockHolder("/proc", info.st_dev, info.st_ino);
}

std::string DescribeLockHolder(const std::optional<LockHolder>& holder) {
  if (!holder) return TranslateText("another program");
  const std::string name = holder->program.empty() ? std::string(TranslateText("another program")) : holder->program;
  return name + " (pid " + std::to_string(holder->pid) + ")";
}

}  // namespace qm4::device
