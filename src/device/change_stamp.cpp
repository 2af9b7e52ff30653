// The change stamp on the mouse's own node, its inotify watch, and the stand-ins inside one process.
#include "device/change_stamp.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "device/transport.h"

namespace qm4::device {

namespace {

// The kernel keeps device nodes' times in clock ticks (4 ms at 250 Hz); a bump waits at most this long for a new one.
constexpr int kBumpGrainAttempts = 25;
constexpr auto kBumpGrainPause = std::chrono::milliseconds(1);

Stamp StampOf(const struct stat& info) {
  return Stamp{static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec),
               static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

MemoryChangeStamp g_processStamp;
ChangeStamp* g_override = nullptr;
std::mutex g_ownMutex;
std::optional<Stamp> g_ownStamp;

}  // namespace

std::optional<Stamp> FileChangeStamp::Read() {
  struct stat info {};
  if (path_.empty() || stat(path_.c_str(), &info) != 0) return std::nullopt;
  return StampOf(info);
}

void FileChangeStamp::Bump() {
  if (path_.empty()) return;
  const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat before {};
  if (fstat(fd, &before) == 0) {
    for (int attempt = 0; attempt < kBumpGrainAttempts; ++attempt) {
      struct stat after {};
      // Setting the times to now needs write permission only; it fails for a user who may not write the mouse, who
      // has then written nothing either.
      if (futimens(fd, nullptr) != 0 || fstat(fd, &after) != 0) break;
      if (!(StampOf(after) == StampOf(before))) break;
      std::this_thread::sleep_for(kBumpGrainPause);
    }
  }
  close(fd);
}

std::optional<Stamp> ReadMouseStamp() {
  if (g_override != nullptr) return g_override->Read();
  const std::string path = ConfigInterfaceLockPath();
  if (path.empty()) return g_processStamp.Read();
  return FileChangeStamp(path).Read();
}

void BumpMouseStamp() {
  if (g_override != nullptr) {
    g_override->Bump();
  } else if (const std::string path = ConfigInterfaceLockPath(); path.empty()) {
    g_processStamp.Bump();
  } else {
    FileChangeStamp(path).Bump();
  }
  const std::optional<Stamp> now = ReadMouseStamp();
  std::lock_guard lock(g_ownMutex);
  g_ownStamp = now;
}

std::optional<Stamp> LastOwnStamp() {
  std::lock_guard lock(g_ownMutex);
  return g_ownStamp;
}

void SetChangeStamp(ChangeStamp* stamp) {
  if (stamp == nullptr) g_processStamp = MemoryChangeStamp{};
  {
    std::lock_guard lock(g_ownMutex);
    g_ownStamp.reset();
  }
  g_override = stamp;
}

namespace {

// inotify on the folder of the followed file.
class InotifyChangeWatch final : public ChangeWatch {
 public:
  InotifyChangeWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~InotifyChangeWatch() override {
    if (fd_ >= 0) close(fd_);
  }
  InotifyChangeWatch(const InotifyChangeWatch&) = delete;
  InotifyChangeWatch& operator=(const InotifyChangeWatch&) = delete;

  int fd() const override { return fd_; }

  void Follow(const std::string& path) override {
    if (fd_ < 0 || path == path_) return;
    path_ = path;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    WatchFile();
    if (folder == folder_ && watch_ >= 0) return;
    if (watch_ >= 0) inotify_rm_watch(fd_, watch_);
    watch_ = -1;
    folder_.clear();
    if (path.empty()) return;
    watch_ = inotify_add_watch(fd_, folder.c_str(), IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO);
    if (watch_ >= 0) folder_ = folder;
  }

  bool TakeChanges() override {
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t got = read(fd_, buffer.data(), buffer.size());
      if (got <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof event);
        const char* name = buffer.data() + at + sizeof(inotify_event);
        const std::size_t room = static_cast<std::size_t>(got - at) - sizeof(inotify_event);
        const std::size_t length = std::min<std::size_t>(event.len, room);
        // Lost events may have been about the mouse.
        if ((event.mask & IN_Q_OVERFLOW) != 0) changed = true;
        if (event.wd == watch_ && !name_.empty() && length > 0 && strnlen(name, length) == name_.size() &&
            name_.compare(0, name_.size(), name, name_.size()) == 0)
          changed = true;
        if (event.wd == fileWatch_ && (event.mask & (IN_ATTRIB | IN_CLOSE_WRITE)) != 0) changed = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      }
    }
    // A file saved by a rename is another inode: the watch moves to it.
    if (changed) WatchFile();
    return changed;
  }

 private:
  // The file itself is watched too, through symbolic links: a node that is a link to the device (as in an emulated
  // /dev) changes where the link points, which its folder does not see.
  // Adding the watch again keeps it for the same inode; the watch on a replaced one ends with that inode.
  void WatchFile() {
    if (path_.empty()) {
      if (fileWatch_ >= 0) inotify_rm_watch(fd_, fileWatch_);
      fileWatch_ = -1;
      return;
    }
    fileWatch_ = inotify_add_watch(fd_, path_.c_str(), IN_ATTRIB | IN_CLOSE_WRITE);
  }

  int fd_ = -1;
  int watch_ = -1;
  int fileWatch_ = -1;
  std::string path_;
  std::string folder_;
  std::string name_;
};

}  // namespace

std::unique_ptr<ChangeWatch> MakeInotifyChangeWatch() {
  return std::make_unique<InotifyChangeWatch>();
}

MemoryChangeWatch::MemoryChangeWatch() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MemoryChangeWatch::~MemoryChangeWatch() {
  if (fd_ >= 0) close(fd_);
}

bool MemoryChangeWatch::TakeChanges() {
  std::uint64_t count = 0;
  return fd_ >= 0 && read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

void MemoryChangeWatch::Notify() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

}  // namespace qm4::device
