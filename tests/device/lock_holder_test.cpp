// Finding who holds a lock: the /proc/locks lines that count, and a real holder in a child process.
#include "device/lock_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/lock_holding_process.h"
#include "support/temp_dir.h"

namespace qm4::device {
namespace {

using testing::LockHoldingProcess;
using testing::TempDir;

// FlockHolderPid takes only FLOCK lines on this exact device and inode. It skips POSIX and OFDLCK
// lines, "->" waiter lines, pid 0 (a holder outside this pid namespace) and a line cut off before
// its inode.
TEST(LockHolderTest, TakesTheHolderOfAnFlockOnThatFileOnly) {
  // makedev(0xfe, 0x01) appears as "fe:01". The cases with "fe:02", swapped "01:fe" and inode
  // "42420" show the device and inode fields must match whole, not by prefix.
  const dev_t device = makedev(0xfe, 0x01);
  const ino_t inode = 4242;
  struct Case {
    const char* what;
    const char* locks;
    std::optional<pid_t> expected;
  } cases[] = {
      {"the holder", "1: FLOCK  ADVISORY  WRITE 321 fe:01:4242 0 EOF\n", 321},
      {"after other locks, with a waiter",
       "1: POSIX  ADVISORY  WRITE 10 fe:01:4242 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 11 fe:01:99 0 EOF\n"
       "3: FLOCK  ADVISORY  WRITE 12 fe:02:4242 0 EOF\n"
       "4: FLOCK  ADVISORY  WRITE 13 01:fe:4242 0 EOF\n"
       "5: FLOCK  ADVISORY  WRITE 14 fe:01:42420 0 EOF\n"
       "6: FLOCK  ADVISORY  WRITE 321 fe:01:4242 0 EOF\n"
       "6: -> FLOCK  ADVISORY  WRITE 555 fe:01:4242 0 EOF",
       321},
      {"only a waiter shows", "6: -> FLOCK  ADVISORY  WRITE 555 fe:01:4242 0 EOF\n", std::nullopt},
      {"a holder in another pid namespace", "1: FLOCK  ADVISORY  WRITE 0 fe:01:4242 0 EOF\n", std::nullopt},
      {"an open file description lock", "1: OFDLCK ADVISORY  WRITE -1 fe:01:4242 0 EOF\n", std::nullopt},
      {"nothing", "", std::nullopt},
      {"a torn line", "1: FLOCK  ADVISORY  WRITE 321 fe:01", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlockHolderPid(c.locks, device, inode), c.expected) << c.what;
  }
}

TEST(LockHolderTest, NamesAChildThatHoldsATemporaryFile) {
  TempDir dir;
  const std::string path = dir / "node";
  std::ofstream(path).put('x');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // With no holder, FindFlockHolder gives nullopt. DescribeLockHolder of nullopt falls back to the
  // generic "another program".
  EXPECT_EQ(FindFlockHolder(fd), std::nullopt) << "nobody holds it yet";
  EXPECT_EQ(DescribeLockHolder(FindFlockHolder(fd)), "another program");

  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"qm4-holder", "qm4-holder"},
      // A name that would move a terminal's cursor is shown harmless.
      {"evil\x1b[2J\n", "evil?[2J?"},
  };
  // Each case starts a child process with the given name that holds the flock. Each control byte
  // in the name, such as the escape or newline, comes back as a single '?'.
  for (const Case& c : cases) {
    LockHoldingProcess holder(path, c.name);
    ASSERT_TRUE(holder.holding());
    const std::optional<LockHolder> found = FindFlockHolder(fd);
    ASSERT_TRUE(found.has_value()) << c.shown;
    EXPECT_EQ(found->pid, holder.pid());
    EXPECT_EQ(found->program, c.shown);
    // The description joins the shown program name and the pid as "name (pid N)".
    EXPECT_EQ(DescribeLockHolder(found), std::string(c.shown) + " (pid " + std::to_string(holder.pid()) + ")");
  }
  close(fd);
}

}  // namespace
}  // namespace qm4::device
