// Reading and creating the virtual mouse's file with plain system calls: no stream that reads to the end of whatever
// the path names, and no open that waits on a FIFO.
#include "cli/virtual_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "cli/printable.h"
#include "config/text_marks.h"
#include "session/files.h"

namespace qm4::cli {

namespace {

// The translated name of the file in messages, with the path passed through Printable.
std::string Named(const std::string& path) {
  return SubstituteText(TranslateText("the virtual mouse's file {file}"), {{"file", Printable(path)}});
}

// Builds the refusal message in the form "{file} {problem}", so each why is a predicate such as
// "is a directory".
VirtualFileRefused Refusal(const std::string& path, const std::string& why) {
  return VirtualFileRefused{
      // TRANSLATORS: {file} is "the virtual mouse's file NAME"; {problem} says what is wrong with it ("is a
      // directory").
      SubstituteText(TranslateText("{file} {problem}"), {{"file", Named(path)}, {"problem", why}})};
}

// Checked in this order; any type not named here, such as a symbolic link seen without following,
// falls to the last phrase.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return TranslateText("is a directory");
  if (S_ISFIFO(mode)) return TranslateText("is a FIFO");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return TranslateText("is a device");
  if (S_ISSOCK(mode)) return TranslateText("is a socket");
  return TranslateText("is not a regular file");
}

// Says the size found and the one expected; used both for the fstat size and for the count
// actually read.
std::string SizeText(std::size_t size) {
  return SubstituteText(TranslateText("holds {size} bytes; a virtual mouse's file holds {expected}"),
                        {{"size", std::to_string(size)}, {"expected", std::to_string(kConfigBlockSize)}});
}

}  // namespace

// open follows symbolic links, so a link to a regular file is read; a dangling link gives ENOENT
// and counts as missing.
VirtualFileResult ReadVirtualFile(const std::string& path) {
  // Non-blocking, so that opening a FIFO returns at once and fstat can refuse it.
  const session::Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    // Only ENOENT means missing; any other open failure, such as EACCES, is a refusal naming
    // strerror's reason.
    if (errno == ENOENT) return VirtualFileMissing{};
    return Refusal(path,
                   SubstituteText(TranslateText("cannot be opened: {reason}"), {{"reason", std::strerror(errno)}}));
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0)
    return Refusal(path, SubstituteText(TranslateText("cannot be read: {reason}"), {{"reason", std::strerror(errno)}}));
  // The type check precedes the size check, so a FIFO or device is refused before any read.
  if (!S_ISREG(info.st_mode)) return Refusal(path, KindOf(info.st_mode));
  // A size from fstat that differs from kConfigBlockSize is refused without reading.
  if (info.st_size != static_cast<off_t>(kConfigBlockSize)) {
    return Refusal(path, SizeText(static_cast<std::size_t>(info.st_size)));
  }
  // One byte more than the block: a file that grew meanwhile, or a kernel file whose size says nothing, shows up.
  std::array<std::uint8_t, kConfigBlockSize + 1> buffer{};
  // Reads up to kConfigBlockSize + 1 bytes, stopping early at end of file.
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = read(fd.get(), buffer.data() + done, buffer.size() - done);
    // A read interrupted by a signal is retried instead of being reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return Refusal(path,
                     SubstituteText(TranslateText("cannot be read: {reason}"), {{"reason", std::strerror(errno)}}));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A file that grew after fstat reads kConfigBlockSize + 1 bytes and is refused with that count;
  // one that shrank is refused with the smaller count.
  if (done != kConfigBlockSize) return Refusal(path, SizeText(done));
  ConfigBlock block{};
  // Only the first kConfigBlockSize bytes of the buffer are copied, the extra byte having been
  // checked to be absent.
  std::memcpy(block.data(), buffer.data(), block.size());
  return block;
}

std::string CreateVirtualFile(const std::string& path, const ConfigBlock& block) {
  // O_CREAT with O_EXCL fails on any existing name, a symbolic link included, so nothing present
  // is overwritten; the 0666 mode is narrowed by the umask.
  const session::Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd.get() < 0) {
    return SubstituteText(TranslateText("cannot create {file}: {reason}"),
                          {{"file", Named(path)}, {"reason", std::strerror(errno)}});
  }
  std::size_t done = 0;
  while (done < block.size()) {
    const ssize_t n = write(fd.get(), block.data() + done, block.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write returning 0 is treated as a failure so the loop cannot spin without progress.
    if (n <= 0) {
      const std::string why = n < 0 ? std::strerror(errno) : TranslateText("nothing written");
      // The partly written file is removed, so a failed create leaves no short file behind.
      unlink(path.c_str());
      return SubstituteText(TranslateText("cannot create {file}: {reason}"), {{"file", Named(path)}, {"reason", why}});
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string SaveVirtualFile(const std::string& path, const ConfigBlock& block) {
  const std::size_t slash = path.rfind('/');
  // Splits at the last slash: "m.bin" gives "." and "m.bin", "/m.bin" gives "/" and "m.bin",
  // "a/b/m.bin" gives "a/b" and "m.bin".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  try {
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    if (std::optional<std::string> problem = session::WriteFileAtomic(
            dir, name, bytes, session::AtomicWriteOptions{.createFolder = false, .mode = std::nullopt})) {
      // Everything before the first ": " in the helper's message is dropped; the rest, made
      // printable, follows this function's own naming of the file.
      const std::size_t colon = problem->find(": ");
      return SubstituteText(TranslateText("cannot save {file}"), {{"file", Named(path)}}) +
             (colon == std::string::npos ? "" : Printable(problem->substr(colon)));
    }
  } catch (const std::exception&) {
    return SubstituteText(TranslateText("cannot save {file}: not enough memory"), {{"file", Named(path)}});
  }
  return {};
}

}  // namespace qm4::cli
