// Feeds any UTF-16 text (the input's bytes as little-endian code units) to the edit boxes' number rules: every result
// stays in its box's range, and the CPI data exchange agrees with the C library's strtoull read as a 32-bit strtoul.
// Seed corpus: fuzz/corpus/number_text (UTF-16LE texts).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "ui/controls/number_text.h"

namespace {

// strtoul on a 32-bit unsigned long, built from strtoull: out of range saturates whatever the sign, a '-' negates
// modulo 2^32. Only for ASCII text without a NUL.
std::optional<std::uint32_t> ReferenceExchange(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long long raw = std::strtoull(begin, &end, 10);
  if (end == begin) return std::nullopt;
  if (errno == ERANGE) return UINT32_MAX;
  const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
  const bool negative = first != std::string::npos && text[first] == '-';
  const unsigned long long magnitude = negative ? 0ull - raw : raw;
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  return negative ? 0u - static_cast<std::uint32_t>(magnitude) : static_cast<std::uint32_t>(magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

  const std::uint32_t committed = qm4::ui::ReadCpiCommit(text);
  if (committed < qm4::ui::kMinCpi || committed > qm4::ui::kMaxCpi) __builtin_trap();
  if (const std::optional<int> angle = qm4::ui::ReadAngleTuning(text)) {
    if (*angle < qm4::ui::kMinAngleTuning || *angle > qm4::ui::kMaxAngleTuning) __builtin_trap();
  }
  if (const std::optional<std::uint8_t> filter = qm4::ui::ReadMulticlickFilter(text)) {
    if (*filter > qm4::ui::kMaxMulticlickFilter) __builtin_trap();
  }

  const std::optional<std::uint32_t> exchanged = qm4::ui::ReadCpiExchange(text);
  // The exchange looks at 63 characters; when those are plain ASCII the C library reads them the same way.
  std::string head;
  for (std::size_t i = 0; i < text.size() && i < 63; ++i) {
    if (text[i] == 0 || text[i] >= 0x80) return 0;
    head.push_back(static_cast<char>(text[i]));
  }
  if (exchanged != ReferenceExchange(head)) __builtin_trap();
  return 0;
}
