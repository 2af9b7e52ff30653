// The catalog lookup and the placeholder substitution that every layer's texts go through.
#include "config/text_marks.h"

#include <libintl.h>

namespace qm4 {

const char* TranslateText(const char* english) {
  // gettext answers the empty text with the catalog's header.
  if (english == nullptr || *english == '\0') return english;
  return dgettext("qm4-config", english);
}

std::string SubstituteText(std::string_view text,
                           std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '{') {
      for (const auto& [name, value] : values) {
        if (text.substr(i + 1, name.size()) == name && text.substr(i + 1 + name.size(), 1) == "}") {
          out += value;
          i += name.size() + 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace qm4
