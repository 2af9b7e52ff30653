// A private set of desktop entries, as a session's data folders hold them: a browser with StartupWMClass, a Flatpak
// export (a link into its installation, started through `flatpak run`), a notes program, a vendor subfolder, one
// hidden with NoDisplay, one the user hid (Hidden=true in the user's folder), one whose program is not installed and
// one too large to be read. A `flatpak` stand-in on the PATH lets GLib find the export's program.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "session/app_index.h"

namespace qm4::testing {

class DesktopEntries {
 public:
  explicit DesktopEntries(const std::filesystem::path& root) : root_(root) {
    namespace fs = std::filesystem;
    const fs::path home = root / "home";
    const fs::path system = root / "system";
    const fs::path flatpak = root / "flatpak/exports/share";
    const fs::path installation = root / "flatpak/app/org.example.Paint/export/share/applications";
    const fs::path bin = root / "bin";
    for (const fs::path& dir :
         {home / "applications", system / "applications/vendor", flatpak / "applications", installation, bin}) {
      fs::create_directories(dir);
    }
    Write(system / "applications/browser.desktop",
          "[Desktop Entry]\nType=Application\nName=Web Browser\nName[de]=Webbrowser\nExec=sh -c browser %u\n"
          "Icon=" +
              (root / "browser.png").string() + "\nStartupWMClass=Navigator\n");
    Write(system / "applications/notes.desktop",
          "[Desktop Entry]\nType=Application\nName=Notes\nExec=cat\nIcon=accessories-text-editor\n");
    Write(system / "applications/vendor/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n");
    Write(system / "applications/settings-daemon.desktop",
          "[Desktop Entry]\nType=Application\nName=Settings Daemon\nExec=true\nNoDisplay=true\n");
    Write(system / "applications/removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nExec=true\n");
    Write(home / "applications/removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n");
    Write(system / "applications/missing.desktop",
          "[Desktop Entry]\nType=Application\nName=Missing\nExec=qm4-no-such-program-here\n");
    Write(system / "applications/huge.desktop",
          "[Desktop Entry]\nType=Application\nName=Huge\nExec=true\nComment=" + std::string(70 * 1024, 'x') + "\n");
    Write(system / "applications/not-an-app.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://x.invalid\n");
    Write(installation / "org.example.Paint.desktop",
          "[Desktop Entry]\nType=Application\nName=Paint\nExec=flatpak run --branch=stable "
          "--command=paint org.example.Paint\nIcon=org.example.Paint\nX-Flatpak=org.example.Paint\n");
    fs::create_symlink(installation / "org.example.Paint.desktop", flatpak / "applications/org.example.Paint.desktop");
    Write(bin / "flatpak", "#!/bin/sh\nexit 0\n");
    // A 1x1 PNG, the browser's icon.
    static constexpr char kPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x04\x00"
        "\x00\x00\xb5\x1c\x0c\x02\x00\x00\x00\x0b\x49\x44\x41\x54\x78\xda\x63\x64\x60\x00\x00\x00\x06\x00\x02\x30\x81"
        "\xd0\x2f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    Write(root / "browser.png", std::string(kPng, sizeof kPng - 1));
    fs::permissions(bin / "flatpak", fs::perms::owner_all);
    // GLib lists an entry only when Exec's program is found on the PATH.
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    setenv("PATH", ((bin).string() + ":" + oldPath_).c_str(), 1);
    places.dataDirs = {home.string(), system.string(), flatpak.string()};
  }
  ~DesktopEntries() { setenv("PATH", oldPath_.c_str(), 1); }
  DesktopEntries(const DesktopEntries&) = delete;
  DesktopEntries& operator=(const DesktopEntries&) = delete;

  session::AppIndexPlaces places;

 private:
  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
  }
  std::filesystem::path root_;
  std::string oldPath_;
};

}  // namespace qm4::testing
