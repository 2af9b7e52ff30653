// The mouse's USB identity and its two vendor collections, fixed at build time.
#pragma once

#include <cstdint>

#include "build_config.h"

namespace qm4::device {

constexpr std::uint16_t kVendorId = QM4_VENDOR_ID;
constexpr std::uint16_t kProductId = QM4_PRODUCT_ID;

constexpr std::uint16_t kConfigUsagePage = 0xFF01;
constexpr std::uint16_t kConfigUsage = 2;
constexpr std::uint16_t kEventUsagePage = 0xFF02;
constexpr std::uint16_t kEventUsage = 1;

}  // namespace qm4::device
