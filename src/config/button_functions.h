// What a button slot can do: the functions the tool assigns, their encodings and captions, and the keyboard tables
// (virtual-key code to name, virtual-key code to HID keyboard usage and back).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/mouse_config.h"

namespace qm4 {

// The four function fields of a ButtonSlot (everything but its filter byte).
struct ButtonFunction {
  std::uint8_t kind = 0;
  std::uint8_t code = 0;
  std::uint16_t param1 = 0;
  std::uint16_t param2 = 0;
  friend bool operator==(const ButtonFunction&, const ButtonFunction&) = default;
};

// Values of ButtonFunction::kind.
struct SlotKind {
  static constexpr std::uint8_t Mouse = 0x00;     // code: one HID mouse-button bit
  static constexpr std::uint8_t Wheel = 0x01;     // code: signed wheel step
  static constexpr std::uint8_t Keyboard = 0x02;  // code: ModifierBits, param1: HID keyboard usage
  static constexpr std::uint8_t CpiLoop = 0x09;   // code: 0xF1
  static constexpr std::uint8_t FixedCpi = 0x0C;  // param1: X CPI, param2: Y CPI
  static constexpr std::uint8_t Launch = 0x18;    // code: low byte, param1: high byte of a Consumer usage
  static constexpr std::uint8_t Media = 0x20;     // code: Consumer usage below 0x100
  static constexpr std::uint8_t Disabled = 0xFF;
};

// The code of a Keyboard function, laid out like a HID boot keyboard's modifier byte.
struct ModifierBits {
  static constexpr std::uint8_t Ctrl = 0x01;
  static constexpr std::uint8_t Shift = 0x02;
  static constexpr std::uint8_t Alt = 0x04;
  static constexpr std::uint8_t Win = 0x08;
};

// The fixed functions of the table (keyboard keys and fixed CPI take values and are built below).
inline constexpr ButtonFunction kLeftClick{SlotKind::Mouse, 0x01, 0, 0};
inline constexpr ButtonFunction kRightClick{SlotKind::Mouse, 0x02, 0, 0};
inline constexpr ButtonFunction kMiddleClick{SlotKind::Mouse, 0x04, 0, 0};
inline constexpr ButtonFunction kForward{SlotKind::Mouse, 0x10, 0, 0};
inline constexpr ButtonFunction kBack{SlotKind::Mouse, 0x08, 0, 0};
inline constexpr ButtonFunction kScrollUp{SlotKind::Wheel, 0x01, 0, 0};
inline constexpr ButtonFunction kScrollDown{SlotKind::Wheel, 0xFF, 0, 0};
inline constexpr ButtonFunction kCpiLoop{SlotKind::CpiLoop, 0xF1, 0, 0};
inline constexpr ButtonFunction kPlayPause{SlotKind::Media, 0xCD, 0, 0};
inline constexpr ButtonFunction kNext{SlotKind::Media, 0xB5, 0, 0};
inline constexpr ButtonFunction kPrevious{SlotKind::Media, 0xB6, 0, 0};
inline constexpr ButtonFunction kMute{SlotKind::Media, 0xE2, 0, 0};
inline constexpr ButtonFunction kVolumeUp{SlotKind::Media, 0xE9, 0, 0};
inline constexpr ButtonFunction kVolumeDown{SlotKind::Media, 0xEA, 0, 0};
inline constexpr ButtonFunction kBrowser{SlotKind::Launch, 0x23, 0x02, 0};   // Consumer 0x0223, AC Home
inline constexpr ButtonFunction kExplorer{SlotKind::Launch, 0x94, 0x01, 0};  // Consumer 0x0194, AL Local Browser
inline constexpr ButtonFunction kDisable{SlotKind::Disabled, 0x00, 0, 0};

// A fixed CPI: X and Y sensitivity, 1..40000 each.
constexpr ButtonFunction FixedCpiFunction(std::uint16_t x, std::uint16_t y) {
  return ButtonFunction{SlotKind::FixedCpi, 0x00, x, y};
}

// One fixed function with its menu label, which is also its caption.
struct NamedFunction {
  std::u16string_view label;
  ButtonFunction function;
};

// Every fixed function the tool assigns, in the order of the function table.
std::span<const NamedFunction> FunctionTable();

// The menu label of a fixed function; empty for anything that is not exactly one of them.
std::u16string_view FunctionLabel(const ButtonFunction& function);

// The function fields of a slot, and writing a function into a slot (its filter is left alone).
ButtonFunction FunctionOf(const ButtonSlot& slot);
void WriteFunction(ButtonSlot& slot, const ButtonFunction& function);

// The caption of a slot's function, or nothing when the function is not one the tool knows (the caller then keeps
// the caption it had). A Keyboard function always has a caption, possibly empty.
std::optional<std::u16string> SlotText(const ButtonFunction& function);
std::optional<std::u16string> SlotText(const ButtonSlot& slot);

// The display name of a Windows virtual-key code; empty for a code without one.
std::u16string VirtualKeyName(std::uint16_t vk);

// Turns one of this file's English texts (a label, a key name, a modifier prefix such as "Ctrl+") into the text to
// show; the session layer passes its catalog lookup.
using TextTranslator = std::u16string (*)(std::u16string_view english);

// The caption and the key name with their words translated (a key combination keeps its order, "Ctrl+" first).
std::optional<std::u16string> SlotText(const ButtonFunction& function, TextTranslator translate);
std::u16string VirtualKeyName(std::uint16_t vk, TextTranslator translate);

// Virtual-key code to HID Keyboard/Keypad usage and back; codes that are not in the table pass unchanged.
// Cancel (3) maps to Pause's usage one way only.
std::uint16_t VkToHidUsage(std::uint16_t vk);
std::uint16_t HidUsageToVk(std::uint16_t usage);

// The Keyboard function for the ticked modifiers and a key; a modifier key adds its own bit.
ButtonFunction MakeKeyFunction(std::uint8_t modifierBits, std::uint16_t vk);

}  // namespace qm4
