// How the tool's edit boxes read the numbers typed or pasted into them. Plain C++ over UTF-16 text, so that each box's
// rule is tested as a table and fuzzed without a toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qm4::ui {

// The ranges the boxes clamp to.
inline constexpr std::uint32_t kMinCpi = 1;
inline constexpr std::uint32_t kMaxCpi = 40000;
inline constexpr int kMinAngleTuning = -127;
inline constexpr int kMaxAngleTuning = 127;
inline constexpr std::uint8_t kMaxMulticlickFilter = 25;

// What may stand before the digits of a number, and how much of the text is looked at.
struct NumberSyntax {
  bool blanks = false;                            // leading spaces, tabs and line breaks (" \t\n\v\f\r") are skipped
  bool sign = false;                              // one '+' or '-' may follow them
  std::size_t limit = std::u16string_view::npos;  // characters looked at
};

// The decimal number at the start of a text. Only the ASCII digits count.
struct LeadingNumber {
  bool found = false;           // a digit followed the skipped blanks and the sign
  bool negative = false;        // the sign was '-'
  std::uint64_t magnitude = 0;  // the digits' value; more digits than that stop at kMagnitudeCeiling
};
inline constexpr std::uint64_t kMagnitudeCeiling = std::uint64_t{1} << 40;

LeadingNumber ScanLeadingNumber(std::u16string_view text, NumberSyntax syntax);

// 0 becomes 1; above 40000 (compared unsigned, so a negative number read as unsigned too) becomes 40000.
std::uint32_t ClampCpi(std::uint32_t value);

// A CPI box as the Basic page's data exchange reads it: blanks, a sign and digits within the first 63 characters, as
// strtoul with a 32-bit unsigned long reads them. A '-' negates modulo 2^32; a value of 2^32 or more gives 4294967295
// whatever its sign. Nothing when no digit follows the blanks and the sign. Not clamped.
std::optional<std::uint32_t> ReadCpiExchange(std::u16string_view text);

// A CPI box's commit, on the Basic page and in FIXED CPI: 1 for empty text; otherwise the leading integer (blanks and a
// sign allowed, no digits reads as 0, saturating at the int range), taken as unsigned and clamped by ClampCpi.
std::uint32_t ReadCpiCommit(std::u16string_view text);

// The Sensor Angle Tuning box: nothing for empty text or a lone "-", which leave room to type a negative number;
// otherwise a sign and digits (no blanks; no digits reads as 0) clamped to -127..127.
std::optional<int> ReadAngleTuning(std::u16string_view text);

// A multiclick filter box: nothing for empty text; otherwise the leading digits (none reads as 0), above 25 giving 25.
std::optional<std::uint8_t> ReadMulticlickFilter(std::u16string_view text);

}  // namespace qm4::ui
