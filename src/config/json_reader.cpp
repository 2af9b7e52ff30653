// The bounded JSON reader: nlohmann's SAX interface builds the value event by event, so every bound is checked as the
// text is read and no finished value is ever walked again.
#include "config/json_reader.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

#include "config/text_marks.h"

namespace qm4 {

namespace {

// The kind of file a message names ("a profile"), marked for the catalog where the limits are written.
std::string WhatText(std::string_view what) {
  return TranslateText(std::string(what).c_str());
}

using Json = nlohmann::ordered_json;

std::string Join(std::string_view parent, std::string_view child) {
  std::string path(parent);
  if (!path.empty()) path += '.';
  path += child;
  return path;
}

// A piece of the text as a message shows it: printable ASCII only, cut short.
std::string Shown(std::string_view token) {
  constexpr std::size_t kLongest = 24;
  std::string text(token.substr(0, kLongest));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return "'" + text + (token.size() > kLongest ? "...'" : "'");
}

// Builds the value of a text event by event (nlohmann's SAX interface) within the limits. A refusal stops the parse
// by returning false, with the refusal kept.
class BoundedSax {
 public:
  BoundedSax(std::string_view text, const JsonLimits& limits) : text_(text), limits_(limits) {}

  Json Take() { return std::move(root_); }
  const std::optional<JsonRefusal>& refusal() const { return refusal_; }

  bool null() { return Place(nullptr); }
  bool boolean(bool value) { return Place(value); }
  bool number_integer(Json::number_integer_t value) { return Place(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Place(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return Place(value); }
  bool string(std::string& value) { return Place(std::move(value)); }
  bool binary(Json::binary_t&) { return Place(nullptr); }  // never in JSON text

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& key) {
    Level& level = open_.back();
    if (level.node->size() >= limits_.maxObjectKeys) {
      return Refuse(
          Path(open_.size() - 1),
          SubstituteText(TranslateText("holds more than {count} keys; no object of {file} has so many"),
                         {{"count", std::to_string(limits_.maxObjectKeys)}, {"file", WhatText(limits_.what)}}));
    }
    const bool repeated = level.node->contains(key);
    level.key = std::move(key);
    if (repeated) return Refuse(Path(), TranslateText("given more than once"));
    return true;
  }

  // The parser says where it stopped (byte, counted from 1: the last byte it read) and what it read there; its own
  // words only tell which kind of mistake it found.
  bool parse_error(std::size_t byte, const std::string& token, const nlohmann::json::exception& error) {
    const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text_.size());
    if (error.id == 406) {
      // A number beyond the range of a double (1e400, or an integer of hundreds of digits).
      const std::string shown = token.size() > 24 ? token.substr(0, 20) + "..." : token;
      const std::size_t start = byte > token.size() ? byte - token.size() : 0;
      return Refuse(Path(std::string::npos, true),
                    SubstituteText(TranslateText("the number {number} at {place} is beyond the range of numbers"),
                                   {{"number", shown}, {"place", TextPosition(text_, start)}}));
    }
    const std::string_view kind = error.what();
    std::string what;
    std::size_t where = at;
    if (done_) {
      what = TranslateText("more text after the end of the JSON value");
    } else if (kind.find("unexpected end of input") != std::string_view::npos || at >= text_.size()) {
      const bool blank = text_.find_first_not_of(" \t\r\n") == std::string_view::npos;
      what = blank ? TranslateText("the text holds no JSON value")
                   : TranslateText("the text ends before the JSON value is complete");
      where = text_.size();
    } else if (kind.find("invalid string") != std::string_view::npos) {
      what = TranslateText(
          "a string that is not closed, or holds a control character, a wrong escape or a byte that is not UTF-8");
    } else if (kind.find("invalid number") != std::string_view::npos) {
      what = TranslateText("a malformed number");
    } else if (kind.find("invalid literal") != std::string_view::npos) {
      what = TranslateText("a word that is not true, false or null");
    } else if (text_[at] == '"') {
      what = TranslateText("a string where none belongs; is a comma missing before it?");
    } else if (text_[at] == '-' || (text_[at] >= '0' && text_[at] <= '9')) {
      what = TranslateText("a number where none belongs; is a comma missing before it?");
    } else {
      what = SubstituteText(TranslateText("unexpected {character}"), {{"character", Shown(text_.substr(at, 1))}});
    }
    return Refuse("", SubstituteText(TranslateText("broken JSON at {place}: {problem}"),
                                     {{"place", TextPosition(text_, where)}, {"problem", what}}));
  }

 private:
  // An object or list being filled, with its current key or the 1-based index of its last entry.
  struct Level {
    Json* node;
    std::string key;
    std::size_t index = 0;
  };

  bool Refuse(std::string key, std::string reason) {
    refusal_ = JsonRefusal{std::move(key), std::move(reason)};
    return false;
  }

  // The dotted key of the innermost open value, or of its first levels; with pending, of the value the parser is
  // reading in it.
  std::string Path(std::size_t levels = std::string::npos, bool pending = false) const {
    levels = std::min(levels, open_.size());
    std::string joined;
    for (std::size_t i = 0; i < levels; ++i) {
      const Level& level = open_[i];
      const bool next = pending && i + 1 == open_.size();
      joined = Join(joined, level.node->is_array() ? std::to_string(level.index + (next ? 1 : 0)) : level.key);
    }
    return joined;
  }

  // Stores a value where the text has it and returns where it went. Only the newest entry of the innermost open
  // value ever changes, so the pointers to the open values stay valid.
  Json* Store(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Level& level = open_.back();
    if (level.node->is_array()) {
      ++level.index;
      level.node->push_back(std::move(value));
      return &level.node->back();
    }
    Json& slot = (*level.node)[level.key];
    slot = std::move(value);
    return &slot;
  }

  bool Place(Json value) {
    Store(std::move(value));
    done_ = open_.empty();
    return true;
  }

  bool Open(Json empty) {
    if (open_.size() >= limits_.maxDepth) {
      return Refuse(Path(std::string::npos, true),
                    SubstituteText(TranslateText("nested more than {count} levels deep; {file} has no such depth"),
                                   {{"count", std::to_string(limits_.maxDepth)}, {"file", WhatText(limits_.what)}}));
    }
    Json* node = Store(std::move(empty));
    open_.push_back(Level{node, {}, 0});
    return true;
  }

  bool Close() {
    open_.pop_back();
    done_ = open_.empty();
    return true;
  }

  std::string_view text_;
  JsonLimits limits_;
  Json root_;
  std::vector<Level> open_;
  bool done_ = false;  // the top value is complete
  std::optional<JsonRefusal> refusal_;
};

}  // namespace

std::string TextPosition(std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  const std::string_view before = text.substr(0, index);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t newline = before.rfind('\n');
  const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  return SubstituteText(TranslateText("line {line}, column {column}"),
                        {{"line", std::to_string(line)}, {"column", std::to_string(index - lineStart + 1)}});
}

std::optional<JsonRefusal> ReadJson(std::string_view text, const JsonLimits& limits, nlohmann::ordered_json& out) {
  if (text.size() > limits.maxBytes) {
    return JsonRefusal{"", SubstituteText(TranslateText("{size} bytes, more than {file} may hold ({max} bytes)"),
                                          {{"size", std::to_string(text.size())},
                                           {"file", WhatText(limits.what)},
                                           {"max", std::to_string(limits.maxBytes)}})};
  }
  // The parser takes a NUL byte for the end of the text; whatever follows one would go unread.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return JsonRefusal{"", SubstituteText(TranslateText("broken JSON at {place}: {problem}"),
                                          {{"place", TextPosition(text, nul)},
                                           {"problem", TranslateText("a NUL byte, which JSON text never holds")}})};
  }
  try {
    BoundedSax sax(text, limits);
    const bool read =
        Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true, false);
    if (sax.refusal()) return sax.refusal();
    if (!read) return JsonRefusal{"", TranslateText("broken JSON")};
    out = sax.Take();
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return JsonRefusal{
        "", SubstituteText(TranslateText("not enough memory to read {file}"), {{"file", WhatText(limits.what)}})};
  } catch (const std::exception&) {
    // Every parse problem reaches the handler above; this is only a guard at the boundary.
    return JsonRefusal{"",
                       SubstituteText(TranslateText("{file} could not be read"), {{"file", WhatText(limits.what)}})};
  }
}

}  // namespace qm4
