// The virtual mouse's file loader on any file: the first byte picks what the path names (a regular file, a symbolic
// link to one, a FIFO with or without a writer, a directory), the rest is the file's contents. No crash and no wait;
// only a regular file of exactly the block's size is accepted, and then with its own bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "cli/virtual_file.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for one input, removed with what it holds when the input is done.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "qm4-fuzz-virtual-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned kind = data[0] % 5;
  const std::uint8_t* contents = data + 1;
  const std::size_t length = size - 1;
  const Scratch scratch;
  const fs::path target = scratch.path() / "target";
  const fs::path path = scratch.path() / "mouse.bin";

  int reader = -1;
  int writer = -1;
  bool regular = false;
  switch (kind) {
    case 0:
      WriteFile(path, contents, length);
      regular = true;
      break;
    case 1:
      WriteFile(target, contents, length);
      fs::create_symlink(target, path);
      regular = true;
      break;
    case 2:
    case 3:
      if (mkfifo(path.c_str(), 0600) != 0) std::abort();
      if (kind == 3) {
        // A FIFO with a writer and data waiting: still refused, and nothing is read from it.
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0 && length > 0) {
          [[maybe_unused]] const ssize_t n = write(writer, contents, length);
        }
      }
      break;
    default:
      fs::create_directory(path);
      break;
  }

  const qm4::cli::VirtualFileResult result = qm4::cli::ReadVirtualFile(path.string());
  if (writer >= 0) close(writer);
  if (reader >= 0) close(reader);
  const auto* block = std::get_if<qm4::ConfigBlock>(&result);
  if (std::holds_alternative<qm4::cli::VirtualFileMissing>(result)) __builtin_trap();
  if ((block != nullptr) != (regular && length == qm4::kConfigBlockSize)) __builtin_trap();
  if (block != nullptr && std::memcmp(block->data(), contents, block->size()) != 0) __builtin_trap();
  if (const auto* refused = std::get_if<qm4::cli::VirtualFileRefused>(&result)) {
    if (refused->message.find(path.string()) == std::string::npos) __builtin_trap();  // names the path
  }
  return 0;
}
