// The virtual mouse's file: the 1024 stored bytes of a virtual mouse, read with the checks that outside files need.
#pragma once

#include <string>
#include <variant>

#include "config/mouse_config.h"

namespace qm4::cli {

// What reading a virtual mouse's file gave.
struct VirtualFileMissing {};
struct VirtualFileRefused {
  std::string message;  // names the path and what is wrong with the file
};
using VirtualFileResult = std::variant<ConfigBlock, VirtualFileMissing, VirtualFileRefused>;

// Reads the block stored at path. Refuses anything but a regular file (a symlink to one is fine) of exactly
// kConfigBlockSize bytes, and never reads more than one byte past that; a FIFO or a device is refused without
// waiting or reading. Never throws.
VirtualFileResult ReadVirtualFile(const std::string& path);

// Creates path with block as its contents; an existing file is left alone. Returns an error message, empty on
// success. Never throws.
std::string CreateVirtualFile(const std::string& path, const ConfigBlock& block);

// Replaces the file at path with block atomically (session::WriteFileAtomic: a new temporary file of a unique name
// beside it, never through a symbolic link, renamed over the path); the file keeps its mode. Returns an error
// message, empty on success. Never throws.
std::string SaveVirtualFile(const std::string& path, const ConfigBlock& block);

}  // namespace qm4::cli
