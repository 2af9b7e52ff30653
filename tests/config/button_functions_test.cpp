// Button functions: captions, keyboard functions and the key tables.
#include "config/button_functions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qm4 {
namespace {

// Tests the button-function layer: SlotText captions for each slot kind, the fixed-function
// table's labels, WriteFunction and FunctionOf on a ButtonSlot, MakeKeyFunction for keyboard
// functions, and the two-way VkToHidUsage/HidUsageToVk tables with VirtualKeyName. Most tests are
// table-driven, walking a case array under a SCOPED_TRACE that names the inputs so a failing row
// can be told apart. Keyboard captions chain these pieces: a stored usage is turned back into a
// key code and then named, which explains several cases whose caption differs from the key first
// given. Narrow converts each UTF-16 unit to a char, so captions compare faithfully only while
// every character fits in one char.
std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// Each case pairs a function (kind, code, param1, param2) with its expected caption, or nullopt
// where that combination has no caption.
TEST(SlotText, CaptionsForEveryKind) {
  struct Case {
    ButtonFunction function;
    std::optional<std::u16string> caption;
  };
  // Encodings are spelled out, not taken from the named constants, so a wrong constant cannot hide here.
  const Case cases[] = {
      {{0x00, 0x01, 0, 0}, u"LEFT CLICK"},
      {{0x00, 0x02, 0, 0}, u"RIGHT CLICK"},
      {{0x00, 0x04, 0, 0}, u"MIDDLE CLICK"},
      {{0x00, 0x10, 0, 0}, u"FORWARD"},
      {{0x00, 0x08, 0, 0}, u"BACK"},
      {{SlotKind::Mouse, 0x03, 0, 0}, std::nullopt},   // two buttons at once
      {{SlotKind::Mouse, 0x01, 7, 9}, u"LEFT CLICK"},  // parameters are not examined
      {{0x01, 0x01, 0, 0}, u"SCROLL UP"},
      {{0x01, 0xFF, 0, 0}, u"SCROLL DOWN"},
      {{SlotKind::Wheel, 0x02, 0, 0}, std::nullopt},
      {{0x09, 0xF1, 0, 0}, u"CPI LOOP"},
      {{SlotKind::CpiLoop, 0xF0, 0, 0}, std::nullopt},
      {{0x0C, 0x00, 800, 800}, u"CPI: 800"},
      {{0x0C, 0x00, 800, 1600}, u"X: 800, Y: 1600"},
      {{0x0C, 0x00, 40000, 40000}, u"CPI: 40000"},
      {{SlotKind::FixedCpi, 0x55, 3, 3}, u"CPI: 3"},  // code is not examined
      {{0x20, 0xCD, 0, 0}, u"PLAY/PAUSE"},
      {{0x20, 0xB5, 0, 0}, u"NEXT"},
      {{0x20, 0xB6, 0, 0}, u"PREVIOUS"},
      {{0x20, 0xE2, 0, 0}, u"MUTE"},
      {{0x20, 0xE9, 0, 0}, u"VOLUME UP"},
      {{0x20, 0xEA, 0, 0}, u"VOLUME DOWN"},
      {{SlotKind::Media, 0xCE, 0, 0}, std::nullopt},
      {{0x18, 0x23, 0x02, 0}, u"BROWSER"},
      {{0x18, 0x94, 0x01, 0}, u"EXPLORER"},
      {{SlotKind::Launch, 0x23, 0x7F, 0}, u"BROWSER"},  // param1 is not examined
      {{SlotKind::Launch, 0x24, 0x02, 0}, std::nullopt},
      {{0xFF, 0x00, 0, 0}, u"DISABLE"},
      {{SlotKind::Disabled, 0x12, 0x3456, 0x789A}, u"DISABLE"},
      {{0x05, 0, 0, 0}, std::nullopt},
      // Keyboard: one prefix at most, decided by the first set bit in Shift, Ctrl, Win, Alt order.
      {{SlotKind::Keyboard, 0x00, 4, 0}, u"A"},
      {{SlotKind::Keyboard, 0x03, 4, 0}, u"Shift+A"},
      {{SlotKind::Keyboard, 0x02, 225, 0}, u"Left Shift"},
      {{SlotKind::Keyboard, 0x03, 225, 0}, u"Left Shift"},
      {{SlotKind::Keyboard, 0x01, 225, 0}, u"Ctrl+Left Shift"},
      {{SlotKind::Keyboard, 0x09, 228, 0}, u"Right Control"},
      {{SlotKind::Keyboard, 0x0C, 40, 0}, u"Win+Enter"},
      {{SlotKind::Keyboard, 0x0C, 231, 0}, u"Right Window"},
      {{SlotKind::Keyboard, 0x04, 230, 0}, u"Right Alt"},
      {{SlotKind::Keyboard, 0x04, 0, 0}, u"Alt+"},  // usage 0 reads as code 0, which has no name
      {{SlotKind::Keyboard, 0x00, 0, 0}, u""},
      {{SlotKind::Keyboard, 0x00, 82, 0}, u"Up Arrow "},
  };
  // The keyboard rows pin the modifier bits: 0x01 alone gives Ctrl, 0x03 gives Shift, so Shift is
  // 0x02 and wins over Ctrl; 0x0C gives Win, so Win is 0x08 and Alt is 0x04. A prefix matching the
  // key itself is dropped, so 0x03 with usage 225 reads "Left Shift", while 0x01 with 225 reads
  // "Ctrl+Left Shift".
  for (const Case& c : cases) {
    // int{} widens the narrow fields so the trace shows them as numbers rather than characters.
    SCOPED_TRACE(testing::Message() << "kind " << int{c.function.kind} << " code " << int{c.function.code} << " param1 "
                                    << c.function.param1 << " param2 " << c.function.param2);
    const std::optional<std::u16string> caption = SlotText(c.function);
    // ASSERT rather than EXPECT, so a mismatch never reaches *c.caption on an empty optional; it
    // also ends the whole test at the first such row.
    ASSERT_EQ(caption.has_value(), c.caption.has_value());
    if (caption) {
      EXPECT_EQ(Narrow(*caption), Narrow(*c.caption));
    }
  }
}

// Every fixed-function table entry must caption as exactly its label, both through SlotText, whose
// optional must hold a value, and through FunctionLabel.
TEST(SlotText, FixedFunctionCaptionIsItsMenuLabel) {
  for (const NamedFunction& entry : FunctionTable()) {
    EXPECT_EQ(SlotText(entry.function), std::u16string(entry.label));
    EXPECT_EQ(FunctionLabel(entry.function), entry.label);
  }
}

TEST(WriteFunction, LeavesTheFilterAlone) {
  // The fifth field, 0x2A, is the filter byte; writing a function replaces kind, code and both
  // parameters but must keep it.
  ButtonSlot slot{SlotKind::Mouse, 0x01, 0, 0, 0x2A};
  WriteFunction(slot, FixedCpiFunction(800, 1600));
  EXPECT_EQ(slot, (ButtonSlot{SlotKind::FixedCpi, 0x00, 800, 1600, 0x2A}));
  // FunctionOf reads back exactly the function just written, ignoring the filter byte.
  EXPECT_EQ(FunctionOf(slot), FixedCpiFunction(800, 1600));
}

TEST(MakeKeyFunction, BuildsKeyboardFunctionsAndTheirCaptions) {
  struct Case {
    std::uint8_t modifiers;
    std::uint16_t vk;
    ButtonFunction function;
    std::u16string caption;
  };
  // Each case gives modifiers and a key code, then the stored function and the caption it reads
  // back as. Key codes become usages through VkToHidUsage: 65 becomes 4 and 101 becomes 93. The
  // modifier keys add their own bit: 160 adds 0x02, 163 adds 0x01, 165 adds 0x04, 91 adds 0x08.
  const Case cases[] = {
      {0x00, 65, {SlotKind::Keyboard, 0x00, 4, 0}, u"A"},
      {0x03, 65, {SlotKind::Keyboard, 0x03, 4, 0}, u"Shift+A"},
      {0x01, 160, {SlotKind::Keyboard, 0x03, 225, 0}, u"Left Shift"},  // the key adds its own Shift bit
      {0x00, 165, {SlotKind::Keyboard, 0x04, 230, 0}, u"Right Alt"},
      {0x00, 91, {SlotKind::Keyboard, 0x08, 227, 0}, u"Left Window"},
      {0x00, 163, {SlotKind::Keyboard, 0x01, 228, 0}, u"Right Control"},
      {0x00, 3, {SlotKind::Keyboard, 0x00, 72, 0}, u"Pause"},   // Cancel stores Pause's usage
      {0x00, 124, {SlotKind::Keyboard, 0x00, 124, 0}, u"F13"},  // not in the usage table: passes unchanged
      {0x00, 47, {SlotKind::Keyboard, 0x00, 47, 0}, u"["},      // Help's code reads back as usage 47, "["
      {0x00, 101, {SlotKind::Keyboard, 0x00, 93, 0}, u"5"},     // keypad 5
      {0x00, 53, {SlotKind::Keyboard, 0x00, 34, 0}, u"5"},      // number-row 5
      {0x04, 0, {SlotKind::Keyboard, 0x04, 0, 0}, u"Alt+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modifiers " << int{c.modifiers} << " vk " << c.vk);
    // Code 47 is not in the table, so it is stored as usage 47; HidUsageToVk maps 47 to 219, which
    // VirtualKeyName names "[".
    const ButtonFunction function = MakeKeyFunction(c.modifiers, c.vk);
    EXPECT_EQ(function, c.function);
    // value_or turns a missing caption into a distinct string, so the row fails by mismatch
    // instead of by dereferencing nothing.
    EXPECT_EQ(Narrow(SlotText(function).value_or(u"<none>")), Narrow(c.caption));
  }
}

TEST(KeyUsageTable, EveryRowRoundTrips) {
  struct Row {
    std::uint16_t vk;
    std::uint16_t usage;
  };
  // Four runs plus the single pairs: codes 65..90 map to usages 4..29, 49..57 to 30..38, 112..123
  // to 58..69, and 97..105 to 89..97. The zero keys are singles, 48 to 39 and 96 to 98.
  std::vector<Row> rows;
  for (std::uint16_t i = 0; i < 26; ++i)
    rows.push_back({static_cast<std::uint16_t>(65 + i), static_cast<std::uint16_t>(4 + i)});
  for (std::uint16_t i = 0; i < 9; ++i)
    rows.push_back({static_cast<std::uint16_t>(49 + i), static_cast<std::uint16_t>(30 + i)});
  for (std::uint16_t i = 0; i < 12; ++i)
    rows.push_back({static_cast<std::uint16_t>(112 + i), static_cast<std::uint16_t>(58 + i)});
  for (std::uint16_t i = 0; i < 9; ++i)
    rows.push_back({static_cast<std::uint16_t>(97 + i), static_cast<std::uint16_t>(89 + i)});
  const Row singles[] = {
      {48, 39},   {13, 40},   {27, 41},   {8, 42},    {9, 43},    {32, 44},   {189, 45},  {187, 46},  {219, 47},
      {221, 48},  {220, 49},  {186, 51},  {222, 52},  {192, 53},  {188, 54},  {190, 55},  {191, 56},  {20, 57},
      {44, 70},   {145, 71},  {19, 72},   {45, 73},   {36, 74},   {33, 75},   {46, 76},   {35, 77},   {34, 78},
      {39, 79},   {37, 80},   {40, 81},   {38, 82},   {144, 83},  {111, 84},  {106, 85},  {109, 86},  {107, 87},
      {96, 98},   {110, 99},  {93, 101},  {175, 128}, {174, 129}, {162, 224}, {160, 225}, {164, 226}, {91, 227},
      {163, 228}, {161, 229}, {165, 230}, {92, 231},
  };
  rows.insert(rows.end(), std::begin(singles), std::end(singles));
  // Every row must map both ways, so no usage in the table may belong to two codes.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "vk " << row.vk << " usage " << row.usage);
    EXPECT_EQ(VkToHidUsage(row.vk), row.usage);
    EXPECT_EQ(HidUsageToVk(row.usage), row.vk);
  }

  // Cancel goes one way only; unlisted codes, above 255 too, pass unchanged both ways.
  EXPECT_EQ(VkToHidUsage(3), 72);
  // Code 3 shares usage 72 with code 19, and the reverse lookup gives 19.
  EXPECT_EQ(HidUsageToVk(72), 19);
  for (std::uint16_t vk : {0, 47, 124, 135, 255, 300, 0xFFFF})
    EXPECT_EQ(VkToHidUsage(vk), vk) << vk;
  // 50, 88 and 100 are gaps between listed usages, so they also pass unchanged.
  for (std::uint16_t usage : {0, 50, 88, 100, 124, 255, 300, 0xFFFF})
    EXPECT_EQ(HidUsageToVk(usage), usage) << usage;
}

TEST(VirtualKeyName, NamesExactlyTheListedCodes) {
  int named = 0;
  // The counter is 32-bit because a 16-bit counter could never exceed 0xFFFF and the loop would
  // not end.
  for (std::uint32_t vk = 0; vk <= 0xFFFF; ++vk) {
    if (!VirtualKeyName(static_cast<std::uint16_t>(vk)).empty()) ++named;
  }
  // Exactly 129 of the 65536 codes have a non-empty name.
  EXPECT_EQ(named, 129);

  struct Case {
    std::uint16_t vk;
    std::u16string name;
  };
  // Names are matched exactly, trailing spaces included, as in "Up Arrow ". Several codes share a
  // name: 187 and 107 are both "+", 189 and 109 both "-", and keypad digits read like number-row
  // digits. Codes 0, 3, 136 and 256 have no name.
  const Case cases[] = {
      {65, u"A"},
      {90, u"Z"},
      {48, u"0"},
      {57, u"9"},
      {96, u"0"},
      {105, u"9"},
      {112, u"F1"},
      {123, u"F12"},
      {135, u"F24"},
      {38, u"Up Arrow "},
      {175, u"Volume Up "},
      {192, u"`"},
      {220, u"\\"},
      {222, u"'"},
      {187, u"+"},
      {107, u"+"},
      {255, u"Fn"},
      {1, u"Left Button"},
      {47, u"Help"},
      {168, u"Browser Refresh"},
      {2, u"Right Button"},
      {4, u"Middle Button"},
      {8, u"Back"},
      {9, u"Tab"},
      {12, u"Clear"},
      {13, u"Enter"},
      {19, u"Pause"},
      {20, u"Caps Lock"},
      {27, u"Esc"},
      {32, u"Space"},
      {33, u"Page Up"},
      {34, u"Page Down"},
      {35, u"End"},
      {36, u"Home"},
      {37, u"Left Arrow"},
      {39, u"Right Arrow"},
      {40, u"Down Arrow"},
      {41, u"Select"},
      {42, u"Print"},
      {43, u"Execute"},
      {44, u"Print Screen"},
      {45, u"Ins"},
      {46, u"Del"},
      {91, u"Left Window"},
      {92, u"Right Window"},
      {93, u"Application"},
      {106, u"*"},
      {109, u"-"},
      {110, u"."},
      {111, u"/"},
      {144, u"Num Lock"},
      {145, u"Scroll Lock"},
      {160, u"Left Shift"},
      {161, u"Right Shift"},
      {162, u"Left Control"},
      {163, u"Right Control"},
      {164, u"Left Alt"},
      {165, u"Right Alt"},
      {166, u"Browser Back"},
      {167, u"Browser Forward"},
      {174, u"Volume Down"},
      {186, u";"},
      {188, u","},
      {189, u"-"},
      {190, u"."},
      {191, u"/"},
      {219, u"["},
      {221, u"]"},
      {0, u""},
      {3, u""},
      {136, u""},
      {256, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(Narrow(VirtualKeyName(c.vk)), Narrow(c.name));
  }
}

}  // namespace
}  // namespace qm4
