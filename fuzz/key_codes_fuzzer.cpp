// Feeds any X keycode and any Qt key to the key capture's tables: each gives 0 or a virtual-key code (1..254). Some
// codes have no display name (media and browser keys); the KEYBOARD KEY dialog ignores those by design. Input: a 32-bit
// X keycode, a 32-bit Qt key (both little-endian) and a keypad flag byte. Seed corpus: fuzz/corpus/key_codes.
#include <cstddef>
#include <cstdint>

#include "ui/dialogs/key_capture.h"

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool ValidVk(std::uint16_t vk) {
  return vk <= 254;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const unsigned keycode = Le32(data);
  const int key = static_cast<int>(Le32(data + 4));
  const bool keypad = (data[8] & 1) != 0;

  const std::uint16_t fromX11 = qm4::ui::VkFromX11Keycode(keycode);
  if (!ValidVk(fromX11)) __builtin_trap();
  // X keycodes are 8..255; anything else names no key.
  if ((keycode < 8 || keycode > 255) && fromX11 != 0) __builtin_trap();

  if (!ValidVk(qm4::ui::VkFromQtKey(key, keypad))) __builtin_trap();
  return 0;
}
