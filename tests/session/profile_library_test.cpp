// The profile library on temporary folders: the name check, round trips, broken and hostile files, and writes that
// are atomic, private and never follow a symbolic link.
#include "session/profile_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/profile.h"
#include "session/files.h"
#include "temp_folder.h"

namespace qm4::session {
namespace {

namespace fs = std::filesystem;

MouseConfig Defaults() {
  MouseConfig config;
  LoadDefaultConfig(config);
  return config;
}

// The factory settings with a different polling rate and first CPI level, so a load is visible.
MouseConfig Tweaked() {
  MouseConfig config = Defaults();
  config.pollingDivisor = 8;  // 1000 Hz
  config.cpi[0].x = config.cpi[0].y = 1200;
  return config;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProfileName, AcceptsAndRefuses) {
  struct Case {
    std::string name;
    std::string refusal;  // part of the reason; empty when the name is acceptable
  };
  const Case cases[] = {
      {"Game", ""},
      {"CS 2 (low sens)", ""},
      {"a.b.json", ""},
      {"Grüße 日本", ""},
      {std::string(kProfileNameMaxBytes, 'x'), ""},
      {"", "empty"},
      {std::string(kProfileNameMaxBytes + 1, 'x'), "at most 64 bytes"},
      // A name near the cap whose last character is cut by the byte count is still too long, not broken UTF-8.
      {std::string(63, 'x') + "\xC3\xBC", "at most 64 bytes"},
      {".", "begin with a dot"},
      {"..", "begin with a dot"},
      {".hidden", "begin with a dot"},
      {"a/b", "'/'"},
      {"../escape", "'/'"},
      {"/etc/passwd", "'/'"},
      {"a\\b", "'\\'"},
      {"tab\there", "control"},
      {"line\nbreak", "control"},
      {std::string("nul\0byte", 8), "control"},
      {"del\x7F", "control"},
      {"c1\xC2\x85", "control"},  // U+0085, next line
      {"\xFF", "UTF-8"},
      {"\xC0\xAF", "UTF-8"},          // an overlong '/'
      {"\xE0\x80\xAF", "UTF-8"},      // another overlong '/'
      {"\xED\xA0\x80", "UTF-8"},      // a surrogate
      {"\xF4\x90\x80\x80", "UTF-8"},  // past U+10FFFF
      {"cut\xE6\x97", "UTF-8"},       // a character cut short
      {" lead", "space"},
      {"trail ", "space"},
      {"\xC2\xA0lead", "space"},  // U+00A0, no-break space
      {"trail\xC2\xA0", "space"},
      {"\xE2\x80\xAFnarrow", "space"},       // U+202F, narrow no-break space
      {"ideographic\xE3\x80\x80", "space"},  // U+3000
      {"\xE2\x80\x83"
       "em",
       "space"},                       // U+2003, em space
      {"\xE1\x9A\x80ogham", "space"},  // U+1680
      {"mid\xC2\xA0space", ""},        // inside a name, any space is fine
      {"\xE2\x80\x8Bzero width", ""},  // U+200B is no space in Unicode's sense
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> refusal = ValidateProfileName(c.name);
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
    }
  }
}

TEST(ProfileLibraryFolder, FollowsTheUsersConfigurationFolder) {
  struct Case {
    const char* config;  // XDG_CONFIG_HOME, or nullptr for unset
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/conf", "/home/u", "/x/conf/qm4-config/profiles"},
      {nullptr, "/home/u", "/home/u/.config/qm4-config/profiles"},
      {"", "/home/u", "/home/u/.config/qm4-config/profiles"},
      {"relative/conf", "/home/u", "/home/u/.config/qm4-config/profiles"},  // relative: ignored
      {nullptr, nullptr, ""},
  };
  const auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto put = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  const std::optional<std::string> config = keep("XDG_CONFIG_HOME"), home = keep("HOME");
  for (const Case& c : cases) {
    put("XDG_CONFIG_HOME", c.config);
    put("HOME", c.home);
    EXPECT_EQ(ProfileLibraryDir(), c.expected) << (c.config ? c.config : "(unset)");
  }
  put("XDG_CONFIG_HOME", config ? config->c_str() : nullptr);
  put("HOME", home ? home->c_str() : nullptr);
}

TEST(ProfileLibrary, SavesListsLoadsAndTellsWhichTheMouseHolds) {
  const TempFolder temp;
  ProfileLibrary library(temp / "cfg/qm4-config/profiles");
  EXPECT_TRUE(library.List().empty());  // a missing folder is an empty library

  ASSERT_EQ(library.Save("Work", Defaults()), std::nullopt);
  ASSERT_EQ(library.Save("Game", Tweaked()), std::nullopt);
  const std::vector<LibraryEntry> entries = library.List();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Game");
  EXPECT_EQ(entries[1].name, "Work");
  EXPECT_TRUE(entries[0].valid && entries[1].valid);
  EXPECT_TRUE(library.Exists("Game"));
  EXPECT_FALSE(library.Exists("Play"));

  MouseConfig mouse = Defaults();
  EXPECT_EQ(library.HeldBy(mouse), std::vector<std::string>{"Work"});
  ASSERT_EQ(library.Load("Game", mouse), std::nullopt);
  EXPECT_EQ(mouse, Tweaked());
  EXPECT_EQ(library.HeldBy(mouse), std::vector<std::string>{"Game"});

  // The folders the library creates are private; its files too.
  for (const std::string& dir : {temp / "cfg", temp / "cfg/qm4-config", temp / "cfg/qm4-config/profiles"}) {
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all) << dir;
  }
  EXPECT_EQ(fs::status(temp / "cfg/qm4-config/profiles/Game.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ProfileLibrary, LoadKeepsWhatTheFileLeavesOut) {
  const TempFolder temp;
  WriteText(temp / "Rate.json", R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 1000})");
  const ProfileLibrary library(temp.path().string());
  MouseConfig mouse = Defaults();
  mouse.cpi[1].x = 2400;
  MouseConfig expected = mouse;
  expected.pollingDivisor = 8;
  ASSERT_EQ(library.Load("Rate", mouse), std::nullopt);
  EXPECT_EQ(mouse, expected);
}

// Files that do not hold a profile the tool can apply: each is listed as broken with its reason, and a load refuses
// it and leaves the mouse's settings alone.
TEST(ProfileLibrary, ListsBrokenFilesAndNeverAppliesThem) {
  const TempFolder temp;
  const fs::path dir = temp.path() / "profiles";
  const std::string valid = ExportProfile(Tweaked());
  WriteText(temp.path() / "outside.json", valid);

  struct Case {
    std::string name;
    std::function<void(const fs::path& file)> make;
    std::string reason;  // part of the listed reason
  };
  const Case cases[] = {
      {"NotJson", [](const fs::path& f) { WriteText(f, "{\"format\": \"qm4-profile\",\n"); }, "broken JSON at line 2"},
      {"Foreign", [](const fs::path& f) { WriteText(f, R"({"format": "other", "version": 1})"); }, "format"},
      {"Newer", [](const fs::path& f) { WriteText(f, R"({"format": "qm4-profile", "version": 2})"); }, "version"},
      {"OutOfRange",
       [](const fs::path& f) { WriteText(f, R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 3})"); },
       "polling_rate_hz"},
      {"Huge", [&](const fs::path& f) { WriteText(f, valid + std::string(kLibraryFileCap, ' ')); }, "at most 65536"},
      {"Link", [&](const fs::path& f) { fs::create_symlink(temp.path() / "outside.json", f); }, "symbolic link"},
      {"Folder", [](const fs::path& f) { fs::create_directories(f); }, "not a plain file"},
      {"Pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "not a plain file"},
      {"bad\x01name", [&](const fs::path& f) { WriteText(f, valid); }, "not a profile name"},
  };
  fs::create_directories(dir);
  for (const Case& c : cases)
    c.make(dir / (c.name + ".json"));
  WriteText(dir / "Good.json", valid);
  WriteText(dir / ".hidden.json", valid);  // hidden files, such as a write's temporary file, are not listed
  WriteText(dir / "notes.txt", "not a profile");

  const ProfileLibrary library(dir.string());
  const std::vector<LibraryEntry> entries = library.List();
  ASSERT_EQ(entries.size(), std::size(cases) + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == c.name; });
    ASSERT_NE(entry, entries.end());
    EXPECT_FALSE(entry->valid);
    EXPECT_NE(entry->reason.find(c.reason), std::string::npos) << entry->reason;

    MouseConfig mouse = Defaults();
    const std::optional<std::string> refusal = library.Load(c.name, mouse);
    EXPECT_TRUE(refusal.has_value());
    EXPECT_EQ(mouse, Defaults());
  }
  EXPECT_TRUE(std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "Good" && e.valid; }) !=
              entries.end());
}

TEST(ProfileLibrary, RefusesHostileNamesWithoutTouchingTheDisk) {
  const TempFolder temp;
  ProfileLibrary library(temp / "lib");
  WriteText(temp / "victim.json", "keep");
  WriteText(temp / "lib/Real.json", ExportProfile(Defaults()));
  for (const std::string name : {"../victim", "/tmp/x", "..", ".", ".Real", "", "a\nb"}) {
    SCOPED_TRACE(name);
    MouseConfig mouse = Defaults();
    EXPECT_TRUE(library.Save(name, Tweaked()).has_value());
    EXPECT_TRUE(library.Load(name, mouse).has_value());
    EXPECT_TRUE(library.Remove(name).has_value());
    EXPECT_TRUE(library.Rename("Real", name).has_value());
    EXPECT_TRUE(library.Rename(name, "Other").has_value());
    EXPECT_FALSE(library.Exists(name));
  }
  EXPECT_EQ(ReadText(temp / "victim.json"), "keep");
  EXPECT_EQ(FilesIn(temp / "lib"), std::vector<std::string>{"Real.json"});
}

TEST(ProfileLibrary, SaveReplacesAtomicallyAndNeverWritesThroughALink) {
  const TempFolder temp;
  const fs::path dir = temp.path() / "lib";
  ProfileLibrary library(dir.string());
  ASSERT_EQ(library.Save("Game", Defaults()), std::nullopt);
  ASSERT_EQ(library.Save("Game", Tweaked()), std::nullopt);
  EXPECT_EQ(ReadText(dir / "Game.json"), ExportProfile(Tweaked()));
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"Game.json"});  // no temporary file left behind

  // A link in the folder is replaced by a plain file; what it pointed at stays as it was.
  WriteText(temp / "outside.json", "outside");
  fs::create_symlink(temp / "outside.json", dir / "Linked.json");
  ASSERT_EQ(library.Save("Linked", Tweaked()), std::nullopt);
  EXPECT_FALSE(fs::is_symlink(dir / "Linked.json"));
  EXPECT_EQ(ReadText(temp / "outside.json"), "outside");

  // A write that cannot replace the old entry fails, leaves it, and leaves no temporary file.
  fs::create_directories(dir / "Stuck.json/inside");
  const std::optional<std::string> refusal = library.Save("Stuck", Tweaked());
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("cannot replace"), std::string::npos) << *refusal;
  EXPECT_TRUE(fs::is_directory(dir / "Stuck.json/inside"));
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"Game.json", "Linked.json", "Stuck.json"}));
}

TEST(ProfileLibrary, RenamesAndRemoves) {
  const TempFolder temp;
  ProfileLibrary library(temp / "lib");
  ASSERT_EQ(library.Save("A", Defaults()), std::nullopt);
  ASSERT_EQ(library.Save("B", Tweaked()), std::nullopt);
  WriteText(temp / "lib/Broken.json", "{");

  struct Case {
    std::string from, to;
    std::string refusal;  // part of the reason; empty for success
  };
  const Case cases[] = {
      {"A", "B", "exists already"},  // never replaces another profile
      {"Missing", "C", "no profile named \"Missing\""},
      {"A", "A", ""},
      {"A", "Renamed", ""},
      {"Broken", "StillBroken", ""},  // a broken profile can be renamed (and so set aside)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    const std::optional<std::string> refusal = library.Rename(c.from, c.to);
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
    }
  }
  EXPECT_EQ(ReadText(temp / "lib/Renamed.json"), ExportProfile(Defaults()));
  EXPECT_EQ(ReadText(temp / "lib/B.json"), ExportProfile(Tweaked()));

  EXPECT_EQ(library.Remove("Renamed"), std::nullopt);
  EXPECT_EQ(library.Remove("StillBroken"), std::nullopt);
  const std::optional<std::string> again = library.Remove("Renamed");
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->find("no profile named"), std::string::npos);
  EXPECT_EQ(FilesIn(temp / "lib"), std::vector<std::string>{"B.json"});
}

}  // namespace
}  // namespace qm4::session
