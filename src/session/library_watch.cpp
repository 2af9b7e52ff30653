// The library's inotify watches, their re-arming when folders come and go, and the settle timer.
#include "session/library_watch.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

namespace qm4::session {

namespace {

constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// True when the folder `made` is `target` or one of its parents.
bool OnTheWay(const std::string& made, const std::string& target) {
  return target == made || (target.size() > made.size() && target.starts_with(made) && target[made.size()] == '/');
}

// A profile of the library as its file is named: NAME.json, never a hidden file (the temporary files of a save are).
bool IsProfileFile(std::string_view name) {
  constexpr std::string_view kSuffix = ".json";
  return !name.empty() && name.front() != '.' && name.size() > kSuffix.size() && name.ends_with(kSuffix);
}

}  // namespace

LibraryWatch::LibraryWatch(const std::string& rulesPath, std::string profilesDir, std::chrono::milliseconds settle)
    : profilesDir_(std::move(profilesDir)), settle_(settle) {
  while (profilesDir_.size() > 1 && profilesDir_.back() == '/')
    profilesDir_.pop_back();
  if (const std::size_t slash = rulesPath.find_last_of('/'); slash != std::string::npos) {
    rulesFolder_ = slash == 0 ? "/" : rulesPath.substr(0, slash);
    rulesName_ = rulesPath.substr(slash + 1);
  }
  inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  if (inotifyFd_ < 0 || timerFd_ < 0 || epoll < 0) {
    if (epoll >= 0) close(epoll);
    return;
  }
  for (const int watched : {inotifyFd_, timerFd_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = watched;
    if (epoll_ctl(epoll, EPOLL_CTL_ADD, watched, &event) != 0) {
      close(epoll);
      return;
    }
  }
  fd_ = epoll;
  Rearm();
}

LibraryWatch::~LibraryWatch() {
  for (const int fd : {fd_, inotifyFd_, timerFd_}) {
    if (fd >= 0) close(fd);
  }
}

void LibraryWatch::WatchFolderOrParent(const std::string& folder, Role role) {
  if (folder.empty() || folder.front() != '/') return;
  std::string watched = folder;
  unsigned roleHere = role;
  // A missing folder is taken up when a parent on its way is made: the nearest existing parent is watched for that.
  while (!IsFolder(watched)) {
    watched = ParentOf(watched);
    if (watched.empty()) return;
    roleHere = kParent;
  }
  const int wd = inotify_add_watch(inotifyFd_, watched.c_str(), kFolderEvents | IN_MASK_ADD);
  if (wd < 0) return;
  watched_[wd].roles |= roleHere;
  watched_[wd].path = watched;
}

void LibraryWatch::Rearm() {
  for (const auto& [wd, folder] : watched_)
    inotify_rm_watch(inotifyFd_, wd);
  watched_.clear();
  WatchFolderOrParent(rulesFolder_, kRulesFolder);
  WatchFolderOrParent(profilesDir_, kProfilesFolder);
}

void LibraryWatch::DrainEvents() {
  alignas(inotify_event) std::array<char, 8192> buffer{};
  bool rearm = false;
  for (;;) {
    const ssize_t got = read(inotifyFd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        // Events were lost: everything may have changed.
        pending_ = {true, true};
        drained_ = rearm = true;
        continue;
      }
      const auto found = watched_.find(event->wd);
      if (found == watched_.end()) continue;
      const unsigned role = found->second.roles;
      const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
      if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        // A watched folder went: what it held went with it, and its place is watched through a parent.
        if ((role & kRulesFolder) != 0) pending_.rules = true;
        if ((role & kProfilesFolder) != 0) pending_.profiles = true;
        drained_ = rearm = true;
        continue;
      }
      if ((role & kParent) != 0 && (event->mask & IN_ISDIR) != 0) {
        // A folder on the way to a missing one came or went: it may hold the rules or profiles already.
        const std::string made = found->second.path + (found->second.path == "/" ? "" : "/") + std::string(name);
        const bool toRules = OnTheWay(made, rulesFolder_);
        const bool toProfiles = OnTheWay(made, profilesDir_);
        if (toRules) pending_.rules = true;
        if (toProfiles) pending_.profiles = true;
        if (toRules || toProfiles) drained_ = rearm = true;
      }
      if ((role & kRulesFolder) != 0 && name == rulesName_) pending_.rules = drained_ = true;
      if ((role & kProfilesFolder) != 0 && IsProfileFile(name)) pending_.profiles = drained_ = true;
      if ((role & kRulesFolder) != 0 && (event->mask & IN_ISDIR) != 0 &&
          OnTheWay(rulesFolder_ + "/" + std::string(name), profilesDir_)) {
        // The profile folder (or one on its way) was made, removed or moved inside the rules' folder.
        pending_.profiles = drained_ = true;
        rearm = true;
      }
    }
  }
  if (rearm) Rearm();
}

LibraryChanges LibraryWatch::Take() {
  if (fd_ < 0) return {};
  DrainEvents();
  std::uint64_t expirations = 0;
  const bool expired = read(timerFd_, &expirations, sizeof expirations) == sizeof expirations;
  if (std::exchange(drained_, false)) {
    // Each event starts the quiet time anew.
    itimerspec quiet{};
    quiet.it_value.tv_sec = static_cast<time_t>(settle_.count() / 1000);
    quiet.it_value.tv_nsec = static_cast<long>(settle_.count() % 1000) * 1000000L;
    timerfd_settime(timerFd_, 0, &quiet, nullptr);
    return {};
  }
  if (!expired) return {};
  return std::exchange(pending_, LibraryChanges{});
}

}  // namespace qm4::session
