// The bounded JSON reader on its own: what it builds, and every refusal in the tool's words with line and column.
#include "config/json_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace qm4 {
namespace {

// Limits kept small so each cap is easy to reach: 4097 spaces pass maxBytes, five nested arrays
// pass maxDepth 4, and a fourth key passes maxObjectKeys 3. The what text is echoed in the size,
// depth and key refusals below.
constexpr JsonLimits kLimits{.maxBytes = 4096, .maxDepth = 4, .maxObjectKeys = 3, .what = "a test file"};

// Concatenates times copies of text, and gives an empty string for times 0; used to build the
// 4097-byte oversize case.
std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += text;
  return out;
}

TEST(JsonReader, KeepsTheTextsOrderAndValues) {
  nlohmann::ordered_json value;
  ASSERT_EQ(ReadJson(" {\"b\": [1, -2, 2.5, true, null], \"a\": {\"x\": \"\\u00e9\"}}\n\t ", kLimits, value),
            std::nullopt);
  EXPECT_EQ(value.dump(), R"({"b":[1,-2,2.5,true,null],"a":{"x":"é"}})");
}

// Each row expects a refusal whose reason begins with the given words. The key is the dotted path
// to the offending value, for example a.1 for the second entry of a's list, and stays empty when
// the fault lies in the text itself.
TEST(JsonReader, RefusesInItsOwnWordsWithLineAndColumn) {
  struct Case {
    std::string name;
    std::string text;
    std::string key;
    std::string reason;  // the whole refusal
  } cases[] = {
      {"empty", "", "", "broken JSON at line 1, column 1: the text holds no JSON value"},
      {"cut short", "{\"a\": [1,\n", "",
       "broken JSON at line 2, column 1: the text ends before the JSON value is complete"},
      {"trailing data", "{\"a\": 1}\n{\"b\": [1,,", "",
       "broken JSON at line 2, column 1: more text after the end of the JSON value"},
      {"trailing word", "[1] x", "", "broken JSON at line 1, column 5: more text after the end of the JSON value"},
      {"NUL after the value", std::string("{\"a\": 1}\0{\"garbage\": [1,,", 25), "",
       "broken JSON at line 1, column 9: a NUL byte, which JSON text never holds"},
      {"NUL inside a string", std::string("[\"a\0b\"]", 7), "", "broken JSON at line 1, column 4: a NUL byte"},
      {"missing comma", "{\"a\": 1\n \"b\": 2}", "",
       "broken JSON at line 2, column 4: a string where none belongs; is a comma missing before it?"},
      {"trailing comma", "[1, 2,]", "", "broken JSON at line 1, column 7: unexpected ']'"},
      {"bad literal", "[tru]", "", "broken JSON at line 1, column 5: a word that is not true, false or null"},
      {"bad number", "[-x]", "", "broken JSON at line 1, column 3: a malformed number"},
      {"leading zero", "[01]", "", "broken JSON at line 1, column 3: a number where none belongs"},
      {"control character in a string", "[\"a\tb\"]", "",
       "broken JSON at line 1, column 4: a string that is not closed, or holds a control character"},
      {"byte that is not UTF-8", "[\"\xC3\x28\"]", "", "broken JSON at line 1, column 4: a string that is not closed"},
      {"lone surrogate", "[\"\\ud800\"]", "", "broken JSON at line 1, column 9: a string that is not closed"},
      {"number beyond a double", "{\"a\": [1e400]}", "a.1",
       "the number 1e400 at line 1, column 8 is beyond the range of numbers"},
      {"too deep", "[[[[[1]]]]]", "1.1.1.1", "nested more than 4 levels deep; a test file has no such depth"},
      {"too many keys", R"({"a": 1, "b": 2, "c": 3, "d": 4})", "",
       "holds more than 3 keys; no object of a test file has so many"},
      {"key twice", R"({"a": {"x": 1, "x": 2}})", "a.x", "given more than once"},
      {"too large", Repeat(" ", 4097), "", "4097 bytes, more than a test file may hold (4096 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sentinel lets the last check prove that a refused read leaves the output as it was, not
    // half-built.
    nlohmann::ordered_json value = "untouched";
    std::optional<JsonRefusal> refusal;
    // EXPECT_NO_THROW makes an exception escaping the reader fail this case instead of ending the
    // whole test.
    EXPECT_NO_THROW(refusal = ReadJson(c.text, kLimits, value));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->key, c.key);
    // Only the leading part is compared, so the reader may add words after the tested prefix; the
    // full reason is streamed to help when it differs.
    EXPECT_EQ(refusal->reason.substr(0, c.reason.size()), c.reason) << refusal->reason;
    // Fails if the reason carries the library's own exception text instead of the tool's wording.
    EXPECT_EQ(refusal->reason.find("json.exception"), std::string::npos) << refusal->reason;
    EXPECT_EQ(value, "untouched");
  }
}

// A long list of small objects is read in linear time (the callback parser took most of a second at -O2 here).
TEST(JsonReader, ReadsALongListOfObjectsQuickly) {
  // Limits larger than kLimits, so that a document of tens of thousands of empty objects is
  // accepted and only its speed is measured.
  const JsonLimits limits{
      .maxBytes = std::size_t{64} * 1024, .maxDepth = 16, .maxObjectKeys = 64, .what = "a rules file"};
  std::string text = "{\"rules\":[";
  // Appends "{}," while three more bytes plus the closing "{}]}" still fit. size + 7 <= maxBytes
  // before the append leaves size + 4 <= maxBytes after it, so the final text never exceeds the
  // limit.
  while (text.size() + 7 <= limits.maxBytes)
    text += "{},";
  text += "{}]}";
  nlohmann::ordered_json value;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ReadJson(text, limits, value), std::nullopt);
  const auto took = std::chrono::steady_clock::now() - start;
  // The 10-byte prefix and 4-byte tail leave room for about 21,800 objects, so a count above 20000
  // confirms the fill loop ran to the limit.
  EXPECT_GT(value["rules"].size(), 20000u);
  // Milliseconds in any build; the bound leaves room for sanitizers and a busy machine.
  EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
}  // namespace qm4
