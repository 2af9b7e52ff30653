// qm4ctl in the user's language: the built program under C, German and French locales says its messages for people
// as the catalogs translate them, and writes its machine output (profile JSON, settings, completion answers) byte for
// byte as under C, numbers in the C form.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "session/translation.h"
#include "support/temp_dir.h"

namespace qm4::cli {
namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The translations of one language as its .po file holds them (msgid to msgstr, empty when untranslated).
std::map<std::string, std::string> ReadCatalog(const std::string& lang) {
  std::map<std::string, std::string> catalog;
  std::ifstream po(std::string(QM4_PO_DIR) + "/" + lang + ".po");
  std::string id;
  std::string str;
  std::string* current = nullptr;
  const auto unquote = [](const std::string& line, std::size_t from) {
    std::string text;
    for (std::size_t i = line.find('"', from) + 1; i + 1 < line.size(); ++i) {
      if (line[i] == '\\' && i + 2 < line.size()) {
        const char next = line[++i];
        text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
      } else {
        text += line[i];
      }
    }
    return text;
  };
  for (std::string line; std::getline(po, line);) {
    if (line.rfind("msgid ", 0) == 0) {
      if (!id.empty()) catalog[id] = str;
      id = unquote(line, 6);
      str.clear();
      current = &id;
    } else if (line.rfind("msgstr ", 0) == 0) {
      str = unquote(line, 7);
      current = &str;
    } else if (!line.empty() && line[0] == '"' && current != nullptr) {
      *current += unquote(line, 0);
    } else {
      current = nullptr;
    }
  }
  if (!id.empty()) catalog[id] = str;
  return catalog;
}

// The locales the tests run under: generated with localedef into a temporary LOCPATH (no system file changes).
class LanguageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new testing::TempDir;
    for (const char* name : {"de_DE", "fr_FR"}) {
      const std::string command = "localedef -i " + std::string(name) + " -f UTF-8 " +
                                  (*locales_ / (std::string(name) + ".UTF-8")) + " 2>/dev/null";
      // Package locales; without it the rows under these locales fail, as qm4ctl then speaks English.
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }

  // qm4ctl in the test's folder with only the given locale variables set.
  Result Run(const std::vector<std::string>& env, const std::vector<std::string>& args) {
    const fs::path out = dir_.path() / "out";
    const fs::path err = dir_.path() / "err";
    const pid_t pid = fork();
    if (pid == 0) {
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
      if (chdir(dir_.path().c_str()) != 0) _exit(127);
      for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC", "LANG", "LOCPATH"})
        unsetenv(name);
      setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
      for (const std::string& assignment : env)
        putenv(const_cast<char*>(assignment.c_str()));
      std::vector<char*> argv{const_cast<char*>(QM4CTL_PATH)};
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
  }

  struct Locale {
    const char* name;
    std::vector<std::string> env;
    std::string lang;  // the catalog it selects; empty for the English texts
  };
  std::vector<Locale> Locales() const {
    const std::string locpath = "LOCPATH=" + locales_->path().string();
    return {
        {"C", {"LANG=C"}, ""},
        {"LANGUAGE=de", {"LANG=C.UTF-8", "LANGUAGE=de"}, "de"},
        {"LANGUAGE=fr", {"LANG=C.UTF-8", "LANGUAGE=fr"}, "fr"},
        {"LC_ALL=de_DE.UTF-8", {"LC_ALL=de_DE.UTF-8", locpath}, "de"},
        {"LANG=fr_FR.UTF-8", {"LANG=fr_FR.UTF-8", locpath}, "fr"},
    };
  }
  // The text as the locale's catalog has it: its translation, or the English text where it has none.
  static std::string Said(const std::string& lang, const std::string& english) {
    if (lang.empty()) return english;
    static std::map<std::string, std::map<std::string, std::string>> catalogs;
    if (!catalogs.count(lang)) catalogs[lang] = ReadCatalog(lang);
    const auto it = catalogs[lang].find(english);
    EXPECT_NE(it, catalogs[lang].end()) << "\"" << english << "\" is not in " << lang << ".po";
    return it == catalogs[lang].end() || it->second.empty() ? english : it->second;
  }

  testing::TempDir dir_;
  static inline testing::TempDir* locales_ = nullptr;
};

// The catalog the test reads is the one qm4ctl finds: a German text this test knows checks the lookup itself.
TEST_F(LanguageTest, TheGermanCatalogIsTheOneReadHere) {
  EXPECT_EQ(Said("de", "factory settings restored"), "Werkseinstellungen wiederhergestellt");
}

TEST_F(LanguageTest, MessagesForPeopleFollowTheLocale) {
  for (const Locale& locale : Locales()) {
    SCOPED_TRACE(locale.name);
    // A report on standard output.
    const Result reset = Run(locale.env, {"--virtual=mouse.bin", "reset"});
    EXPECT_EQ(reset.code, 0) << reset.err;
    EXPECT_EQ(reset.out, Said(locale.lang, "factory settings restored") + "\n");
    // An error, with the refused argument put into the translated sentence.
    const Result refused = Run(locale.env, {"--virtual=mouse.bin", "set", "bogus"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err,
              "qm4ctl: " +
                  session::Substitute(Said(locale.lang, "\"{text}\" is not KEY=VALUE (see `qm4ctl show` for the keys)"),
                                      {{"text", "bogus"}}) +
                  "\n");
    // A change keeps its key and numbers; only the sentence after it is translated.
    const Result dryRun = Run(locale.env, {"--virtual=mouse.bin", "set", "cpi_levels.2.x=1200", "--dry-run"});
    EXPECT_EQ(dryRun.out, "cpi_levels.2.x: 800 -> 1200\n" + Said(locale.lang, "dry run: nothing written") + "\n");
  }
}

// `info` aligns its values by the width a terminal gives the labels, whatever their language, and shows the values
// as under C.
TEST_F(LanguageTest, InfoLabelsStayAlignedInEveryLanguage) {
  const auto columns = [](const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
      count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
  };
  std::vector<std::string> values;  // as under C: the firmware version keeps its decimal point everywhere
  for (const Locale& locale : Locales()) {
    SCOPED_TRACE(locale.name);
    const Result info = Run(locale.env, {"--virtual=mouse.bin", "info"});
    ASSERT_EQ(info.code, 0) << info.err;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = info.out.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(info.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << info.out;
    const std::vector<std::string> labels = {"firmware", "path", "virtual"};
    std::size_t column = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string label = Said(locale.lang, labels[i]);
      ASSERT_EQ(lines[i].rfind(label, 0), 0u) << lines[i];
      const std::size_t value = lines[i].find_first_not_of(' ', label.size());
      if (i == 0) column = columns(lines[i].substr(0, value));
      EXPECT_EQ(columns(lines[i].substr(0, value)), column) << lines[i];
      if (locale.lang.empty()) values.push_back(lines[i].substr(value));
      if (i < values.size()) {
        EXPECT_EQ(lines[i].substr(value), values[i]);
      }
    }
  }
}

TEST_F(LanguageTest, MachineOutputIsTheSameInEveryLocale) {
  const std::vector<std::vector<std::string>> commands = {
      {"--virtual=mouse.bin", "show", "--json"},
      {"--virtual=mouse.bin", "show"},
      {"--virtual=mouse.bin", "export", "-"},
      {"rule", "list", "--json"},
      {"__complete", "set", "cpi"},
      {"__complete", "rule", ""},
  };
  for (const std::vector<std::string>& command : commands) {
    std::string shown;
    for (const std::string& word : command)
      shown += word + " ";
    SCOPED_TRACE(shown);
    const Result c = Run({"LANG=C"}, command);
    ASSERT_EQ(c.code, 0) << c.err;
    ASSERT_FALSE(c.out.empty());
    for (const Locale& locale : Locales()) {
      SCOPED_TRACE(locale.name);
      const Result translated = Run(locale.env, command);
      EXPECT_EQ(translated.code, 0);
      EXPECT_EQ(translated.out, c.out);
    }
  }
}

}  // namespace
}  // namespace qm4::cli
