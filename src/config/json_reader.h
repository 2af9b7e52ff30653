// The one reader of JSON text for every file the tools read (profiles, the rules file): bounded in size, depth and
// keys per object, linear in the text's size, the whole text validated, and every refusal in the tool's own words
// with its line and column.
#pragma once

#include "config/text_marks.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qm4 {

// The bounds of one kind of file.
struct JsonLimits {
  std::size_t maxBytes = 64 * 1024;
  std::size_t maxDepth = 16;                   // open objects and lists, the outermost counted
  std::size_t maxObjectKeys = 64;              // keys of any one object
  std::string_view what = QM4_N_("the file");  // names the kind of file in messages: "a profile", "a rules file"
};

// Why a text was refused: the dotted key it concerns (lists counted from 1; empty where none applies, as for broken
// JSON) and a sentence that says where and what.
struct JsonRefusal {
  std::string key;
  std::string reason;
};

// Reads text as one JSON value into out, in the text's order. Refuses, before or while parsing:
// - a text longer than limits.maxBytes ("N bytes, more than WHAT may hold (CAP bytes)");
// - a NUL byte anywhere, and anything but white space after the value;
// - broken JSON (an unclosed string, a bad escape or invalid UTF-8, a bad number, an unexpected character);
// - a number beyond the range of a double;
// - nesting deeper than limits.maxDepth, an object with more than limits.maxObjectKeys keys, a key given twice in one
//   object.
// Broken JSON reads "broken JSON at line L, column C: ..." (counted from 1). On refusal out is left as it was. Never
// throws; time and memory are linear in the text's size.
std::optional<JsonRefusal> ReadJson(std::string_view text, const JsonLimits& limits, nlohmann::ordered_json& out);

// "line L, column C" of the byte at index in text, both counted from 1.
std::string TextPosition(std::string_view text, std::size_t index);

}  // namespace qm4
