// The watch on the rules file and the profile folder: which edits it reports, that a burst is one report after the
// folders are quiet, and that folders made or removed after it started are followed.
#include "session/library_watch.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "session/focus_rules.h"
#include "session/profile_library.h"
#include "session/rules_merge.h"
#include "temp_folder.h"

namespace qm4::session {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Everything the watch reports within `quiet` of the last report, merged.
LibraryChanges Collect(LibraryWatch& watch, std::chrono::milliseconds quiet = 400ms) {
  // Each time the watch's descriptor turns readable, the changes are taken and OR-ed into the
  // result, so a case's reports are merged however many wakeups they take. The loop ends as soon
  // as poll waits the full `quiet` with nothing ready, or fails.
  LibraryChanges all;
  pollfd ready{watch.fd(), POLLIN, 0};
  while (poll(&ready, 1, static_cast<int>(quiet.count())) > 0) {
    const LibraryChanges got = watch.Take();
    all.rules = all.rules || got.rules;
    all.profiles = all.profiles || got.profiles;
  }
  return all;
}

void Write(const std::string& path, const std::string& text) {
  // Rewrites the file in place, with no temporary file and rename, which sets it apart from the
  // atomic save in the first case.
  std::ofstream(path, std::ios::trunc) << text;
}

TEST(LibraryWatchTest, ReportsEditsOfTheRulesFileAndOfProfilesOnly) {
  TempFolder home;
  const std::string config = home / "qm4-config";
  const std::string rules = config + "/rules.json";
  const std::string profiles = config + "/profiles";
  // Only the profile folder exists at the start. The rules file is first made by the first case.
  fs::create_directories(profiles);
  Write(profiles + "/Old.json", "{}");
  struct Case {
    const char* name;
    std::function<void()> edit;
    bool rules;
    bool profiles;
  };
  // The cases run in order on one folder, and each builds on what the earlier ones left. "a
  // profile renamed" needs New.json from the case before it. The last two cases only make sense
  // after the folder was removed.
  const Case cases[] = {
      {"rules saved atomically",
       [&] {
         ASSERT_EQ(SaveFocusRules(rules, {{}, ""}), std::nullopt);
       },
       true, false},
      {"rules written in place", [&] { Write(rules, "{"); }, true, false},
      {"rules deleted", [&] { fs::remove(rules); }, true, false},
      {"a profile saved", [&] { Write(profiles + "/New.json", "{}"); }, false, true},
      {"a profile renamed", [&] { fs::rename(profiles + "/New.json", profiles + "/Newer.json"); }, false, true},
      {"a profile deleted", [&] { fs::remove(profiles + "/Old.json"); }, false, true},
      {"a hidden temporary file", [&] { Write(profiles + "/.Newer.json.tmp", "{}"); }, false, false},
      {"another file beside the rules", [&] { Write(config + "/notes.txt", "x"); }, false, false},
      {"the profile folder removed", [&] { fs::remove_all(profiles); }, false, true},
      {"the profile folder made again, with a profile",
       [&] {
         fs::create_directories(profiles);
         Write(profiles + "/Back.json", "{}");
       },
       false, true},
      {"a profile in the folder made again", [&] { Write(profiles + "/More.json", "{}"); }, false, true},
  };
  // The watch starts after the folder and Old.json exist, so their creation is never part of any
  // case's report.
  LibraryWatch watch(rules, profiles);
  ASSERT_TRUE(watch.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit();
    // Because Collect waits for a quiet spell, one case's events cannot spill into the next case's
    // expectations.
    const LibraryChanges got = Collect(watch);
    EXPECT_EQ(got.rules, c.rules);
    EXPECT_EQ(got.profiles, c.profiles);
  }
}

TEST(LibraryWatchTest, ABurstIsOneReportOnceTheFoldersAreQuiet) {
  TempFolder home;
  const std::string rules = home / "rules.json";
  LibraryWatch watch(rules, home / "profiles", 100ms);
  pollfd ready{watch.fd(), POLLIN, 0};
  int reports = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(SaveFocusRules(rules, {{{"app" + std::to_string(i), "P"}}, ""}), std::nullopt);
    // Each save is followed by polls of at most 20 ms until one stays quiet. The gap between saves
    // stays below the 100 ms quiet time, so the burst should not be reported yet.
    while (poll(&ready, 1, 20) > 0)
      reports += watch.Take().any() ? 1 : 0;
  }
  EXPECT_EQ(reports, 0) << "reported before the edits paused";
  // Stops at the first report, or after a full second with nothing ready.
  while (reports == 0 && poll(&ready, 1, 1000) > 0)
    reports += watch.Take().any() ? 1 : 0;
  EXPECT_EQ(reports, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 100ms);
  // A further 400 ms of quiet must pass with nothing to report.
  EXPECT_FALSE(Collect(watch).any()) << "a second report of the same burst";
}

TEST(LibraryWatchTest, FoldersMadeAfterTheWatchStartedAreFollowed) {
  TempFolder home;
  const std::string config = home / "config/qm4-config";
  // Neither the config folder nor its parent exists yet, and the watch is still expected to start.
  LibraryWatch watch(config + "/rules.json", config + "/profiles");
  ASSERT_TRUE(watch.ok());
  fs::create_directories(config);
  // Drains whatever making the folders reported; only the later edits are checked.
  Collect(watch);
  ASSERT_EQ(SaveFocusRules(config + "/rules.json", {{}, ""}), std::nullopt);
  EXPECT_TRUE(Collect(watch).rules);
  // The library makes the profile folder itself, so the watch has to follow a folder that did not
  // exist when the rules folder appeared.
  ASSERT_EQ(ProfileLibrary(config + "/profiles").Save("First", MouseConfig{}), std::nullopt);
  EXPECT_TRUE(Collect(watch).profiles);
}

// The edit in progress on top of what another program saved meanwhile.
TEST(RuleMergeTest, KeepsTheEditInProgressOnTopOfTheOtherProgramsRules) {
  // `base` is what both sides started from. In "a row changed on both sides shows both", theirs
  // changed a to Y and mine changed it to X. The merge keeps theirs' row in place and appends
  // mine's {"a", "X"} after theirs' rows.
  const FocusRules base{{{"a", "P"}, {"b", "Q"}}, "P"};
  struct Case {
    const char* name;
    FocusRules mine;
    FocusRules theirs;
    FocusRules merged;
  };
  const Case cases[] = {
      {"a row being typed is kept after theirs",
       {{{"a", "P"}, {"b", "Q"}, {"", "P"}}, "P"},
       {{{"a", "P"}}, "Q"},
       {{{"a", "P"}, {"", "P"}}, "Q"}},
      {"a row I removed stays removed",
       {{{"b", "Q"}}, "P"},
       {{{"a", "P"}, {"b", "Q"}, {"c", "R"}}, "P"},
       {{{"b", "Q"}, {"c", "R"}}, "P"}},
      {"my default wins where I changed it", {{{"a", "P"}, {"b", "Q"}}, ""}, {{{"a", "P"}}, "R"}, {{{"a", "P"}}, ""}},
      {"a row changed on both sides shows both",
       {{{"a", "X"}, {"b", "Q"}}, "P"},
       {{{"a", "Y"}, {"b", "Q"}}, "P"},
       {{{"a", "Y"}, {"b", "Q"}, {"a", "X"}}, "P"}},
      {"the same new row on both sides is one",
       {{{"a", "P"}, {"b", "Q"}, {"c", "R"}}, "P"},
       {{{"a", "P"}, {"b", "Q"}, {"c", "R"}}, "P"},
       {{{"a", "P"}, {"b", "Q"}, {"c", "R"}}, "P"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MergeRuleEdits(base, c.mine, c.theirs), c.merged);
  }
}

}  // namespace
}  // namespace qm4::session
