// The polling rates the mouse offers, in the order the tool lists them, and the divisor the block stores for each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qm4 {

// One polling rate: the list item's text and the pollingDivisor that selects it (8000 Hz divided by it).
struct PollingRate {
  const char* label;
  std::uint8_t divisor;
};

// List index i shows kPollingRates[i]: "125Hz" at index 0 to "8000Hz" at index 6.
inline constexpr std::array<PollingRate, 7> kPollingRates = {{
    {"125Hz", 64},
    {"250Hz", 32},
    {"500Hz", 16},
    {"1000Hz", 8},
    {"2000Hz", 4},
    {"4000Hz", 2},
    {"8000Hz", 1},
}};

// The list index of the rate stored as divisor; none for a divisor no rate uses.
constexpr std::optional<int> PollingIndexOf(std::uint8_t divisor) {
  for (std::size_t i = 0; i < kPollingRates.size(); ++i) {
    if (kPollingRates[i].divisor == divisor) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace qm4
