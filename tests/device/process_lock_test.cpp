// The lock on the mouse: which file it is, that it meets every other open of that file, that its wait goes on until
// the holder lets go or the waiter gives up, and that it says who holds it.
#include "device/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/backends/virtual_mouse.h"
#include "device/device_ids.h"
#include "device/transport.h"
#include "support/lock_holding_process.h"
#include "support/reset.h"
#include "support/temp_dir.h"

namespace qm4::device {
namespace {

using testing::LockHoldingProcess;
using testing::TempDir;
using State = ProcessLock::State;

void MakeFile(const std::string& path) {
  std::ofstream(path).put('x');
}

// A wait that gives up after `attempts` pauses, counting them.
LockWait GiveUpAfter(int attempts, int* pauses) {
  LockWait wait;
  wait.pause = [attempts, pauses](std::chrono::milliseconds) { return ++*pauses < attempts; };
  return wait;
}

// True when an flock of the file at path is free for another open right now.
bool FreeForAnotherOpen(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProcessLockTest, ASecondProcessWaitsUntilTheFirstLetsGoAndHearsWhoItIs) {
  TempDir dir;
  const std::string path = dir / "hidraw3";
  MakeFile(path);
  LockHoldingProcess holder(path);
  ASSERT_TRUE(holder.holding());
  const std::string holderText = "qm4-holder (pid " + std::to_string(holder.pid()) + ")";

  int pauses = 0;
  std::vector<std::string> reports;
  LockWait wait;
  wait.reportAfter = std::chrono::milliseconds(0);
  wait.onLongWait = [&](const std::string& who) { reports.push_back(who); };
  wait.pause = [&](std::chrono::milliseconds) {
    if (++pauses == 5) holder.Release();
    return pauses < 50;
  };
  const ProcessLock lock(path, wait);
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(pauses, 5) << "taken while the other process held it, or long after it let go";
  EXPECT_EQ(reports, std::vector<std::string>{holderText}) << "said once who holds the mouse";
  EXPECT_FALSE(FreeForAnotherOpen(path));
}

TEST(ProcessLockTest, AStopDescriptorEndsTheWaitAtOnceWhateverTheHolderDoes) {
  TempDir dir;
  const std::string path = dir / "hidraw3";
  MakeFile(path);
  LockHoldingProcess holder(path);
  ASSERT_TRUE(holder.holding());
  int stop[2] = {-1, -1};
  ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
  LockWait wait;
  wait.stopFd = stop[0];
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(stop[1], "x", 1), 1);
  });
  const auto begin = std::chrono::steady_clock::now();
  const ProcessLock lock(path, wait);
  const auto waited = std::chrono::steady_clock::now() - begin;
  stopper.join();
  EXPECT_EQ(lock.state(), State::cancelled);
  // One pause is the most a stop may wait for; a blind sleep would have gone on until the holder let go.
  EXPECT_LT(waited, std::chrono::milliseconds(100) + 10 * kLockRetryPause);
  EXPECT_TRUE(holder.holding());

  // Readable before the wait begins: given up after the first attempt.
  const ProcessLock again(path, wait);
  EXPECT_EQ(again.state(), State::cancelled);
  close(stop[0]);
  close(stop[1]);
}

TEST(ProcessLockTest, EveryOpenOfTheFileMeetsTheOneLock) {
  // Every user's program opens the mouse's node as one inode: a lock taken through any path to it, or through
  // another open of the same path, waits for this one; another file is apart.
  TempDir dir;
  const std::string node = dir / "hidraw3";
  MakeFile(node);
  MakeFile(dir / "hidraw4");
  ASSERT_EQ(symlink(node.c_str(), (dir / "by-id-link").c_str()), 0);
  ASSERT_EQ(link(node.c_str(), (dir / "hard-link").c_str()), 0);
  const ProcessLock first(node);
  ASSERT_TRUE(first.held());
  struct Case {
    std::string path;
    State expected;
  } cases[] = {
      {node, State::cancelled},
      {dir / "by-id-link", State::cancelled},
      {dir / "hard-link", State::cancelled},
      {dir / "hidraw4", State::held},
  };
  for (const Case& c : cases) {
    int pauses = 0;
    const ProcessLock second(c.path, GiveUpAfter(3, &pauses));
    EXPECT_EQ(second.state(), c.expected) << c.path;
    EXPECT_EQ(pauses, c.expected == State::cancelled ? 3 : 0) << c.path;
  }
}

TEST(ProcessLockTest, NothingToLockWhereNoFileOpens) {
  TempDir dir;
  const std::string closed = dir / "closed";
  MakeFile(closed);
  chmod(closed.c_str(), 0);
  struct Case {
    std::string path;
    bool skip;
  } cases[] = {
      {"", false}, {dir / "gone", false}, {closed, geteuid() == 0},  // root opens it regardless
  };
  for (const Case& c : cases) {
    if (c.skip) continue;
    const ProcessLock lock(c.path);
    EXPECT_EQ(lock.state(), State::nothingToLock) << c.path;
  }
}

TEST(ProcessLockTest, AFileReplacedWhileWaitingIsLockedAsItIsNow) {
  // The holder saves the file by a rename before letting go, and a third program takes the new file meanwhile:
  // the waiter must wait for that one, not take the lock of the file that no longer has the name.
  TempDir dir;
  const std::string path = dir / "mouse.bin";
  MakeFile(path);
  std::optional<LockHoldingProcess> before(std::in_place, path);
  ASSERT_TRUE(before->holding());
  std::optional<LockHoldingProcess> after;

  int pauses = 0;
  LockWait wait;
  wait.pause = [&](std::chrono::milliseconds) {
    ++pauses;
    if (pauses == 1) {
      MakeFile(dir / "mouse.bin.tmp");
      EXPECT_EQ(rename((dir / "mouse.bin.tmp").c_str(), path.c_str()), 0);
      after.emplace(path);
      EXPECT_TRUE(after->holding());
      before.reset();
    }
    if (pauses == 10) after.reset();
    return pauses < 50;
  };
  const ProcessLock lock(path, wait);
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(pauses, 10) << "taken while the program holding the saved file still held it";
  EXPECT_FALSE(FreeForAnotherOpen(path));
}

TEST(ProcessLockTest, TheMouseIsLockedThroughTheFileItsBackendNames) {
  TempDir dir;
  const std::string node = dir / "hidraw3";
  MakeFile(node);
  // The old lock file of a user, made and held by anyone, plays no part any more.
  const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", dir.path().string());
  MakeFile(dir / "qm4-config.lock");
  LockHoldingProcess squatter(dir / "qm4-config.lock");
  ASSERT_TRUE(squatter.holding());

  struct Case {
    const char* what;
    std::string lockPath;
    bool plugged;
    bool opened;
    State expected;
  } cases[] = {
      {"the mouse's node", node, true, false, State::held},
      {"the node of the open collection", node, true, true, State::held},
      {"a mouse inside this process", "", true, false, State::nothingToLock},
      {"no mouse", node, false, false, State::nothingToLock},
  };
  for (const Case& c : cases) {
    testing::ResetProgramState();
    VirtualMouse mouse;
    mouse.SetLockPath(c.lockPath);
    SetHidBackend(&mouse);
    if (c.opened) {
      ASSERT_EQ(OpenConfigInterface(kProductId), 1) << c.what;
    }
    if (!c.plugged) mouse.Unplug();
    {
      const ProcessLock lock;
      EXPECT_EQ(lock.state(), c.expected) << c.what;
      EXPECT_EQ(FreeForAnotherOpen(node), c.expected != State::held) << c.what;
    }
    testing::ResetProgramState();
  }
}

}  // namespace
}  // namespace qm4::device
