// Follows edits of the rules file and the profile library as they happen, whoever makes them: inotify on their
// folders, with a short pause so that a burst of events (a save through a temporary file, a rename) is one change.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace qm4::session {

// How long the folders must stay quiet before a change is reported.
inline constexpr std::chrono::milliseconds kLibraryWatchSettle{50};

// What changed since the last report.
struct LibraryChanges {
  bool rules = false;     // the rules file was written, replaced, removed or made
  bool profiles = false;  // a profile file of the library was
  bool any() const { return rules || profiles; }
};

// Watches the rules file's folder and the profile folder without polling. A folder that does not exist yet is
// watched through its nearest existing parent, and taken up once it is made. One descriptor for a poll loop or a
// QSocketNotifier; no thread.
class LibraryWatch {
 public:
  LibraryWatch(const std::string& rulesPath, std::string profilesDir,
               std::chrono::milliseconds settle = kLibraryWatchSettle);
  ~LibraryWatch();
  LibraryWatch(const LibraryWatch&) = delete;
  LibraryWatch& operator=(const LibraryWatch&) = delete;

  // False when the kernel gave no inotify instance (too many open): nothing is followed.
  bool ok() const { return fd_ >= 0; }
  // Readable while the watch has something to do; then call Take().
  int fd() const { return fd_; }
  // Takes what the folders reported. Returns the changes once they have been quiet for the settle time, nothing
  // before that (the descriptor becomes readable again when it is time).
  LibraryChanges Take();

 private:
  enum Role : unsigned { kRulesFolder = 1, kProfilesFolder = 2, kParent = 4 };
  void Rearm();
  void WatchFolderOrParent(const std::string& folder, Role role);
  void DrainEvents();

  std::string rulesFolder_;
  std::string rulesName_;
  std::string profilesDir_;
  std::chrono::milliseconds settle_;
  int fd_ = -1;  // an epoll descriptor over the two below
  int inotifyFd_ = -1;
  int timerFd_ = -1;
  struct Watched {
    unsigned roles = 0;  // Role bits
    std::string path;
  };
  std::map<int, Watched> watched_;  // by watch descriptor
  LibraryChanges pending_;
  bool drained_ = false;  // an event of interest came in the last drain
};

}  // namespace qm4::session
