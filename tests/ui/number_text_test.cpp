// The edit boxes' number rules as tables: the CPI data exchange reads as strtoul with a 32-bit unsigned long, the
// commits and the angle and filter boxes saturate, so no digit string wraps around.
#include "ui/controls/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qm4::ui {
namespace {

const std::u16string kBlanks62(62, u' ');

TEST(NumberText, CpiExchangeReadsAsStrtoulWithA32BitLong) {
  struct Case {
    std::u16string text;
    std::optional<std::uint32_t> value;
  };
  const Case cases[] = {
      {u"800", 800},
      {u"0", 0},
      {u"12abc", 12},
      {u" \t\n\v\f\r42", 42},
      {u"+7", 7},
      {u"-1", 4294967295u},
      {u"-0", 0},
      {u"-4294967295", 1},  // negated modulo 2^32
      {u"4294967295", 4294967295u},
      // 2^32 and more saturate, whatever the sign, instead of wrapping to 0, 1 or 1000.
      {u"4294967296", 4294967295u},
      {u"4294967297", 4294967295u},
      {u"4294968296", 4294967295u},
      {u"-4294967296", 4294967295u},
      {u"99999999999999999999999999999999", 4294967295u},
      {u"000000000000000000000000000000000000042", 42},
      // No digit after the blanks and the sign: no number.
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"abc", std::nullopt},
      {u"+", std::nullopt},
      {u"-", std::nullopt},
      {u"+-5", std::nullopt},
      {u"- 5", std::nullopt},
      {u"\u0661\u0662", std::nullopt},  // Arabic-Indic digits
      {u"\uFF11", std::nullopt},        // a full-width digit
      // Only the first 63 characters are looked at.
      {kBlanks62 + u"7", 7},
      {kBlanks62 + u" 7", std::nullopt},
      {kBlanks62 + u"12345", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadCpiExchange(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(NumberText, CpiCommitSaturatesThenClamps) {
  struct Case {
    std::u16string text;
    std::uint32_t value;
  };
  const Case cases[] = {
      {u"", 1},
      {u"0", 1},
      {u"-0", 1},
      {u"abc", 1},
      {u" ", 1},
      {u"1", 1},
      {u"  123x", 123},
      {u"+40000", 40000},
      {u"40001", 40000},
      {u"-5", 40000},  // a negative number taken as unsigned
      {u"2147483647", 40000},
      {u"2147483648", 40000},
      {u"-2147483648", 40000},
      {u"4294967296", 40000},
      {u"4294968296", 40000},
      {u"4294967297", 40000},
      {u"99999999999999999999999999999999", 40000},
      {std::u16string(70, u' ') + u"500", 500},  // the whole text is read
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadCpiCommit(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(NumberText, ClampCpi) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1},         {1, 1},         {2, 2},
                                                           {40000, 40000}, {40001, 40000}, {4294967295u, 40000}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ClampCpi(in), out) << in;
}

TEST(NumberText, AngleTuningClampsASignedNumber) {
  struct Case {
    std::u16string text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {u"", std::nullopt},
      {u"-", std::nullopt},
      {u"+", 0},
      {u"0", 0},
      {u"-5", -5},
      {u"+5", 5},
      {u"127", 127},
      {u"128", 127},
      {u"-127", -127},
      {u"-128", -127},
      {u"12x", 12},
      {u"x", 0},
      {u" 5", 0},  // no blanks before the number
      {u"--5", 0},
      {u"4294967296", 127},
      {u"-4294967296", -127},
      {u"-99999999999999999999999", -127},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadAngleTuning(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(NumberText, MulticlickFilterReadsLeadingDigitsUpTo25) {
  struct Case {
    std::u16string text;
    std::optional<std::uint8_t> value;
  };
  const Case cases[] = {
      {u"", std::nullopt}, {u"0", 0},
      {u"007", 7},         {u"25", 25},
      {u"26", 25},         {u"30", 25},
      {u"1a", 1},          {u"x", 0},
      {u"+5", 0},          {u" 5", 0},
      {u"256", 25},        {u"4294967296", 25},
      {u"4294967321", 25}, {u"99999999999999999999999", 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadMulticlickFilter(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
}  // namespace qm4::ui
