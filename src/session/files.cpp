// Bounded reads, atomic writes and private folders for the profile library and the rules file.
#include "session/files.h"
#include "session/translation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>

namespace qm4::session {

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool Fd::Close() {
  return close(Release()) == 0;
}

std::string ErrnoText(int error) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

ReadResult ReadBoundedFile(int dir, const std::string& name, std::size_t cap) {
  ReadResult result;
  // O_NONBLOCK: a named pipe put in the folder must not hang the reader; it is refused below as not a plain file.
  const Fd fd(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    if (errno == ENOENT) {
      result.missing = true;
    } else if (errno == ELOOP) {
      result.error = "is a symbolic link; only plain files are read";
    } else {
      result.error = ErrnoText(errno);
    }
    return result;
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    result.error = ErrnoText(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = "is not a plain file";
    return result;
  }
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > cap) {
    result.error = "holds " + std::to_string(info.st_size) + " bytes; at most " + std::to_string(cap) + " are read";
    return result;
  }
  // The size is checked again while reading: the file may grow after fstat.
  std::string text(cap + 1, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = read(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = ErrnoText(errno);
      return result;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > cap) {
    result.error = "holds more than " + std::to_string(cap) + " bytes";
    return result;
  }
  text.resize(done);
  result.text = std::move(text);
  return result;
}

Fd OpenFolder(const std::string& path) {
  return Fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<std::string> MakePrivateFolder(const std::string& path) {
  if (path.empty()) return "no folder for the tool's settings: neither XDG_CONFIG_HOME nor HOME is set";
  // Each missing part from the top down, so that every folder the tool creates is private.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot create the folder " + part + ": " + ErrnoText(errno);
    }
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return path + " is not a folder";
  return std::nullopt;
}

std::optional<std::string> WriteFileAtomic(const std::string& dir, const std::string& name, std::string_view text,
                                           const AtomicWriteOptions& options) {
  const std::string target = (dir == "/" ? "" : dir) + "/" + name;
  if (options.createFolder) {
    if (auto error = MakePrivateFolder(dir)) return error;
  }
  const Fd folder = OpenFolder(dir);
  if (!folder) return "cannot write " + target + ": cannot open the folder: " + ErrnoText(errno);

  // A hidden name that no reader lists, unique to this process and call; O_EXCL and O_NOFOLLOW make sure the file
  // written is a new one, whatever a name planted in the folder points at.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  Fd file;
  for (int attempt = 0; attempt < 16 && !file; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    temporary = "." + name + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(stamp & 0xFFFFFF);
    file = Fd(openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file && errno != EEXIST) break;
  }
  if (!file) return "cannot write " + target + ": cannot create a file in " + dir + ": " + ErrnoText(errno);

  const auto fail = [&](const std::string& what) -> std::optional<std::string> {
    const int error = errno == 0 ? EIO : errno;
    unlinkat(folder.get(), temporary.c_str(), 0);
    return what + ": " + ErrnoText(error);
  };
  mode_t mode = 0600;
  struct stat existing {};
  if (options.mode) {
    mode = static_cast<mode_t>(*options.mode);
  } else if (fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
    [[maybe_unused]] const int owned = fchown(file.get(), existing.st_uid, existing.st_gid);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  errno = 0;
  if (fchmod(file.get(), mode) != 0) return fail("cannot write " + target);
  std::size_t done = 0;
  while (done < text.size()) {
    errno = 0;
    const ssize_t n = write(file.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write " + target);
    done += static_cast<std::size_t>(n);
  }
  if (fsync(file.get()) != 0) return fail("cannot write " + target);
  if (!file.Close()) return fail("cannot write " + target);
  if (renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
    return fail("cannot replace " + target);
  }
  // The rename itself reaches the disk only with the folder.
  fsync(folder.get());
  return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view text) {
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return "cannot write " + path + ": it is a directory";
  if (exists && !S_ISREG(existing.st_mode)) {
    Fd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    bool written = fd.get() >= 0;
    for (std::size_t done = 0; written && done < text.size();) {
      const ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      written = n > 0;
      if (written) done += static_cast<std::size_t>(n);
    }
    if (!written || !fd.Close()) return "cannot write " + path + ": " + ErrnoText(errno == 0 ? EIO : errno);
    return std::nullopt;
  }
  std::filesystem::path target = path;
  std::error_code error;
  if (exists && std::filesystem::is_symlink(target, error)) target = std::filesystem::canonical(target, error);
  if (error) return "cannot write " + path + ": " + error.message();
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  if (auto problem = WriteFileAtomic(folder, target.filename().string(), text,
                                     AtomicWriteOptions{.createFolder = false, .mode = std::nullopt})) {
    // Named as the person gave it, with the reason the write gave.
    const std::size_t colon = problem->find(": ");
    return "cannot write " + path + (colon == std::string::npos ? "" : problem->substr(colon));
  }
  return std::nullopt;
}

std::string ToolConfigDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/qm4-config";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/qm4-config";
  return {};
}

std::optional<std::string> CheckNameText(std::string_view what, std::string_view text, std::size_t maxBytes) {
  // The caller's subject is marked for the catalog where it is written ("a profile name").
  const std::string subject = Translate(std::string(what));
  const auto say = [&](const char* sentence) { return Substitute(sentence, {{"subject", subject}}); };
  if (text.empty()) return say(Translate("{subject} may not be empty"));
  if (text.size() > maxBytes) {
    return Substitute(Translate("{subject} may hold at most {max} bytes; this one has {size}"),
                      {{"subject", subject}, {"max", std::to_string(maxBytes)}, {"size", std::to_string(text.size())}});
  }
  if (text.front() == ' ' || text.back() == ' ') return say(Translate("{subject} may not begin or end with a space"));
  // UTF-8 by hand: lead byte, continuation count, shortest form, no surrogates, nothing past U+10FFFF.
  std::size_t i = 0;
  char32_t first = 0;
  char32_t last = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t point = 0;
    if (lead < 0x80) {
      point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      point = lead & 0x07u;
    } else {
      return say(Translate("{subject} is not valid UTF-8"));
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) return say(Translate("{subject} is not valid UTF-8"));
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return say(Translate("{subject} is not valid UTF-8"));
      point = (point << 6) | (next & 0x3Fu);
    }
    if ((extra == 2 && point < 0x800) || (extra == 3 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return say(Translate("{subject} is not valid UTF-8"));
    }
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F))
      return say(Translate("{subject} may not hold control characters"));
    if (i == 0) first = point;
    last = point;
    i += extra + 1;
  }
  // Every space of Unicode (its White_Space characters past the controls), not only U+0020: a no-break space at an
  // end looks the same and would make two names that cannot be told apart.
  constexpr char32_t kSpaces[] = {0x0020, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                  0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  const auto isSpace = [&](char32_t point) {
    return std::find(std::begin(kSpaces), std::end(kSpaces), point) != std::end(kSpaces);
  };
  if (isSpace(first) || isSpace(last)) return say(Translate("{subject} may not begin or end with a space"));
  return std::nullopt;
}

}  // namespace qm4::session
