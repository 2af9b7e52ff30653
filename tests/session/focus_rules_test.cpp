// Focus rules: the rules file's codec (valid, broken and hostile texts), its files, and the choice of a profile for
// the focused application.
#include "session/focus_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "config/profile.h"
#include "session/files.h"
#include "temp_folder.h"

namespace qm4::session {
namespace {

namespace fs = std::filesystem;

TEST(FocusRulesCodec, ReadsValidFiles) {
  struct Case {
    std::string text;
    FocusRules expected;
  };
  const Case cases[] = {
      {R"({"format": "qm4-rules", "version": 1})", {}},
      {R"({"format": "qm4-rules", "version": 1, "default": "", "rules": []})", {}},
      {R"({"version": 1, "format": "qm4-rules", "default": "Desk",
           "rules": [{"app": "firefox", "profile": "Web"}, {"profile": "Games", "app": "steam_app_730"}]})",
       {{{"firefox", "Web"}, {"steam_app_730", "Games"}}, "Desk"}},
      {R"({"format": "qm4-rules", "version": 1, "rules": [{"app": "org.gnome.Nautilus", "profile": "Grüße 日本"}]})",
       {{{"org.gnome.Nautilus", "Grüße 日本"}}, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from a non-empty value shows that an accepted parse replaces the whole value rather
    // than merging into it.
    FocusRules rules{{{"old", "Old"}}, "Old"};
    // A return of std::nullopt means the text was accepted. Key order does not matter, and an
    // absent or empty "default" or "rules" yields empty members.
    ASSERT_EQ(ParseFocusRules(c.text, rules), std::nullopt);
    EXPECT_EQ(rules, c.expected);
  }
}

TEST(FocusRulesCodec, RefusesBrokenAndHostileFilesWhole) {
  struct Case {
    std::string text;
    std::string reason;  // part of the refusal
  };
  const std::string head = R"("format": "qm4-rules", "version": 1)";
  // Builds a file holding one rule whose app and profile are raw JSON text, so cases can pass
  // numbers, escapes or bad bytes.
  const auto rule = [&](const std::string& app, const std::string& profile) {
    return "{" + head + R"(, "rules": [{"app": )" + app + R"(, "profile": )" + profile + "}]}";
  };
  // Rules are numbered from 1 in messages. The 60000 brackets stay under the 65536-byte cap, so
  // the depth limit is what refuses them, while 100000 spaces pass the cap. Duplicate app names
  // are compared without regard to case. The over-long name case matches only the message's start.
  const Case cases[] = {
      {"", "broken JSON at line 1"},
      {"{" + head + ",\n  \"rules\": [\n}", "broken JSON at line 3"},
      {"[]", "expected a JSON object"},
      {R"({"version": 1})", "format: missing"},
      {R"({"format": "qm4-profile", "version": 1})", "format: expected \"qm4-rules\""},
      {R"({"format": "qm4-rules"})", "version: missing"},
      {R"({"format": "qm4-rules", "version": "1"})", "version: expected a whole number"},
      {R"({"format": "qm4-rules", "version": 2})", "newer than this tool reads"},
      {R"({"format": "qm4-rules", "version": 0})", "version: expected 1"},
      {"{" + head + R"(, "defualt": "x"})", "defualt: unknown key"},
      {"{" + head + R"(, "default": 3})", "default: expected a string"},
      {"{" + head + R"(, "default": "../x"})", "default: a profile name may not hold '/'"},
      {"{" + head + R"(, "rules": {}})", "rules: expected a list"},
      {"{" + head + R"(, "rules": ["firefox"]})", "rules.1: expected an object"},
      {"{" + head + R"(, "rules": [{"app": "firefox"}]})", "rules.1: \"profile\" is missing"},
      {"{" + head + R"(, "rules": [{"app": "a", "profile": "P", "when": "x"}]})", "rules.1.when: unknown key"},
      {rule(R"("")", R"("P")"), "rules.1.app: an application name may not be empty"},
      {rule(R"("a\u0007b")", R"("P")"), "rules.1.app: an application name may not hold control characters"},
      {rule("\"" + std::string(kAppNameMaxBytes + 1, 'a') + "\"", R"("P")"), "rules.1.app: an application name may "},
      {rule(R"("firefox")", R"("/etc/passwd")"), "rules.1.profile: a profile name may not hold '/'"},
      {rule(R"("firefox")", R"(".hidden")"), "rules.1.profile: a profile name may not begin with a dot"},
      {rule(R"("firefox")", R"(7)"), "rules.1.profile: expected a string"},
      {rule("\"\xFF\"", R"("P")"), "broken JSON"},
      {"{" + head + R"(, "rules": [{"app": "Firefox", "profile": "A"}, {"app": "firefox", "profile": "B"}]})",
       "rules.2.app: \"firefox\" has a rule already (rules.1)"},
      {"{" + head + R"(, "default": "A", "default": "B"})", "default: given more than once"},
      {std::string(60000, '['), "nested more than 16 levels deep"},
      {std::string(100000, ' '), "100000 bytes, more than a rules file may hold (65536 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 200));
    // Starting from a non-empty value shows that a refused parse leaves the rules exactly as they
    // were.
    const FocusRules before{{{"keep", "Kept"}}, "Kept"};
    FocusRules rules = before;
    const std::optional<std::string> refusal = ParseFocusRules(c.text, rules);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
    EXPECT_EQ(rules, before);
  }
}

// The same hostile texts reach both kinds of file through the one bounded reader: each is refused whole, in the
// tool's words, with the place it concerns, and neither the rules nor the settings change.
TEST(BoundedReader, RefusesHostileTextsInProfilesAndRulesAlike) {
  const std::string profile = R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 500})";
  const std::string rules = R"({"format": "qm4-rules", "version": 1, "default": "Desk"})";
  struct Case {
    std::string name;
    std::string (*make)(const std::string& valid);
    std::string reason;  // a part of the refusal of either kind
  };
  // Each make turns the valid text into the bad one. substr(0, size - 1) drops the closing brace
  // so that extra keys go inside the top-level object.
  const Case cases[] = {
      {"NUL and garbage after the value",
       [](const std::string& v) { return v + std::string(1, '\0') + "{\"garbage\": [1,,"; },
       "broken JSON at line 1, column "},
      {"trailing data", [](const std::string& v) { return v + "\n{}"; },
       "broken JSON at line 2, column 1: more text after the end of the JSON value"},
      {"a second value after white space", [](const std::string& v) { return v + " \t 7"; }, "more text after"},
      {"a number beyond a double", [](const std::string& v) { return v.substr(0, v.size() - 1) + ", \"x\": 1e400}"; },
       "is beyond the range of numbers"},
      {"deep nesting", [](const std::string&) { return std::string(30000, '[') + std::string(30000, ']'); },
       "nested more than 16 levels deep"},
      {"thousands of keys",
       [](const std::string& v) {
         std::string keys;
         // 3000 keys exceed the 64-key limit, and that limit is what the message must name, rather
         // than an unknown key.
         for (int i = 0; i < 3000; ++i)
           keys += ", \"k" + std::to_string(i) + "\": 0";
         return v.substr(0, v.size() - 1) + keys + "}";
       },
       "holds more than 64 keys"},
      {"a key twice", [](const std::string& v) { return v.substr(0, v.size() - 1) + ", \"version\": 1}"; },
       "version: given more than once"},
      {"more than 64 KiB", [](const std::string& v) { return v + std::string(70000, ' '); }, "more than a "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string profileText = c.make(profile);
    MouseConfig config{};
    const MouseConfig configBefore = config;
    const std::optional<ProfileRefusal> profileRefusal = ImportProfile(profileText, config);
    ASSERT_TRUE(profileRefusal);
    EXPECT_NE(profileRefusal->Text().find(c.reason), std::string::npos) << profileRefusal->Text();
    // The refusal must be in the tool's words, with no text from the JSON library's exceptions.
    EXPECT_EQ(profileRefusal->Text().find("json.exception"), std::string::npos) << profileRefusal->Text();
    // A refused import leaves the whole configuration unchanged, not only the fields that were
    // read before the error.
    EXPECT_EQ(config, configBefore);

    const std::string rulesText = c.make(rules);
    const FocusRules before{{{"keep", "Kept"}}, "Kept"};
    FocusRules read = before;
    const std::optional<std::string> rulesRefusal = ParseFocusRules(rulesText, read);
    ASSERT_TRUE(rulesRefusal);
    EXPECT_NE(rulesRefusal->find(c.reason), std::string::npos) << *rulesRefusal;
    EXPECT_EQ(rulesRefusal->find("json.exception"), std::string::npos) << *rulesRefusal;
    EXPECT_EQ(read, before);
  }
}

// A rules file of 64 KiB of empty rules is read (and refused for its first rule) in milliseconds, not seconds.
TEST(BoundedReader, ReadsALongRulesFileInLinearTime) {
  std::string text = "{\"format\": \"qm4-rules\", \"version\": 1, \"rules\":[";
  // The +7 is room for one more "{}," (3 bytes) plus the closing "{}]}" (4 bytes), so the finished
  // text never exceeds kLibraryFileCap. That comes to about 21,800 empty rules.
  while (text.size() + 7 <= kLibraryFileCap)
    text += "{},";
  text += "{}]}";
  FocusRules rules;
  const auto start = std::chrono::steady_clock::now();
  const std::optional<std::string> refusal = ParseFocusRules(text, rules);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(refusal);
  // The refusal names the first rule, which shows the text was parsed as valid JSON before the
  // rules were checked.
  EXPECT_NE(refusal->find("rules.1: \"app\" is missing"), std::string::npos) << *refusal;
  // The bound is loose, so only work that grows much faster than the text's length would exceed
  // it.
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(FocusRulesFile, RoundTripsAndRefusesWhatItCannotStore) {
  const TempFolder temp;
  const std::string path = temp / "cfg/qm4-config/rules.json";
  FocusRules rules;
  EXPECT_EQ(LoadFocusRules(path, rules), std::nullopt);  // no file: no rules
  EXPECT_EQ(rules, FocusRules{});

  const FocusRules stored{{{"firefox", "Web"}, {"org.kde.dolphin", "Grüße"}, {"Steam", "Games"}}, "Desk"};
  ASSERT_EQ(SaveFocusRules(path, stored), std::nullopt);
  // Saving creates the missing folders, and the last one gets owner-only permissions.
  EXPECT_EQ(fs::status(temp / "cfg/qm4-config").permissions(), fs::perms::owner_all);
  ASSERT_EQ(LoadFocusRules(path, rules), std::nullopt);
  EXPECT_EQ(rules, stored);
  // rfind with position 0 is a prefix test. It checks that the saved text begins with format,
  // version and default in that order, indented by two spaces.
  EXPECT_EQ(ReadText(path).rfind("{\n  \"format\": \"qm4-rules\",\n  \"version\": 1,\n  \"default\": \"Desk\",\n", 0),
            0u);

  // Rules that could not be read back are refused before anything is written.
  const FocusRules invalid[] = {
      {{{"a", "P"}, {"A", "Q"}}, ""},
      {{{"a", "../P"}}, ""},
      {{{"a\n", "P"}}, ""},
      {{{"a", "P"}}, "\xFF"},
  };
  // The four cases hold names that differ only in case, a '/' in a profile, a control character in
  // an app, and invalid UTF-8 in the default. Each save is refused and the file still reads back
  // as the stored rules.
  for (const FocusRules& bad : invalid) {
    EXPECT_TRUE(SaveFocusRules(path, bad).has_value());
    ASSERT_EQ(LoadFocusRules(path, rules), std::nullopt);
    EXPECT_EQ(rules, stored);
  }
  // Exactly one entry remains, so refused saves leave no other files in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp / "cfg/qm4-config"), fs::directory_iterator()), 1);
}

TEST(FocusRulesFile, ReportsABrokenFileAndKeepsTheRulesItHad) {
  const TempFolder temp;
  const FocusRules before{{{"keep", "Kept"}}, ""};
  // The link's target holds valid rules, so the refusal comes from the symbolic link alone and not
  // from the content.
  WriteText(temp / "outside.json", FocusRulesText({{{"evil", "Evil"}}, ""}));
  fs::create_symlink(temp / "outside.json", temp / "linked.json");
  // This file is one byte over the cap.
  WriteText(temp / "huge.json", std::string(kLibraryFileCap + 1, ' '));
  WriteText(temp / "broken.json", R"({"format": "qm4-rules", "version": 1, "rules": 5})");
  struct Case {
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {"linked.json", "symbolic link"},
      {"huge.json", "at most 65536"},
      {"broken.json", "rules: expected a list"},
  };
  for (const Case& c : cases) {
    FocusRules rules = before;
    const std::optional<std::string> refusal = LoadFocusRules(temp / c.file, rules);
    ASSERT_TRUE(refusal.has_value()) << c.file;
    EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find(c.file), std::string::npos) << *refusal;  // names the file
    // Whichever way loading fails, the rules the caller had are kept.
    EXPECT_EQ(rules, before);
  }
}

TEST(ProfileForApp, PicksTheRuleElseTheDefaultAndNeverSwitchesForTheToolsOwnWindows) {
  const FocusRules rules{{{"firefox", "Web"}, {"Steam", "Games"}, {"org.gnome.Nautilus", "Files"}}, "Desk"};
  const FocusRules noDefault{rules.rules, ""};
  struct Case {
    std::string app;
    std::string withDefault;
    std::string withoutDefault;
  };
  // kKeepCurrent is the result that means no profile switch should happen.
  const std::string keep(kKeepCurrent);
  // Matching ignores case but needs the whole name. With no rule and no default the result is
  // empty. The tool's own names give keep in every listed spelling, whether or not a default is
  // set.
  const Case cases[] = {
      {"firefox", "Web", "Web"},
      {"FIREFOX", "Web", "Web"},  // without regard to case
      {"steam", "Games", "Games"},
      {"org.gnome.nautilus", "Files", "Files"},
      {"firefox-esr", "Desk", ""},  // exact names only
      {"fire", "Desk", ""},
      {"", "Desk", ""},  // nothing focused
      {"qm4-config", keep, keep},
      {"Qm4-config", keep, keep},  // WM_CLASS's class
      {"qm4-config-demo", keep, keep},
      {"com.tarnwell.qm4config", keep, keep},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileForApp(rules, c.app), c.withDefault) << c.app;
    EXPECT_EQ(ProfileForApp(noDefault, c.app), c.withoutDefault) << c.app;
  }
  // A rule for the tool's own window is stored, but never used.
  EXPECT_EQ(ProfileForApp(FocusRules{{{"qm4-config", "Web"}}, "Desk"}, "qm4-config"), keep);

  // X11 gives two names (WM_CLASS instance and class): either may match, the first rule in order wins.
  const std::string_view navigator[] = {"Navigator", "firefox"};
  const std::string_view both[] = {"steam", "firefox"};
  const std::string_view own[] = {"steam", "Qm4-config"};
  const std::string_view none[] = {"xterm", "XTerm"};
  // "Navigator" matches no rule, but the second name, "firefox", does.
  EXPECT_EQ(ProfileForApp(rules, navigator), "Web");
  // Both names match, and Web wins because the firefox rule comes first among the rules, even
  // though "steam" comes first among the names.
  EXPECT_EQ(ProfileForApp(rules, both), "Web");
  // One own-window name is enough to keep the current profile, even when the other name has a
  // rule.
  EXPECT_EQ(ProfileForApp(rules, own), keep);
  // When neither name matches, the default is used.
  EXPECT_EQ(ProfileForApp(rules, none), "Desk");
}

}  // namespace
}  // namespace qm4::session
