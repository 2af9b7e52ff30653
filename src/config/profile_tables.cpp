// The profile codec's shared tables and text helpers.
#include "config/profile_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "config/text_marks.h"

namespace qm4::profile_detail {

namespace {

// The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values, which
// it does not accept; only ASCII letters change case.
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which ParseHexDigits
// takes as a refusal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// With signedByte the stored byte reads as two's complement: 0xFF gives -1 and 0x80 gives -128,
// which falls outside kAngleMap's range, so ToJson writes it as "0x80".
int RangeNumber(const ValueMap& map, unsigned value) {
  return map.signedByte ? static_cast<std::int8_t>(value) : static_cast<int>(value);
}

// Strings match without regard to case, so "force off" finds "Force Off"; numbers compare by JSON
// equality, so a typed 1 matches the human form 1.0; mixed kinds never match, so the string "true"
// is not the boolean true.
bool SameValue(const Json& human, const Json& given) {
  if (human.is_string() && given.is_string()) {
    return SameText(human.get_ref<const std::string&>(), given.get_ref<const std::string&>());
  }
  if (human.is_number() && given.is_number()) return human == given;
  if (human.is_boolean() && given.is_boolean()) return human == given;
  return false;
}

// Named forms come first, as their JSON text (strings keep their quotes), then the range if the
// map has one, then the raw form, which is always present; for kBitMap this gives "false, true or
// a raw code from 0x00 to 0x01".
std::string Expectation(const ValueMap& map) {
  std::vector<std::string> forms;
  for (const CodeText& code : map.codes)
    forms.emplace_back(code.json);
  if (map.min <= map.max) {
    forms.push_back(SubstituteText(TranslateText("a whole number from {min} to {max}"),
                                   {{"min", std::to_string(map.min)}, {"max", std::to_string(map.max)}}));
  }
  forms.push_back(SubstituteText(TranslateText("a raw code from {min} to {max}"),
                                 {{"min", Hex(0, map.rawDigits)}, {"max", Hex(map.rawMax, map.rawDigits)}}));
  std::string text;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    // TRANSLATORS: what joins the last two of the forms a value may take ("800, 1600 or a raw code ...").
    if (i > 0) text += i + 1 == forms.size() ? TranslateText(" or ") : ", ";
    text += forms[i];
  }
  return text;
}

// Picks between the "expected ..., got ..." refusal and the out-of-range one: strings always
// count, since names and raw codes are strings; numbers count with a range or a numeric name;
// booleans only with a boolean name; lists, objects and null never do.
bool AcceptsKind(const ValueMap& map, const Json& value) {
  if (value.is_string()) return true;
  if (value.is_number() && map.min <= map.max) return true;
  return std::any_of(map.codes.begin(), map.codes.end(), [&](const CodeText& code) {
    const Json human = HumanForm(code);
    return (human.is_number() && value.is_number()) || (human.is_boolean() && value.is_boolean());
  });
}

}  // namespace

// Join("", "buttons") is "buttons"; Join("buttons", "left") is "buttons.left".
std::string Join(std::string_view parent, std::string_view child) {
  std::string path(parent);
  if (!path.empty()) path += '.';
  path += child;
  return path;
}

bool SameText(std::string_view a, std::string_view b) {
  // The size check comes first, so std::equal never reads past the end of b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// "0x" and the value in upper-case hex, padded to digits.
std::string Hex(unsigned value, int digits) {
  // The width is a minimum: Hex(5, 2) gives "0x05", Hex(0xFFFF, 4) gives "0xFFFF".
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Hex digits only, at most eight of them.
std::optional<unsigned> ParseHexDigits(std::string_view digits) {
  // Where unsigned is 32 bits, eight digits is the most that fits, so value * 16 cannot wrap.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// "0x" (either case) followed by one of the allowed counts of hex digits.
std::optional<unsigned> ParseHex(std::string_view text, std::initializer_list<std::size_t> digitCounts) {
  if (!StartsWithText(text, "0x")) return std::nullopt;
  const std::string_view digits = text.substr(2);
  // The digit count must match exactly: with {2}, "0x5" is refused and "0x05" accepted; "0X05"
  // passes too, as the prefix ignores case.
  if (std::find(digitCounts.begin(), digitCounts.end(), digits.size()) == digitCounts.end()) return std::nullopt;
  return ParseHexDigits(digits);
}

// Bytes in hex separated by spaces, "11 22 33": never a JSON number, even when typed on a command line.
std::string HexString(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    // substr(2) drops the "0x", so byte 0x0A becomes "0A".
    text += Hex(byte, 2).substr(2);
  }
  return text;
}

// Spaces between the digits are optional.
bool ParseHexString(std::string_view text, std::span<std::uint8_t> bytes) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  // Only spaces are dropped, so "1122 33" and "112233" both decode to three bytes, while a tab
  // reaches HexDigit and fails.
  if (digits.size() != bytes.size() * 2) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::optional<unsigned> byte = ParseHexDigits(std::string_view(digits).substr(2 * i, 2));
    if (!byte) return false;
    bytes[i] = static_cast<std::uint8_t>(*byte);
  }
  return true;
}

// A JSON value as a message shows it: scalars as written (long strings cut short), lists and objects by kind only.
std::string Describe(const Json& value) {
  constexpr std::size_t kLongest = 40;
  if (value.is_array()) return TranslateText("a list");
  if (value.is_object()) return TranslateText("an object");
  // ASCII only, so cutting it is safe; text typed on a command line may not be UTF-8.
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  // A cut string keeps its first 36 characters, opening quote included, then ...", 40 in all.
  if (text.size() > kLongest) text = text.substr(0, kLongest - 4) + (value.is_string() ? "...\"" : "...");
  return text;
}

std::string KindOf(const Json& value) {
  if (value.is_array()) return TranslateText("a list");
  if (value.is_object()) return TranslateText("an object");
  if (value.is_string()) return TranslateText("a string");
  if (value.is_boolean()) return TranslateText("true or false");
  if (value.is_number()) return TranslateText("a number");
  // Null is the only kind left here, and its word is not translated.
  return "null";
}

// A whole JSON number that fits a long long.
std::optional<long long> WholeNumber(const Json& value) {
  // Unsigned is tested first so a number above the long long maximum is refused rather than
  // wrapped; a float such as 2.0 is never whole here.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(number);
  }
  if (value.is_number_integer()) return value.get<long long>();
  return std::nullopt;
}

Json HumanForm(const CodeText& code) {
  return Json::parse(code.json);
}

// Names win over the range, and the range over the raw form: in kFilterWithModesMap, 0xF1 reads
// "Velo Speed Mode", 7 reads 7 and 0x40 reads "0x40".
Json ToJson(const ValueMap& map, unsigned value) {
  for (const CodeText& code : map.codes) {
    if (code.code == value) return HumanForm(code);
  }
  const int number = RangeNumber(map, value);
  if (number >= map.min && number <= map.max) return number;
  return Hex(value, map.rawDigits);
}

// Tries names, then "0x" strings, then whole numbers in range; whatever is left ends in Refuse,
// which never returns. For kCpiMap, "0x0320" gives 800, while "0x320" and 40001 are refused.
unsigned FromJson(const ValueMap& map, const Json& value, const std::string& key) {
  for (const CodeText& code : map.codes) {
    if (SameValue(HumanForm(code), value)) return code.code;
  }
  if (value.is_string() && StartsWithText(value.get_ref<const std::string&>(), "0x")) {
    const std::optional<unsigned> raw =
        ParseHex(value.get_ref<const std::string&>(), {static_cast<std::size_t>(map.rawDigits)});
    if (!raw || *raw > map.rawMax) {
      Refuse(key, SubstituteText(TranslateText("{value} is not a raw code from {min} to {max}"),
                                 {{"value", Describe(value)},
                                  {"min", Hex(0, map.rawDigits)},
                                  {"max", Hex(map.rawMax, map.rawDigits)}}));
    }
    return *raw;
  }
  if (const std::optional<long long> number = WholeNumber(value); number && map.min <= map.max) {
    if (*number >= map.min && *number <= map.max) {
      // Stores a negative angle as its byte: -1 becomes 0xFF, which RangeNumber reads back as -1.
      return map.signedByte ? static_cast<std::uint8_t>(*number) : static_cast<unsigned>(*number);
    }
  }
  if (!AcceptsKind(map, value)) {
    Refuse(key, SubstituteText(TranslateText("expected {expected}, got {kind}"),
                               {{"expected", Expectation(map)}, {"kind", KindOf(value)}}));
  }
  const char* what = value.is_number() ? TranslateText("{value} is out of range; expected {expected}")
                                       : TranslateText("{value} is not allowed; expected {expected}");
  Refuse(key, SubstituteText(what, {{"value", Describe(value)}, {"expected", Expectation(map)}}));
}

const ValueMap& LiftOffMap(const MouseConfig& config) {
  // Any glassMode other than exactly 1, 2 included, reads against the normal list.
  return config.glassMode == 1 ? kLiftOffGlassMap : kLiftOffNormalMap;
}

const ValueMap& FilterMap(int slot) {
  // Slots 0 and 1 are "left" and "right" in kSlotNames.
  return slot < 2 ? kFilterWithModesMap : kFilterMap;
}

}  // namespace qm4::profile_detail
