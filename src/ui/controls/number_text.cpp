// The edit boxes' number rules over one scanner of leading decimal numbers.
#include "ui/controls/number_text.h"

#include <algorithm>
#include <climits>

namespace qm4::ui {

namespace {

// The page data exchange looks at no more than this many characters of a box.
constexpr std::size_t kExchangeLimit = 63;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The number as a signed value, saturating at the int range.
int ToInt(const LeadingNumber& number) {
  const auto magnitude = static_cast<std::int64_t>(std::min<std::uint64_t>(number.magnitude, kMagnitudeCeiling));
  return static_cast<int>(std::clamp<std::int64_t>(number.negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
}

}  // namespace

LeadingNumber ScanLeadingNumber(std::u16string_view text, NumberSyntax syntax) {
  text = text.substr(0, syntax.limit);
  std::size_t i = 0;
  if (syntax.blanks) {
    while (i < text.size() && IsBlank(text[i]))
      ++i;
  }
  LeadingNumber number;
  if (syntax.sign && i < text.size() && (text[i] == u'+' || text[i] == u'-')) number.negative = text[i++] == u'-';
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    number.found = true;
    number.magnitude = std::min(number.magnitude * 10 + static_cast<std::uint64_t>(text[i] - u'0'), kMagnitudeCeiling);
  }
  return number;
}

std::uint32_t ClampCpi(std::uint32_t value) {
  if (value == 0) return kMinCpi;
  return std::min(value, kMaxCpi);
}

std::optional<std::uint32_t> ReadCpiExchange(std::u16string_view text) {
  const LeadingNumber number = ScanLeadingNumber(text, {.blanks = true, .sign = true, .limit = kExchangeLimit});
  if (!number.found) return std::nullopt;
  // Out of range saturates, whatever the sign, as strtoul does.
  if (number.magnitude > UINT32_MAX) return UINT32_MAX;
  const auto value = static_cast<std::uint32_t>(number.magnitude);
  return number.negative ? 0u - value : value;
}

std::uint32_t ReadCpiCommit(std::u16string_view text) {
  if (text.empty()) return 1;
  const int value = ToInt(ScanLeadingNumber(text, {.blanks = true, .sign = true}));
  return ClampCpi(static_cast<std::uint32_t>(value));
}

std::optional<int> ReadAngleTuning(std::u16string_view text) {
  if (text.empty() || text == u"-") return std::nullopt;
  return std::clamp(ToInt(ScanLeadingNumber(text, {.sign = true})), kMinAngleTuning, kMaxAngleTuning);
}

std::optional<std::uint8_t> ReadMulticlickFilter(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  const LeadingNumber number = ScanLeadingNumber(text, {});
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(number.magnitude, kMaxMulticlickFilter));
}

}  // namespace qm4::ui
