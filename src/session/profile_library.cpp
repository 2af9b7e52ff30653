// The profile library on the profile codec: names checked in one place, files read bounded and never through a
// symbolic link, writes atomic.
#include "session/profile_library.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <utility>

#include "config/profile.h"
#include "session/files.h"
#include "session/translation.h"

namespace qm4::session {

namespace {

// Used both to build file names and, in List, to pick out profile files and strip their names.
constexpr std::string_view kSuffix = ".json";

// Does not check the name itself: every caller validates first, so no separator or leading dot
// reaches the path.
std::string FileName(std::string_view name) {
  return std::string(name) + std::string(kSuffix);
}

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// The codec's verdict on a file's text, applied onto config only when valid.
std::optional<std::string> ImportText(const std::string& text, MouseConfig& config) {
  // Exceptions from the codec are turned into the refusal text, so no call of the library throws.
  try {
    if (const std::optional<ProfileRefusal> refusal = ImportProfile(text, config)) return refusal->Text();
    return std::nullopt;
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace

// An empty tool folder gives an empty library folder, which List reads as an empty library.
std::string ProfileLibraryDir() {
  const std::string tool = ToolConfigDir();
  return tool.empty() ? std::string() : tool + "/profiles";
}

std::optional<std::string> ValidateProfileName(std::string_view name) {
  if (auto problem = CheckNameText(QM4_N_("a profile name"), name, kProfileNameMaxBytes)) return problem;
  // Separators are refused so that FileName cannot name a file outside the library folder.
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return Translate("a profile name may not hold '/' or '\\'");
  }
  // This also refuses "." and "..", and it matches List's skipping of hidden files, so any name
  // that can be saved is listed again.
  if (name.front() == '.') return Translate("a profile name may not begin with a dot");
  return std::nullopt;
}

ProfileLibrary::ProfileLibrary(std::string dir) : dir_(std::move(dir)) {}

std::vector<LibraryEntry> ProfileLibrary::List() const {
  std::vector<LibraryEntry> entries;
  if (dir_.empty()) return entries;
  const Fd folder = OpenFolder(dir_);
  if (!folder) return entries;
  // fdopendir takes its own descriptor, so the folder stays open for the reads below.
  const int copy = dup(folder.get());
  DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
  if (listing == nullptr) {
    if (copy >= 0) close(copy);
    return entries;
  }
  std::vector<std::string> files;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view file = entry->d_name;
    // Hidden files (and the temporary files of a write under way) are never profiles.
    if (file.empty() || file.front() == '.' || file.size() <= kSuffix.size() || !file.ends_with(kSuffix)) continue;
    files.emplace_back(file);
  }
  closedir(listing);
  std::sort(files.begin(), files.end());

  // Each file is checked by importing it onto a copy of the factory settings, so whether a profile
  // is broken does not depend on the mouse. The defaults are loaded once and copied for each file.
  MouseConfig factory;
  LoadDefaultConfig(factory);
  for (const std::string& file : files) {
    LibraryEntry entry;
    entry.name = file.substr(0, file.size() - kSuffix.size());
    // A file whose stem fails the name check, such as one with a space at either end or longer
    // than kProfileNameMaxBytes, is listed as broken and is not read.
    if (std::optional<std::string> problem = ValidateProfileName(entry.name)) {
      entry.reason = Substitute(Translate("its file name is not a profile name: {problem}"), {{"problem", *problem}});
    } else {
      ReadResult read = ReadBoundedFile(folder.get(), file, kLibraryFileCap);
      // A file deleted between the listing and the read is left out rather than reported as
      // broken.
      if (read.missing) continue;  // removed meanwhile
      if (read.error) {
        entry.reason = file + " " + *read.error;
      } else {
        MouseConfig probe = factory;
        if (std::optional<std::string> refusal = ImportText(read.text, probe)) entry.reason = *refusal;
      }
    }
    // An entry is valid exactly when no step above set a reason.
    entry.valid = entry.reason.empty();
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::string> ProfileLibrary::Load(std::string_view name, MouseConfig& onto) const {
  if (auto problem = ValidateProfileName(name)) return problem;
  const Fd folder = OpenFolder(dir_);
  // A missing folder and a missing file give the same message, so the user sees one "no profile"
  // case.
  if (!folder) return Substitute(Translate("no profile named {name}"), {{"name", Quoted(name)}});
  const ReadResult read = ReadBoundedFile(folder.get(), FileName(name), kLibraryFileCap);
  if (read.missing) return Substitute(Translate("no profile named {name}"), {{"name", Quoted(name)}});
  if (read.error) return FileName(name) + " " + *read.error;
  return ImportText(read.text, onto);
}

std::optional<std::string> ProfileLibrary::Save(std::string_view name, const MouseConfig& config) {
  if (auto problem = ValidateProfileName(name)) return problem;
  try {
    // ExportProfile may throw; the catch below turns that into the returned reason.
    return WriteFileAtomic(dir_, FileName(name), ExportProfile(config));
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::optional<std::string> ProfileLibrary::Rename(std::string_view from, std::string_view to) {
  if (auto problem = ValidateProfileName(from)) return problem;
  if (auto problem = ValidateProfileName(to)) return problem;
  // Once both names are valid, renaming a profile to itself succeeds without touching the disk,
  // even when no such file exists.
  if (from == to) return std::nullopt;
  const Fd folder = OpenFolder(dir_);
  if (!folder) return Substitute(Translate("no profile named {name}"), {{"name", Quoted(from)}});
  const std::string source = FileName(from);
  const std::string target = FileName(to);
  // RENAME_NOREPLACE makes the existence check and the rename one step: an existing target fails
  // with EEXIST.
  int result = renameat2(folder.get(), source.c_str(), folder.get(), target.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // A file system without RENAME_NOREPLACE: check, then rename.
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a symbolic link named like the target count as existing, even when
    // it points nowhere.
    if (fstatat(folder.get(), target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      // result stays nonzero, so the mapping below reports that the profile exists already.
      errno = EEXIST;
    } else {
      result = renameat(folder.get(), source.c_str(), folder.get(), target.c_str());
    }
  }
  if (result != 0) {
    if (errno == EEXIST) return Substitute(Translate("a profile named {name} exists already"), {{"name", Quoted(to)}});
    if (errno == ENOENT) return Substitute(Translate("no profile named {name}"), {{"name", Quoted(from)}});
    return Substitute(Translate("cannot rename {file}: {reason}"), {{"file", source}, {"reason", ErrnoText(errno)}});
  }
  // Syncs the folder so that the new name survives a crash.
  fsync(folder.get());
  return std::nullopt;
}

std::optional<std::string> ProfileLibrary::Remove(std::string_view name) {
  if (auto problem = ValidateProfileName(name)) return problem;
  const Fd folder = OpenFolder(dir_);
  if (!folder) return Substitute(Translate("no profile named {name}"), {{"name", Quoted(name)}});
  // With flags 0, unlinkat removes only a non-folder entry; other failures are reported through
  // ErrnoText.
  if (unlinkat(folder.get(), FileName(name).c_str(), 0) != 0) {
    if (errno == ENOENT) return Substitute(Translate("no profile named {name}"), {{"name", Quoted(name)}});
    return Substitute(Translate("cannot delete {file}: {reason}"),
                      {{"file", FileName(name)}, {"reason", ErrnoText(errno)}});
  }
  fsync(folder.get());
  return std::nullopt;
}

bool ProfileLibrary::Exists(std::string_view name) const {
  // An invalid name is never looked up on disk.
  if (ValidateProfileName(name)) return false;
  const Fd folder = OpenFolder(dir_);
  if (!folder) return false;
  struct stat info {};
  // Any kind of entry counts, including a dangling symbolic link, because the check does not
  // follow links.
  return fstatat(folder.get(), FileName(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Reads each valid file twice, once in List and once in Load. The results follow List's order.
std::vector<std::string> ProfileLibrary::HeldBy(const MouseConfig& mouse) const {
  std::vector<std::string> held;
  for (const LibraryEntry& entry : List()) {
    if (!entry.valid) continue;
    MouseConfig loaded = mouse;
    // Load returns nullopt on success; an unchanged copy means the profile sets nothing the mouse
    // does not already hold.
    if (!Load(entry.name, loaded) && loaded == mouse) held.push_back(entry.name);
  }
  return held;
}

}  // namespace qm4::session
