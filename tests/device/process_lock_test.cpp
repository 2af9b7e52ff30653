// The cross-process lock: where it lives, that it serialises two processes, and that it refuses files it must not
// trust.
#include "device/process_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qm4::device {
namespace {

namespace fs = std::filesystem;

// A private temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qm4-lock-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProcessLockTest, LivesInTheRuntimeDirectoryOrFallsBackToAPerUserFile) {
  const std::string fallback = "/tmp/qm4-config-" + std::to_string(getuid()) + ".lock";
  struct Case {
    const char* runtimeDir;
    std::string expected;
  } cases[] = {
      {"/run/user/1000", "/run/user/1000/qm4-config.lock"},
      {nullptr, fallback},
      {"", fallback},
      {"relative/dir", fallback},
  };
  for (const Case& c : cases) {
    ScopedEnv env("XDG_RUNTIME_DIR", c.runtimeDir);
    EXPECT_EQ(ProcessLockPath(), c.expected) << (c.runtimeDir ? c.runtimeDir : "(unset)");
  }
}

TEST(ProcessLockTest, CreatesAPrivateFile) {
  TempDir dir;
  ProcessLock lock(dir / "qm4-config.lock");
  ASSERT_TRUE(lock.held());
  struct stat info {};
  ASSERT_EQ(stat((dir / "qm4-config.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ProcessLockTest, ASecondProcessWaitsUntilTheFirstLetsGo) {
  TempDir dir;
  const std::string path = dir / "qm4-config.lock";
  int go[2];
  int got[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(got), 0);
  // Forked before the first lock exists: a child sharing the holding descriptor would hold the lock too.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    ProcessLock second(path);
    const char held = second.held() ? 'y' : 'n';
    _exit(write(got[1], &held, 1) == 1 ? 0 : 1);
  }
  close(go[0]);
  close(got[1]);

  std::optional<ProcessLock> first(std::in_place, path);
  ASSERT_TRUE(first->held());
  ASSERT_EQ(write(go[1], "g", 1), 1);

  // While the first lock is held the child stays blocked in its constructor.
  pollfd waiting{got[0], POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 150), 0) << "the second process got the lock while the first held it";

  first.reset();
  char held = 0;
  EXPECT_EQ(read(got[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  close(go[1]);
  close(got[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProcessLockTest, RefusesWhatItMustNotTrust) {
  TempDir dir;
  const std::string target = dir / "victim";
  ASSERT_EQ(symlink(target.c_str(), (dir / "link").c_str()), 0);
  fs::create_directory(dir / "directory");
  const std::string foreign = dir / "foreign";
  const bool canChown = geteuid() == 0;
  if (canChown) {
    const int fd = open(foreign.c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  }
  struct Case {
    std::string path;
    const char* what;
  } cases[] = {
      {dir / "link", "a symbolic link another user could have planted"},
      {dir / "directory", "a directory"},
      {dir / "missing-dir/qm4-config.lock", "a path whose directory is missing"},
  };
  for (const Case& c : cases) {
    ProcessLock lock(c.path);
    EXPECT_FALSE(lock.held()) << c.what;
  }
  EXPECT_FALSE(fs::exists(target)) << "the link was followed";
  if (canChown) {
    ProcessLock lock(foreign);
    EXPECT_FALSE(lock.held()) << "a file of another user";
  }
}

}  // namespace
}  // namespace qm4::device
