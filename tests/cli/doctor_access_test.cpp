// How doctor describes a node's access: mode, owner and group, and what its ACL says of this user (libacl).
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/doctor.h"

namespace qm4::cli {
namespace {

namespace fs = std::filesystem;

// Checks DescribeAccess and LockHolder on prepared files instead of a device. DescribeAccess runs
// on a temporary file after chmod and after each acl_set_file. The description must start with the
// mode string, name this user as owner, end with what the ACL says, and be empty for a missing
// path. LockHolder reads a folder laid out like /proc, with a locks table and a comm file per pid.
TEST(DoctorAccessTest, DescribesModeOwnerAndThisUsersAclEntry) {
  // The pid in the name keeps concurrent runs of the suite from sharing one file.
  const fs::path file = fs::temp_directory_path() / ("qm4-doctor-acl-" + std::to_string(getpid()));
  std::ofstream(file) << "";
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const std::string owner = DescribeAccess(file.string());
  // rfind at position 0 tests the prefix: the ls-style mode for 0640 followed by a space.
  EXPECT_EQ(owner.rfind("-rw-r----- ", 0), 0u) << owner;
  EXPECT_NE(owner.find(", you own it; "), std::string::npos) << owner;

  struct Case {
    const char* acl;  // in acl_from_text's form; {me} is this user's uid
    std::string says;
  };
  const Case cases[] = {
      {"u::rw-,g::r--,o::---", "; no ACL entries"},
      {"u::rw-,u:4242:rw-,g::r--,m::rw-,o::---", "; no ACL entry for you"},
      {"u::rw-,u:{me}:rw-,g::r--,m::rw-,o::---", "; ACL entry for you: rw-"},
      {"u::rw-,u:4242:r--,u:{me}:r--,g::r--,m::r--,o::---", "; ACL entry for you: r--"},
  };
  for (const Case& c : cases) {
    std::string text = c.acl;
    if (const std::size_t at = text.find("{me}"); at != std::string::npos)
      text.replace(at, 4, std::to_string(geteuid()));
    acl_t acl = acl_from_text(text.c_str());
    ASSERT_NE(acl, nullptr) << text;
    const int set = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl);
    acl_free(acl);
    // Filesystems without POSIX ACLs refuse with ENOTSUP, which skips the test instead of failing
    // it.
    if (set != 0 && errno == ENOTSUP) GTEST_SKIP() << "no ACLs on " << fs::temp_directory_path();
    ASSERT_EQ(set, 0) << text;
    const std::string description = DescribeAccess(file.string());
    EXPECT_TRUE(description.ends_with(c.says)) << text << " -> " << description;
  }
  EXPECT_EQ(DescribeAccess((file.string() + ".missing")), "");
  fs::remove(file);
}

// The holder of the device lock as /proc tells it, with a name any process may choose shown harmlessly.
TEST(DoctorAccessTest, NamesTheLockHolderWithItsNameEscaped) {
  std::string pattern = (fs::temp_directory_path() / "qm4-doctor-XXXXXX").string();
  const fs::path proc = mkdtemp(pattern.data());
  fs::create_directories(proc / "4242");
  fs::create_directories(proc / "77");
  std::ofstream(proc / "locks") << "1: POSIX  ADVISORY  WRITE 99 fe:01:1234 0 EOF\n"
                                   "2: FLOCK  ADVISORY  WRITE 4242 fe:01:1234 0 EOF\n"
                                   "2: -> FLOCK  ADVISORY  WRITE 77 fe:01:1234 0 EOF\n"
                                   "3: FLOCK  ADVISORY  WRITE 77 fe:01:999 0 EOF\n";
  // In the expected name each control byte (the escape and the bell) becomes '?', so none of them
  // reaches the terminal.
  std::ofstream(proc / "4242" / "comm") << "evil\x1b[2J\x07\n";
  EXPECT_EQ(LockHolder(proc.string(), makedev(0xfe, 1), 1234), "evil?[2J? (pid 4242)");
  fs::remove(proc / "4242" / "comm");
  EXPECT_EQ(LockHolder(proc.string(), makedev(0xfe, 1), 1234), "pid 4242");
  EXPECT_EQ(LockHolder(proc.string(), makedev(0xfe, 1), 5), "");
  fs::remove_all(proc);
}

}  // namespace
}  // namespace qm4::cli
