// The user's language for the texts the Qt-free layers show: gettext's catalog "qm4-config", found next to the program.
#include "session/translation.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

#include "build_config.h"

namespace qm4::session {

namespace {

std::string CatalogFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = program.parent_path().parent_path() / "share" / "locale";
    if (std::filesystem::is_directory(beside, error)) return beside.string();
  }
  return QM4_LOCALEDIR;
}

}  // namespace

void InitTranslations() {
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  bindtextdomain(kTextDomain, CatalogFolder().c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

const char* Translate(const char* english) {
  // gettext answers the empty text with the catalog's header.
  if (english == nullptr || *english == '\0') return english;
  return dgettext(kTextDomain, english);
}

std::string Translate(const std::string& english) {
  return Translate(english.c_str());
}

}  // namespace qm4::session
