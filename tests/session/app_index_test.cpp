// The index of installed applications on a private set of desktop entries: what a menu shows is listed, mapped to the
// ID each window system's focus source reports; hidden, broken and oversized entries are not.
#include <gtest/gtest.h>

#include <algorithm>

#include "session/app_index.h"
#include "session/app_index_fixture.h"
#include "session/temp_folder.h"

namespace qm4::session {
namespace {

struct Listed {
  std::string name;
  std::string id;
  std::string desktopId;
  friend bool operator==(const Listed&, const Listed&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.name << " " << l.id << " " << l.desktopId;
  }
};

std::vector<Listed> Summary(const std::vector<KnownApp>& apps) {
  std::vector<Listed> listed;
  for (const KnownApp& app : apps)
    listed.push_back({app.name, app.id, app.desktopId});
  return listed;
}

TEST(AppIndexTest, EachWindowSystemGetsTheIdItsFocusSourceReports) {
  TempFolder folder;
  testing::DesktopEntries entries(folder.path());
  struct Case {
    WindowSystem system;
    std::vector<Listed> expected;
  } cases[] = {
      // X11: StartupWMClass, else the program (a Flatpak's ID, never `flatpak`), else the file's name.
      {WindowSystem::x11,
       {{"Notes", "cat", "notes.desktop"},
        {"Paint", "org.example.Paint", "org.example.Paint.desktop"},
        {"Tool", "true", "vendor-tool.desktop"},
        {"Web Browser", "Navigator", "browser.desktop"}}},
      // Wayland: the desktop file's name, the app_id convention.
      {WindowSystem::wayland,
       {{"Notes", "notes", "notes.desktop"},
        {"Paint", "org.example.Paint", "org.example.Paint.desktop"},
        {"Tool", "vendor-tool", "vendor-tool.desktop"},
        {"Web Browser", "browser", "browser.desktop"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Summary(InstalledApps(entries.places, c.system)), c.expected)
        << (c.system == WindowSystem::x11 ? "x11" : "wayland");
  }
}

TEST(AppIndexTest, NamesIconsAndTheOtherIdsFindTheSameApplication) {
  TempFolder folder;
  testing::DesktopEntries entries(folder.path());
  const std::vector<KnownApp> apps = InstalledApps(entries.places, WindowSystem::x11);
  const KnownApp* browser = FindKnownApp(apps, "navigator");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->icon, (folder.path() / "browser.png").string());
  // The same application as Wayland names it is found too; "sh", a launcher, names nothing.
  EXPECT_EQ(FindKnownApp(apps, "BROWSER"), browser);
  EXPECT_EQ(FindKnownApp(apps, "sh"), nullptr);
  const KnownApp* notes = FindKnownApp(apps, "notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->icon, "accessories-text-editor");
  for (const char* absent : {"Settings Daemon", "Removed", "Missing", "Huge", "Link"}) {
    EXPECT_TRUE(std::none_of(apps.begin(), apps.end(), [&](const KnownApp& app) { return app.name == absent; }))
        << absent << " is listed";
  }
  EXPECT_EQ(FindKnownApp(apps, ""), nullptr);
}

TEST(AppIndexTest, MissingFoldersListNothing) {
  TempFolder folder;
  EXPECT_TRUE(InstalledApps({{(folder.path() / "none").string(), "relative/dir"}}, WindowSystem::x11).empty());
}

}  // namespace
}  // namespace qm4::session
