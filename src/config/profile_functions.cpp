// The profile codec's button functions: the texts a profile writes for them ("mouse:Left", "key:Ctrl+C",
// "fixed-cpi:800x800", "raw:..."), their grammar, the key names, and the words shell completions offer.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "config/profile.h"
#include "config/profile_tables.h"

namespace qm4 {

using namespace profile_detail;

namespace {

// A named byte or usage. The tables below are searched front to back in both directions, so the
// first entry with a given name or code wins.
struct NamedCode {
  unsigned code;
  std::string_view name;
};

constexpr NamedCode kMouseButtons[] = {
    {0x01, "Left"}, {0x02, "Right"}, {0x04, "Middle"}, {0x08, "Back"}, {0x10, "Forward"}};
constexpr NamedCode kWheelSteps[] = {{0x01, "Up"}, {0xFF, "Down"}};
constexpr NamedCode kMediaKeys[] = {{0xCD, "Play/Pause"}, {0xB5, "Next"},     {0xB6, "Previous"},
                                    {0xE2, "Mute"},       {0xE9, "VolumeUp"}, {0xEA, "VolumeDown"}};
// These are 16-bit usages: a function stores the low byte in code and the high byte in param1.
constexpr NamedCode kLaunchKeys[] = {{0x0223, "Browser"}, {0x0194, "Explorer"}};
// In the order a profile writes them.
constexpr NamedCode kModifiers[] = {{ModifierBits::Ctrl, "Ctrl"},
                                    {ModifierBits::Shift, "Shift"},
                                    {ModifierBits::Alt, "Alt"},
                                    {ModifierBits::Win, "Win"}};

// Keys named one by one, by HID Keyboard/Keypad usage.
constexpr NamedCode kKeyNames[] = {
    {40, "Enter"},
    {41, "Esc"},
    {42, "Backspace"},
    {43, "Tab"},
    {44, "Space"},
    {45, "-"},
    {46, "="},
    {47, "["},
    {48, "]"},
    {49, "\\"},
    {51, ";"},
    {52, "'"},
    {53, "`"},
    {54, ","},
    {55, "."},
    {56, "/"},
    {57, "CapsLock"},
    {70, "PrintScreen"},
    {71, "ScrollLock"},
    {72, "Pause"},
    {73, "Insert"},
    {74, "Home"},
    {75, "PageUp"},
    {76, "Delete"},
    {77, "End"},
    {78, "PageDown"},
    {79, "RightArrow"},
    {80, "LeftArrow"},
    {81, "DownArrow"},
    {82, "UpArrow"},
    {83, "NumLock"},
    {84, "Keypad/"},
    {85, "Keypad*"},
    {86, "Keypad-"},
    {87, "Keypad+"},
    {99, "Keypad."},
    {101, "Application"},
    {128, "VolumeUp"},
    {129, "VolumeDown"},
    {224, "LeftCtrl"},
    {225, "LeftShift"},
    {226, "LeftAlt"},
    {227, "LeftWin"},
    {228, "RightCtrl"},
    {229, "RightShift"},
    {230, "RightAlt"},
    {231, "RightWin"},
};

// KeyNames covers usages 0 to 255. A larger usage in param1 is always written as four hex digits.
constexpr std::size_t kNamedUsages = 256;

// "F1", "Keypad7": built by appending, since GCC 12 at -O3 warns (-Wrestrict, a false positive) on a literal plus a
// temporary string.
std::string Numbered(std::string_view prefix, std::size_t number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

// Names of usages 0..255, unique; empty for a usage written in hex.
const std::array<std::string, kNamedUsages>& KeyNames() {
  // Built once, on the first call. Letters A to Z fill 4..29, digits 1..9 fill 30..38 and 0 fills
  // 39, Keypad1..9 fill 89..97 and Keypad0 fills 98, and F1..F12 fill 58..69. F13..F24 fill
  // 124..135 except 128 and 129, so F17 and F18 get no name.
  static const std::array<std::string, kNamedUsages> names = [] {
    std::array<std::string, kNamedUsages> table;
    for (std::size_t i = 0; i < 26; ++i)
      table[4 + i] = std::string(1, static_cast<char>('A' + i));
    for (std::size_t i = 0; i < 9; ++i) {
      table[30 + i] = std::to_string(i + 1);
      table[89 + i] = Numbered("Keypad", i + 1);
    }
    table[39] = "0";
    table[98] = "Keypad0";
    for (std::size_t i = 0; i < 12; ++i)
      table[58 + i] = Numbered("F", i + 1);
    // The window stores F13..F24 as their virtual-key codes 124..135, which it reads back as those keys; 128 and
    // 129 are the volume keys' usages and read back as them.
    for (std::size_t i = 0; i < 12; ++i) {
      if (124 + i != 128 && 124 + i != 129) table[124 + i] = Numbered("F", 13 + i);
    }
    // Applied last, so kKeyNames gives 128 and 129 their volume names and overrides any earlier
    // entry at the same usage.
    for (const NamedCode& key : kKeyNames)
      table[static_cast<std::size_t>(key.code)] = key.name;
    return table;
  }();
  return names;
}

// Names are matched with SameText, so "left" finds Left; returns none when no entry matches.
std::optional<unsigned> CodeNamed(std::span<const NamedCode> table, std::string_view name) {
  for (const NamedCode& entry : table) {
    if (SameText(entry.name, name)) return entry.code;
  }
  return std::nullopt;
}

// An empty view means the code has no name; callers test for that rather than for a sentinel code.
std::string_view NameOf(std::span<const NamedCode> table, unsigned code) {
  for (const NamedCode& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return {};
}

// Joins the names with ", " for refusal messages: "Up, Down" for the wheel steps.
std::string Names(std::span<const NamedCode> table) {
  std::string text;
  for (const NamedCode& entry : table)
    text += (text.empty() ? "" : ", ") + std::string(entry.name);
  return text;
}

// Usage 4 gives "A"; an unnamed usage, or any above 255, is written in hex, with two digits up to
// 0xFF and four beyond.
std::string KeyText(std::uint16_t usage) {
  if (usage < kNamedUsages && !KeyNames()[usage].empty()) return KeyNames()[usage];
  return Hex(usage, usage <= 0xFF ? 2 : 4);
}

// Names are tried before hex. Both "a" and "0x04" give usage 4, and any 2- or 4-digit hex usage is
// accepted even when it has a name.
std::optional<std::uint16_t> KeyUsage(std::string_view name) {
  for (std::size_t usage = 0; usage < kNamedUsages; ++usage) {
    if (!KeyNames()[usage].empty() && SameText(KeyNames()[usage], name)) return static_cast<std::uint16_t>(usage);
  }
  if (const std::optional<unsigned> usage = ParseHex(name, {2, 4})) return static_cast<std::uint16_t>(*usage);
  return std::nullopt;
}

std::optional<std::uint16_t> ParseCpi(std::string_view text) {
  unsigned value = 0;
  // from_chars takes only plain decimal digits and must consume the whole text. "800" passes,
  // while "", "+800", " 800", "0" and "40001" are refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 40000) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The choices of a value map as a person types them: named values (strings without their quotes) and the numbers of

// Kinds a profile names, for messages.
constexpr std::string_view kKindList =
    "mouse:, wheel:, key:, cpi-loop, fixed-cpi:, media:, launch:, disabled or raw: followed by 12 hex digits";

}  // namespace

// Each kind gets its readable form only when its bytes fit that form exactly. Anything else falls
// through to "raw:", so ParseProfileFunction can rebuild every function.
std::string ProfileFunctionText(const ButtonFunction& f) {
  const bool noParams = f.param1 == 0 && f.param2 == 0;
  switch (f.kind) {
    case SlotKind::Mouse:
      if (noParams && !NameOf(kMouseButtons, f.code).empty())
        return "mouse:" + std::string(NameOf(kMouseButtons, f.code));
      break;
    case SlotKind::Wheel:
      if (noParams && !NameOf(kWheelSteps, f.code).empty()) return "wheel:" + std::string(NameOf(kWheelSteps, f.code));
      break;
    case SlotKind::Keyboard:
      // The form needs modifier bits only in the low nibble and param2 at zero. Modifiers are
      // written in kModifiers order whatever order they were typed in, and code 0 with param1 4
      // gives "key:A".
      if ((f.code & 0xF0) == 0 && f.param2 == 0) {
        std::string text = "key:";
        for (const NamedCode& modifier : kModifiers) {
          if (f.code & modifier.code) text += std::string(modifier.name) + "+";
        }
        return text + KeyText(f.param1);
      }
      break;
    case SlotKind::CpiLoop:
      if (noParams && f.code == kCpiLoop.code) return "cpi-loop";
      break;
    case SlotKind::FixedCpi:
      // Written only with code 0 and both axes within 1..40000. param1 800 and param2 1600 give
      // "fixed-cpi:800x1600".
      if (f.code == 0 && f.param1 >= 1 && f.param1 <= 40000 && f.param2 >= 1 && f.param2 <= 40000) {
        return "fixed-cpi:" + std::to_string(f.param1) + "x" + std::to_string(f.param2);
      }
      break;
    case SlotKind::Launch:
      // param1 must fit in one byte so that the usage fits 16 bits. Code 0x23 with param1 0x02
      // gives usage 0x0223, written as "launch:Browser".
      if (f.param1 <= 0xFF && f.param2 == 0) {
        const unsigned usage = (unsigned{f.param1} << 8) | f.code;
        const std::string_view name = NameOf(kLaunchKeys, usage);
        return "launch:" + (name.empty() ? Hex(usage, 4) : std::string(name));
      }
      break;
    case SlotKind::Media:
      // Any media code has a form: its name, or two hex digits.
      if (noParams) {
        const std::string_view name = NameOf(kMediaKeys, f.code);
        return "media:" + (name.empty() ? Hex(f.code, 2) : std::string(name));
      }
      break;
    case SlotKind::Disabled:
      if (noParams && f.code == 0) return "disabled";
      break;
    default:
      break;
  }
  // The bytes are kind and code, then each parameter low byte first. A param1 of 800 (0x0320)
  // contributes "2003".
  const std::uint8_t bytes[] = {f.kind,
                                f.code,
                                static_cast<std::uint8_t>(f.param1 & 0xFF),
                                static_cast<std::uint8_t>(f.param1 >> 8),
                                static_cast<std::uint8_t>(f.param2 & 0xFF),
                                static_cast<std::uint8_t>(f.param2 >> 8)};
  std::string digits;
  for (std::uint8_t byte : bytes)
    digits += Hex(byte, 2).substr(2);
  return "raw:" + digits;
}

std::optional<ButtonFunction> ParseProfileFunction(std::string_view text, std::string* why) {
  const auto fail = [&](std::string reason) -> std::optional<ButtonFunction> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // Splits at the first colon, so later colons stay in arg. The kind is compared without regard to
  // case.
  const std::size_t colon = text.find(':');
  const std::string_view kind = text.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  const std::string quoted = Describe(Json(std::string(text)));

  if (SameText(kind, "cpi-loop") || SameText(kind, "disabled")) {
    // These two take no value at all, so even "cpi-loop:" with nothing after it is refused.
    if (colon != std::string_view::npos) return fail(quoted + ": " + std::string(kind) + " takes no value");
    return SameText(kind, "cpi-loop") ? kCpiLoop : kDisable;
  }
  if (colon == std::string_view::npos) return fail(quoted + " is not a function; expected " + std::string(kKindList));

  if (SameText(kind, "mouse")) {
    if (const auto code = CodeNamed(kMouseButtons, arg))
      return ButtonFunction{SlotKind::Mouse, static_cast<std::uint8_t>(*code), 0, 0};
    return fail(quoted + ": no such mouse button; expected " + Names(kMouseButtons));
  }
  if (SameText(kind, "wheel")) {
    if (const auto code = CodeNamed(kWheelSteps, arg))
      return ButtonFunction{SlotKind::Wheel, static_cast<std::uint8_t>(*code), 0, 0};
    return fail(quoted + ": no such wheel step; expected " + Names(kWheelSteps));
  }
  if (SameText(kind, "key")) {
    std::string_view rest = arg;
    std::uint8_t bits = 0;
    // Repeatedly strips any "Name+" prefix, in any order and any case, until none matches. The
    // size test leaves at least one character behind, so "key:Alt+" keeps "Alt+" as the key name
    // and is refused there. "key:shift+Ctrl+a" yields Ctrl and Shift with usage 4, written back as
    // "key:Ctrl+Shift+A".
    for (bool found = true; found;) {
      found = false;
      for (const NamedCode& modifier : kModifiers) {
        const std::string prefix = std::string(modifier.name) + "+";
        if (rest.size() > prefix.size() && StartsWithText(rest, prefix)) {
          // A repeated modifier is refused, as in "key:Ctrl+ctrl+A", instead of being merged
          // silently.
          if (bits & modifier.code) return fail(quoted + ": " + std::string(modifier.name) + " given twice");
          bits = static_cast<std::uint8_t>(bits | modifier.code);
          rest.remove_prefix(prefix.size());
          found = true;
        }
      }
    }
    const std::optional<std::uint16_t> usage = KeyUsage(rest);
    if (!usage) {
      return fail(quoted + ": no key named " + Describe(Json(std::string(rest))) +
                  "; see the key names of the profile format, or give the usage as 0xNN");
    }
    return ButtonFunction{SlotKind::Keyboard, bits, *usage, 0};
  }
  if (SameText(kind, "fixed-cpi")) {
    // Splits at the first x or X. With no separator Y copies X, so "fixed-cpi:800" means 800x800,
    // while "800x" fails on its empty Y.
    const std::size_t x = arg.find_first_of("xX");
    const std::optional<std::uint16_t> cpiX = ParseCpi(arg.substr(0, x));
    const std::optional<std::uint16_t> cpiY = x == std::string_view::npos ? cpiX : ParseCpi(arg.substr(x + 1));
    if (!cpiX || !cpiY) return fail(quoted + ": expected X and Y CPI as XxY, each a whole number from 1 to 40000");
    return FixedCpiFunction(*cpiX, *cpiY);
  }
  if (SameText(kind, "media")) {
    std::optional<unsigned> code = CodeNamed(kMediaKeys, arg);
    if (!code) code = ParseHex(arg, {2});
    if (!code) return fail(quoted + ": no such media key; expected " + Names(kMediaKeys) + " or a usage 0xNN");
    return ButtonFunction{SlotKind::Media, static_cast<std::uint8_t>(*code), 0, 0};
  }
  if (SameText(kind, "launch")) {
    std::optional<unsigned> usage = CodeNamed(kLaunchKeys, arg);
    // Four hex digits, split back into code (low byte) and param1 (high byte) as
    // ProfileFunctionText joins them.
    if (!usage) usage = ParseHex(arg, {4});
    if (!usage) return fail(quoted + ": no such launch key; expected " + Names(kLaunchKeys) + " or a usage 0xNNNN");
    return ButtonFunction{SlotKind::Launch, static_cast<std::uint8_t>(*usage & 0xFF),
                          static_cast<std::uint16_t>(*usage >> 8), 0};
  }
  if (SameText(kind, "raw")) {
    std::array<std::uint8_t, 6> bytes{};
    // ParseHexString also reads spaced bytes, as in the carried form "00 00", so spaces are
    // refused first: raw wants twelve contiguous digits.
    if (arg.find(' ') != std::string_view::npos || !ParseHexString(arg, bytes)) {
      return fail(quoted + ": expected 12 hex digits after raw:");
    }
    return ButtonFunction{bytes[0], bytes[1], static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8)),
                          static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8))};
  }
  return fail(quoted + " is not a function; expected " + std::string(kKindList));
}

// Named tables give whole functions. The kinds that take free values, including the hex forms of
// media and launch, give prefixes only, and keys follow KeyNames in usage order.
ProfileFunctionWords ProfileFunctionWordTable() {
  ProfileFunctionWords words;
  const auto addAll = [&](std::string_view kind, std::span<const NamedCode> table) {
    for (const NamedCode& entry : table)
      words.functions.push_back(std::string(kind) + ":" + std::string(entry.name));
  };
  addAll("mouse", kMouseButtons);
  addAll("wheel", kWheelSteps);
  words.functions.emplace_back("cpi-loop");
  addAll("media", kMediaKeys);
  addAll("launch", kLaunchKeys);
  words.functions.emplace_back("disabled");
  words.valuePrefixes = {"key:", "fixed-cpi:", "media:0x", "launch:0x", "raw:"};
  for (const NamedCode& modifier : kModifiers)
    words.modifiers.emplace_back(modifier.name);
  for (const std::string& name : KeyNames()) {
    if (!name.empty()) words.keys.push_back(name);
  }
  return words;
}

}  // namespace qm4
