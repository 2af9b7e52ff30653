// The shared write count in its file: counted across instances, unknown when the file is not ours or not a count.
#include "device/write_counter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qm4::device {
namespace {

class WriteCounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX inside this array, so it must be writable; the ASSERT stops the
    // test when no folder could be made.
    char pattern[] = "/tmp/qm4-writes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Both counters share one path, so each Bump adds to the same file: it starts at 0 when the file
// is absent and reads 2 from either instance.
TEST_F(WriteCounterTest, TwoProgramsShareTheCount) {
  FileWriteCounter first(dir_ + "/writes");
  FileWriteCounter second(dir_ + "/writes");
  EXPECT_EQ(first.Read(), 0u);
  first.Bump();
  second.Bump();
  EXPECT_EQ(first.Read(), 2u);
  EXPECT_EQ(second.Read(), 2u);
}

// In each case the path is something other than the counter's own file. Read gives nothing both
// before and after Bump, so a Bump never turns such a path into a count.
TEST_F(WriteCounterTest, ACountThatCannotBeTrustedIsUnknown) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const std::string&)> prepare;
  } cases[] = {
      {"a file of another size", dir_ + "/short", [](const std::string& p) { std::ofstream(p) << "abc"; }},
      {"a directory", dir_ + "/folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a link", dir_ + "/link",
       [this](const std::string& p) {
         // The target is a full file, so this case turns on the link itself.
         std::ofstream(dir_ + "/target") << "12345678";
         std::filesystem::create_symlink(dir_ + "/target", p);
       }},
      {"no folder", "", [](const std::string&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path is prepared before the counter is built, so the counter finds it already in place.
    c.prepare(c.path);
    FileWriteCounter counter(c.path);
    EXPECT_FALSE(counter.Read());
    counter.Bump();
    EXPECT_FALSE(counter.Read());
  }
}

}  // namespace
}  // namespace qm4::device
