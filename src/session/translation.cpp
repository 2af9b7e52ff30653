// The user's language for the texts the Qt-free layers show: gettext's catalog "qm4-config", found next to the program.
#include "session/translation.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "build_config.h"

namespace qm4::session {

namespace {

// Reads the /proc/self/exe link to find the running program, then goes up two folders and down
// into share/locale, so /usr/bin/x leads to /usr/share/locale. When the link cannot be read or
// that folder is missing, the configured QM4_LOCALEDIR is used instead.
std::string CatalogFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = program.parent_path().parent_path() / "share" / "locale";
    // Only the folder's existence is checked, not whether it holds this catalog; is_directory
    // reports false through error rather than throwing.
    if (std::filesystem::is_directory(beside, error)) return beside.string();
  }
  return QM4_LOCALEDIR;
}

}  // namespace

void InitTranslations() {
  // Only messages and character handling follow the environment; LC_NUMERIC is left alone, so
  // number formatting keeps the C form.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  bindtextdomain(kTextDomain, CatalogFolder().c_str());
  // Catalog texts then come back as UTF-8 whatever the locale's own character set is.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

const char* Translate(const char* english) {
  return TranslateText(english);
}

std::string Translate(const std::string& english) {
  return Translate(english.c_str());
}

namespace {

// A high surrogate followed by a low one is joined into one code point: D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. A surrogate without its partner is
// written as a three-byte sequence as it stands.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t point = text[i];
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return out;
}

// The catalog holds valid UTF-8 (msgfmt checks it); a broken sequence still ends the text safely.
std::u16string Utf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte alone, and continuation bytes are not checked; a stray
    // continuation byte (0x80–0xBF) is read as a two-byte lead.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text stops the decode, and its partial bytes are
    // dropped.
    if (i + length > text.size()) break;
    char32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // Code points above U+FFFF are split back into a surrogate pair, the reverse of Utf8.
    if (point >= 0x10000) {
      point -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (point >> 10));
      out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      out += static_cast<char16_t>(point);
    }
    i += length;
  }
  return out;
}

}  // namespace

std::u16string TranslateUtf16(std::u16string_view english) {
  // An empty msgid would look up gettext's header entry, so an empty text returns empty without a
  // lookup.
  if (english.empty()) return {};
  const std::string text = Utf8(english);
  const char* translated = Translate(text.c_str());
  // When Translate hands back the very pointer it was given, the catalog had no entry, and the
  // original UTF-16 text is returned without a round trip through UTF-8.
  if (translated == text.c_str()) return std::u16string(english);
  return Utf16(translated);
}

std::string Substitute(std::string_view text,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  return SubstituteText(text, values);
}

std::optional<std::u16string> ShownSlotText(const ButtonFunction& function) {
  // SlotText gets TranslateUtf16 as its translator, so it decides which parts of the caption are
  // looked up.
  return SlotText(function, &TranslateUtf16);
}

std::u16string ShownFunctionLabel(const ButtonFunction& function) {
  // The label is looked up as one whole text.
  return TranslateUtf16(FunctionLabel(function));
}

std::u16string ShownKeyName(std::uint16_t vk) {
  return VirtualKeyName(vk, &TranslateUtf16);
}

}  // namespace qm4::session
