// Button functions: the fixed-function table, captions, key names and the virtual-key / HID usage tables.
#include "config/button_functions.h"

#include <array>
#include <iterator>

#include "config/text_marks.h"

namespace qm4 {

namespace {

// Each fixed function with its untranslated label; FunctionLabel matches whole functions against
// it, SlotText only kind and code.
constexpr NamedFunction kFunctions[] = {
    {QM4_N_(u"LEFT CLICK"), kLeftClick},
    {QM4_N_(u"RIGHT CLICK"), kRightClick},
    {QM4_N_(u"MIDDLE CLICK"), kMiddleClick},
    {QM4_N_(u"FORWARD"), kForward},
    {QM4_N_(u"BACK"), kBack},
    {QM4_N_(u"SCROLL UP"), kScrollUp},
    {QM4_N_(u"SCROLL DOWN"), kScrollDown},
    {QM4_N_(u"CPI LOOP"), kCpiLoop},
    {QM4_N_(u"PLAY/PAUSE"), kPlayPause},
    {QM4_N_(u"NEXT"), kNext},
    {QM4_N_(u"PREVIOUS"), kPrevious},
    {QM4_N_(u"MUTE"), kMute},
    {QM4_N_(u"VOLUME UP"), kVolumeUp},
    {QM4_N_(u"VOLUME DOWN"), kVolumeDown},
    {QM4_N_(u"BROWSER"), kBrowser},
    {QM4_N_(u"EXPLORER"), kExplorer},
    {QM4_N_(u"DISABLE"), kDisable},
};

// Kinds whose caption is decided by kind and code alone, looked up in the function table.
constexpr std::uint8_t kCaptionByCodeKinds[] = {SlotKind::Mouse, SlotKind::Wheel, SlotKind::CpiLoop, SlotKind::Launch,
                                                SlotKind::Media};

// Which prefix a Keyboard caption gets: the first rule whose bit is set decides, and the prefix is left out when the
// key is that modifier itself.
struct PrefixRule {
  std::uint8_t bit;
  std::u16string_view prefix;
  std::uint16_t leftVk;
  std::uint16_t rightVk;
};
// Order matters: with both Shift and Ctrl bits set, only "Shift+" is shown. The VK pairs are the
// left and right key of that modifier, per kKeyNames.
constexpr PrefixRule kPrefixRules[] = {
    {ModifierBits::Shift, QM4_N_(u"Shift+"), 160, 161},
    {ModifierBits::Ctrl, QM4_N_(u"Ctrl+"), 162, 163},
    {ModifierBits::Win, QM4_N_(u"Win+"), 91, 92},
    {ModifierBits::Alt, QM4_N_(u"Alt+"), 164, 165},
};

// Modifier keys add their own bit to a Keyboard function.
struct ModifierKey {
  std::uint16_t vk;
  std::uint8_t bit;
};
// MakeKeyFunction ORs the matching bit in: choosing vk 160 (Left Shift) with no bits gives the
// Shift bit, and its caption then drops the prefix and reads "Left Shift".
constexpr ModifierKey kModifierKeys[] = {
    {91, ModifierBits::Win},   {92, ModifierBits::Win},   {160, ModifierBits::Shift}, {161, ModifierBits::Shift},
    {162, ModifierBits::Ctrl}, {163, ModifierBits::Ctrl}, {164, ModifierBits::Alt},   {165, ModifierBits::Alt},
};

// Runs of consecutive virtual-key codes mapped to consecutive usages.
struct UsageRun {
  std::uint16_t firstVk;
  std::uint16_t firstUsage;
  std::uint16_t count;
};
// Each run maps firstVk + i to firstUsage + i for i below count; F1..F12 covers VKs 112..123 and
// usages 58..69.
constexpr UsageRun kUsageRuns[] = {
    {65, 4, 26},    // A..Z
    {49, 30, 9},    // 1..9
    {48, 39, 1},    // 0
    {13, 40, 1},    // Enter
    {27, 41, 1},    // Esc
    {8, 42, 1},     // Backspace
    {9, 43, 1},     // Tab
    {32, 44, 1},    // Space
    {189, 45, 1},   // -
    {187, 46, 1},   // =
    {219, 47, 1},   // [
    {221, 48, 1},   // ]
    {220, 49, 1},   // backslash
    {186, 51, 1},   // ;
    {222, 52, 1},   // apostrophe
    {192, 53, 1},   // grave accent
    {188, 54, 1},   // ,
    {190, 55, 1},   // .
    {191, 56, 1},   // /
    {20, 57, 1},    // Caps Lock
    {112, 58, 12},  // F1..F12
    {44, 70, 1},    // Print Screen
    {145, 71, 1},   // Scroll Lock
    {19, 72, 1},    // Pause
    {45, 73, 1},    // Insert
    {36, 74, 1},    // Home
    {33, 75, 1},    // Page Up
    {46, 76, 1},    // Delete
    {35, 77, 1},    // End
    {34, 78, 1},    // Page Down
    {39, 79, 1},    // Right Arrow
    {37, 80, 1},    // Left Arrow
    {40, 81, 1},    // Down Arrow
    {38, 82, 1},    // Up Arrow
    {144, 83, 1},   // Num Lock
    {111, 84, 1},   // Keypad /
    {106, 85, 1},   // Keypad *
    {109, 86, 1},   // Keypad -
    {107, 87, 1},   // Keypad +
    {97, 89, 9},    // Keypad 1..9
    {96, 98, 1},    // Keypad 0
    {110, 99, 1},   // Keypad .
    {93, 101, 1},   // Application
    {175, 128, 1},  // Volume Up
    {174, 129, 1},  // Volume Down
    {162, 224, 1},  // Left Control
    {160, 225, 1},  // Left Shift
    {164, 226, 1},  // Left Alt
    {91, 227, 1},   // Left Window
    {163, 228, 1},  // Right Control
    {161, 229, 1},  // Right Shift
    {165, 230, 1},  // Right Alt
    {92, 231, 1},   // Right Window
};
// Cancel shares Pause's usage; the usage reads back as Pause.
constexpr std::uint16_t kCancelVk = 3;
// Set after the runs into the forward map only, so VK 3 writes usage 72 and that usage reads back
// as VK 19.
constexpr std::uint16_t kPauseUsage = 72;

struct KeyName {
  std::uint16_t vk;
  std::u16string_view name;
};
// Names marked with QM4_N_ are translated by the caller's translator; the bare symbols are
// identical in every language.
constexpr KeyName kKeyNames[] = {
    {1, QM4_N_(u"Left Button")},
    {2, QM4_N_(u"Right Button")},
    {4, QM4_N_(u"Middle Button")},
    {8, QM4_N_(u"Back")},
    {9, QM4_N_(u"Tab")},
    {12, QM4_N_(u"Clear")},
    {13, QM4_N_(u"Enter")},
    {19, QM4_N_(u"Pause")},
    {20, QM4_N_(u"Caps Lock")},
    {27, QM4_N_(u"Esc")},
    {32, QM4_N_(u"Space")},
    {33, QM4_N_(u"Page Up")},
    {34, QM4_N_(u"Page Down")},
    {35, QM4_N_(u"End")},
    {36, QM4_N_(u"Home")},
    {37, QM4_N_(u"Left Arrow")},
    {38, QM4_N_(u"Up Arrow ")},
    {39, QM4_N_(u"Right Arrow")},
    {40, QM4_N_(u"Down Arrow")},
    {41, QM4_N_(u"Select")},
    {42, QM4_N_(u"Print")},
    {43, QM4_N_(u"Execute")},
    {44, QM4_N_(u"Print Screen")},
    {45, QM4_N_(u"Ins")},
    {46, QM4_N_(u"Del")},
    {47, QM4_N_(u"Help")},
    {91, QM4_N_(u"Left Window")},
    {92, QM4_N_(u"Right Window")},
    {93, QM4_N_(u"Application")},
    {106, u"*"},
    {107, u"+"},
    {109, u"-"},
    {110, u"."},
    {111, u"/"},
    {144, QM4_N_(u"Num Lock")},
    {145, QM4_N_(u"Scroll Lock")},
    {160, QM4_N_(u"Left Shift")},
    {161, QM4_N_(u"Right Shift")},
    {162, QM4_N_(u"Left Control")},
    {163, QM4_N_(u"Right Control")},
    {164, QM4_N_(u"Left Alt")},
    {165, QM4_N_(u"Right Alt")},
    {166, QM4_N_(u"Browser Back")},
    {167, QM4_N_(u"Browser Forward")},
    {168, QM4_N_(u"Browser Refresh")},
    {174, QM4_N_(u"Volume Down")},
    {175, QM4_N_(u"Volume Up ")},
    {186, u";"},
    {187, u"+"},
    {188, u","},
    {189, u"-"},
    {190, u"."},
    {191, u"/"},
    {192, u"`"},
    {219, u"["},
    {220, u"\\"},
    {221, u"]"},
    {222, u"'"},
    {255, QM4_N_(u"Fn")},
};

// Both tables cover codes 0..255; larger codes have no name and pass through the usage maps
// unchanged.
constexpr std::size_t kVkCount = 256;

// Names of all codes 0..255, built once from the letter, digit and function-key runs and the list above.
const std::array<std::u16string, kVkCount>& KeyNameTable() {
  // Built on first use in a function-local static, which C++ initializes once even with concurrent
  // callers.
  static const std::array<std::u16string, kVkCount> table = [] {
    std::array<std::u16string, kVkCount> names;
    for (std::size_t i = 0; i < 26; ++i)
      names[65 + i] = std::u16string(1, static_cast<char16_t>(u'A' + i));
    for (std::size_t i = 0; i < 10; ++i) {
      names[48 + i] = std::u16string(1, static_cast<char16_t>(u'0' + i));
      // The keypad digits 96..105 get the same names as 48..57, so a caption does not tell them
      // apart.
      names[96 + i] = names[48 + i];
    }
    // Names F1 through F24 for VKs 112..135, beyond the twelve function keys that have usages.
    for (std::size_t i = 0; i < 24; ++i) {
      const std::string number = std::to_string(i + 1);
      names[112 + i] = u"F" + std::u16string(number.begin(), number.end());
    }
    // Applied last, so the explicit list overrides any generated name for the same code; codes
    // named nowhere stay empty.
    for (const KeyName& key : kKeyNames)
      names[key.vk] = std::u16string(key.name);
    return names;
  }();
  return table;
}

// Forward and backward usage maps over 0..255; unlisted codes map to themselves.
struct UsageMaps {
  std::array<std::uint16_t, kVkCount> toUsage;
  std::array<std::uint16_t, kVkCount> toVk;
};

const UsageMaps& UsageTable() {
  static const UsageMaps maps = [] {
    UsageMaps m;
    for (std::size_t i = 0; i < kVkCount; ++i)
      m.toUsage[i] = m.toVk[i] = static_cast<std::uint16_t>(i);
    // Where two VKs reach the same usage, the later run sets the backward entry; where an unlisted
    // VK's number equals a listed usage, that usage reads back as the listed VK, so a round trip
    // keeps only the other codes.
    for (const UsageRun& run : kUsageRuns) {
      for (std::uint16_t i = 0; i < run.count; ++i) {
        m.toUsage[run.firstVk + i] = static_cast<std::uint16_t>(run.firstUsage + i);
        m.toVk[run.firstUsage + i] = static_cast<std::uint16_t>(run.firstVk + i);
      }
    }
    m.toUsage[kCancelVk] = kPauseUsage;
    return m;
  }();
  return maps;
}

// The translator used when the caller wants the English labels as they are in the tables.
std::u16string Untranslated(std::u16string_view english) {
  return std::u16string(english);
}

// The slot stores a HID usage in param1; it is turned back into a VK for the name, so a Cancel key
// captions as Pause.
std::u16string KeyboardCaption(const ButtonFunction& function, TextTranslator translate) {
  const std::uint16_t vk = HidUsageToVk(function.param1);
  std::u16string caption;
  // Stops at the first rule whose bit is set, whether or not it added a prefix: Ctrl with VK 65
  // gives "Ctrl+A", Ctrl with VK 162 gives "Left Control".
  for (const PrefixRule& rule : kPrefixRules) {
    if ((function.code & rule.bit) == 0) continue;
    if (vk != rule.leftVk && vk != rule.rightVk) caption = translate(rule.prefix);
    break;
  }
  return caption + VirtualKeyName(vk, translate);
}

// Not translated. Equal params give "CPI: 800"; unequal ones give "X: 800, Y: 1600".
std::u16string FixedCpiCaption(const ButtonFunction& function) {
  const std::string text = function.param1 == function.param2
                               ? "CPI: " + std::to_string(function.param1)
                               : "X: " + std::to_string(function.param1) + ", Y: " + std::to_string(function.param2);
  // Widening each char to char16_t is exact here because the text is ASCII.
  return std::u16string(text.begin(), text.end());
}

}  // namespace

std::span<const NamedFunction> FunctionTable() {
  return kFunctions;
}

// Exact match of all four fields; a function not in the table gets an empty view.
std::u16string_view FunctionLabel(const ButtonFunction& function) {
  for (const NamedFunction& entry : kFunctions) {
    if (entry.function == function) return entry.label;
  }
  return {};
}

// FunctionOf and WriteFunction copy the same four fields, so writing what FunctionOf read leaves a
// slot unchanged.
ButtonFunction FunctionOf(const ButtonSlot& slot) {
  return {slot.kind, slot.code, slot.param1, slot.param2};
}

void WriteFunction(ButtonSlot& slot, const ButtonFunction& function) {
  slot.kind = function.kind;
  slot.code = function.code;
  slot.param1 = function.param1;
  slot.param2 = function.param2;
}

std::optional<std::u16string> SlotText(const ButtonFunction& function) {
  return SlotText(function, &Untranslated);
}

// Keyboard, FixedCpi and Disabled captions are built from their fields; other kinds are looked up
// by kind and code, ignoring the params.
std::optional<std::u16string> SlotText(const ButtonFunction& function, TextTranslator translate) {
  switch (function.kind) {
    case SlotKind::Keyboard:
      return KeyboardCaption(function, translate);
    case SlotKind::FixedCpi:
      return FixedCpiCaption(function);
    // Any Disabled slot shows the DISABLE label, whatever its code and params.
    case SlotKind::Disabled:
      return translate(FunctionLabel(kDisable));
    default:
      break;
  }
  // Only kinds listed in kCaptionByCodeKinds are looked up; any other kind, or a code with no
  // table entry, gives nullopt.
  for (std::uint8_t kind : kCaptionByCodeKinds) {
    if (kind != function.kind) continue;
    for (const NamedFunction& entry : kFunctions) {
      if (entry.function.kind == function.kind && entry.function.code == function.code) {
        return translate(entry.label);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::u16string> SlotText(const ButtonSlot& slot) {
  return SlotText(FunctionOf(slot));
}

// Empty for codes at or above 256 and for codes the table leaves unnamed.
std::u16string VirtualKeyName(std::uint16_t vk) {
  if (vk >= kVkCount) return {};
  return KeyNameTable()[vk];
}

// Every name goes through translate, letters and symbols included.
std::u16string VirtualKeyName(std::uint16_t vk, TextTranslator translate) {
  return translate(VirtualKeyName(vk));
}

// Codes at or above 256 are returned unchanged, as are codes no run lists.
std::uint16_t VkToHidUsage(std::uint16_t vk) {
  return vk < kVkCount ? UsageTable().toUsage[vk] : vk;
}

std::uint16_t HidUsageToVk(std::uint16_t usage) {
  return usage < kVkCount ? UsageTable().toVk[usage] : usage;
}

// The caller's bits are kept and the key's own modifier bit added; param1 holds the usage, param2
// is 0.
ButtonFunction MakeKeyFunction(std::uint8_t modifierBits, std::uint16_t vk) {
  std::uint8_t bits = modifierBits;
  for (const ModifierKey& key : kModifierKeys) {
    if (key.vk == vk) bits = static_cast<std::uint8_t>(bits | key.bit);
  }
  return ButtonFunction{SlotKind::Keyboard, bits, VkToHidUsage(vk), 0};
}

}  // namespace qm4
