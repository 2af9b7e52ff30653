// Small file helpers of the profile library and the rules file: bounded reads that never follow a symbolic link,
// atomic replacement, private folders, and the check of names. Failures come back as a person's sentence, never as an
// exception.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qm4::session {

// The most a profile file or the rules file may hold; larger files are refused before they are parsed.
inline constexpr std::size_t kLibraryFileCap = 64 * 1024;

// An owned file descriptor, closed when it goes: the one descriptor class of the tools' plain system-call file
// handling.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives up ownership, for a close whose result matters.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and says whether the close succeeded (a delayed write error shows up here).
  bool Close();

 private:
  int fd_ = -1;
};

// What a bounded read found.
struct ReadResult {
  std::string text;
  bool missing = false;              // no file of that name
  std::optional<std::string> error;  // why it could not be read (not set when missing)
};

// Reads `name` inside the open folder `dir` (or a path when dir is AT_FDCWD) as a plain file of at most `cap` bytes.
// A symbolic link, a folder, a device or a larger file is refused.
ReadResult ReadBoundedFile(int dir, const std::string& name, std::size_t cap);

// Opens a folder for the *at() calls; an invalid Fd when it cannot (errno tells why).
Fd OpenFolder(const std::string& path);

// Creates the folder and any missing parent with mode 0700; folders that exist are left as they are.
std::optional<std::string> MakePrivateFolder(const std::string& path);

// How WriteFileAtomic treats the folder and the file's mode.
struct AtomicWriteOptions {
  bool createFolder = true;  // create the folder and its missing parents (0700)
  // The mode of the new file; without one, an existing file keeps its mode (and, where allowed, its owner) and a new
  // one gets 0666 less the umask.
  std::optional<unsigned> mode = 0600;
};

// Replaces `name` inside the folder `dir` with `text` atomically: a temporary file of a unique name in the same
// folder, created exclusively and never through a symbolic link, written, flushed to disk, then renamed over the old
// one; the folder is flushed too. On failure the old file is untouched and no temporary file is left. This is the one
// atomic write of the tools; failures read "cannot write DIR/NAME: why".
std::optional<std::string> WriteFileAtomic(const std::string& dir, const std::string& name, std::string_view text,
                                           const AtomicWriteOptions& options = {});

// Writes text to path whole or not at all, as a person's chosen output file: a symbolic link keeps pointing at the
// file it names, which is the one replaced (through WriteFileAtomic, keeping its mode); a path that names something
// other than a regular file (a terminal, /dev/stdout) is written in place and never replaced; the folder must exist.
std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view text);

// errno as a sentence.
std::string ErrnoText(int error);

// The tool's folder in the user's configuration: $XDG_CONFIG_HOME/qm4-config, else $HOME/.config/qm4-config; a
// relative XDG_CONFIG_HOME is ignored, as the XDG base directories say. Empty when neither gives a folder.
std::string ToolConfigDir();

// Why `text` cannot be a name of the library or the rules (what: "a profile name"), or nullopt: not empty, at most
// maxBytes bytes of valid UTF-8, no control character (C0, DEL or C1), no space at either end.
std::optional<std::string> CheckNameText(std::string_view what, std::string_view text, std::size_t maxBytes);

}  // namespace qm4::session
