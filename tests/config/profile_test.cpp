// Profile files: byte-exact round trips of random blocks, the readable forms, partial profiles, assignments by dotted
// key, and every kind of refusal with the key it names.
#include "config/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qm4 {
namespace {

// A fresh record after LoadDefaultConfig. Comparing with a second call detects any change an
// import made.
MouseConfig Defaults() {
  MouseConfig config;
  LoadDefaultConfig(config);
  return config;
}

// Encodes into a zeroed block, so bytes outside the fields come out 0, as RandomBytes leaves them.
ConfigBlock Encode(const MouseConfig& config) {
  ConfigBlock block{};
  EncodeConfig(config, block);
  return block;
}

MouseConfig Decode(const ConfigBlock& block) {
  MouseConfig config;
  DecodeConfigFrom(block, config);
  return config;
}

// Any byte in every field; the bytes no field covers stay 0, as the tool writes them.
ConfigBlock RandomBytes(std::mt19937& rng) {
  // Only byte 0 and offsets 5 up to kConfigFieldBytes are drawn. The rest stay 0, so an
  // encode-and-compare round trip can match exactly.
  ConfigBlock block{};
  std::uniform_int_distribution<int> byte(0, 255);
  block[0] = static_cast<std::uint8_t>(byte(rng));
  for (std::size_t i = 5; i < kConfigFieldBytes; ++i)
    block[i] = static_cast<std::uint8_t>(byte(rng));
  return block;
}

// Only values that have a readable form, so the profile must not fall back to raw codes outside "carried".
ConfigBlock RandomHumanValues(std::mt19937& rng) {
  // Draws uniformly from the inclusive range lo to hi using the shared rng. Every call advances
  // one sequence, so a run depends only on the seed.
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Decoding random bytes first randomises the header and reserved bytes. The lines below
  // overwrite only settings that have readable forms.
  MouseConfig c = Decode(RandomBytes(rng));  // random carried bytes
  // 1 << 0 to 6 gives divisors 1 to 64, which the export names as 8000 down to 125 Hz. Divisor 8
  // is 1000 Hz.
  c.pollingDivisor = static_cast<std::uint8_t>(1 << pick(0, 6));
  c.cpiLevelCount = static_cast<std::uint8_t>(pick(1, 4));
  // Zero-based, so 0 to 3; the profile shows it as 1 to 4.
  c.activeCpiLevel = static_cast<std::uint8_t>(pick(0, 3));
  for (CpiLevel& level : c.cpi) {
    level.x = static_cast<std::uint16_t>(pick(1, 40000));
    // Half the time y equals x. The flag is 1 exactly when the axes differ, which is the flag the
    // import derives when none is written.
    level.y = pick(0, 1) ? level.x : static_cast<std::uint16_t>(pick(1, 40000));
    level.flag = level.x != level.y ? 1 : 0;
  }
  c.glassMode = static_cast<std::uint8_t>(pick(0, 1));
  // Lift-off codes must fall in the readable list for the chosen mode: 1 to 2 in glass mode, 0 to
  // 4 otherwise.
  c.liftOffDistance = static_cast<std::uint8_t>(c.glassMode ? pick(1, 2) : pick(0, 4));
  for (std::uint8_t* flag : {&c.liftOffLed, &c.angleSnapping, &c.motionSync, &c.forceMaxFps, &c.multiclickAck})
    *flag = static_cast<std::uint8_t>(pick(0, 1));
  c.angleTuning = static_cast<std::int8_t>(pick(-127, 127));
  // Keeps the random high nibble as carried bits, puts one of four values in bits 2 and 3, and
  // uses only smoothing codes 0 to 2 in bits 0 and 1, since code 3 has no name.
  c.sensorTuning = static_cast<std::uint8_t>((c.sensorTuning & 0xF0) | (pick(0, 3) << 2) | pick(0, 2));
  // Five generators: an entry among the first 17 of FunctionTable, a key with modifier bits 0 to
  // 15 and any 16-bit code, a fixed CPI in range, a media code, and a launch code with a second
  // byte.
  const std::vector<std::function<ButtonFunction()>> functions = {
      [&] { return FunctionTable()[static_cast<std::size_t>(pick(0, 16))].function; },
      [&] {
        return ButtonFunction{SlotKind::Keyboard, static_cast<std::uint8_t>(pick(0, 15)),
                              static_cast<std::uint16_t>(pick(0, 0xFFFF)), 0};
      },
      [&] {
        return FixedCpiFunction(static_cast<std::uint16_t>(pick(1, 40000)), static_cast<std::uint16_t>(pick(1, 40000)));
      },
      [&] {
        return ButtonFunction{SlotKind::Media, static_cast<std::uint8_t>(pick(0, 255)), 0, 0};
      },
      [&] {
        return ButtonFunction{SlotKind::Launch, static_cast<std::uint8_t>(pick(0, 255)),
                              static_cast<std::uint16_t>(pick(0, 255)), 0};
      },
  };
  for (int j = 0; j < kButtonSlotCount; ++j) {
    WriteFunction(c.button[j], functions[static_cast<std::size_t>(pick(0, 4))]());
    const int mode = j < 2 ? pick(0, 2) : 0;
    // Only slots 0 and 1 may take the switch modes 0xF1 and 0xF0. Other slots get a plain filter 0
    // to 25, since 26 is refused.
    c.button[j].filter = static_cast<std::uint8_t>(mode == 1 ? 0xF1 : mode == 2 ? 0xF0 : pick(0, 25));
  }
  return Encode(c);
}

// Each generated block is exported and then re-imported, and it must encode to the same bytes. Its
// show list, typed back as assignments, must do the same.
TEST(ProfileTest, RandomBlocksSurviveExportAndImportByteForByte) {
  struct Case {
    const char* name;
    ConfigBlock (*generate)(std::mt19937&);
    bool humanOnly;
  } cases[] = {
      {"any byte in every field", &RandomBytes, false},
      {"readable values only", &RandomHumanValues, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts the seed, so it can be reproduced on its own.
    std::mt19937 rng(20240613);
    for (int run = 0; run < 250; ++run) {
      const ConfigBlock block = c.generate(rng);
      const MouseConfig config = Decode(block);
      const std::string text = ExportProfile(config);

      // Onto an empty record and onto a different one: a full profile, carried bytes asked for, decides every byte.
      for (MouseConfig base : {MouseConfig{}, Decode(RandomBytes(rng))}) {
        const std::optional<ProfileRefusal> refusal = ImportProfile(text, base, {.withCarried = true});
        ASSERT_FALSE(refusal) << refusal->Text() << "\n" << text;
        ASSERT_EQ(Encode(base), block) << text;
      }

      // What `show` lists, typed back as assignments, gives the same record.
      std::vector<ProfileAssignment> assignments;
      for (const auto& [key, value] : ProfileSettings(config)) {
        assignments.push_back({key, value});
        // rfind with position 0 works as a starts-with test. Carried entries are allowed to be
        // hex.
        if (c.humanOnly && key.rfind("carried.", 0) != 0) {
          ASSERT_NE(value.rfind("0x", 0), 0u) << key << " fell back to a raw code: " << value;
          ASSERT_NE(value.rfind("raw:", 0), 0u) << key << " fell back to a raw function: " << value;
        }
      }
      // A value-initialised record, so the assignments alone must supply every byte.
      MouseConfig assigned{};
      const std::optional<ProfileRefusal> refusal = ApplyProfileSettings(assignments, assigned);
      ASSERT_FALSE(refusal) << refusal->Text();
      ASSERT_EQ(Encode(assigned), block);
    }
  }
}

TEST(ProfileTest, DefaultsExportAsDocumented) {
  // Defaults with set carried bytes show how header0 and reserved15 appear under carried, while
  // defaults appear under their readable names.
  MouseConfig config = Defaults();
  config.header0 = 0x5B;
  config.reserved15 = {0x11, 0x22, 0x33, 0x44, 0x55};
  // CpiLevel takes flag, x, y. With differing axes and flag 0, the flag disagrees and is exported,
  // while the three matching levels omit it.
  config.cpi[3] = CpiLevel{0, 3200, 6400};  // a flag that disagrees with the axes is kept
  EXPECT_EQ(ExportProfile(config), R"({
  "format": "qm4-profile",
  "version": 1,
  "polling_rate_hz": 8000,
  "cpi_level_count": 4,
  "active_cpi_level": 2,
  "cpi_levels": [
    {
      "x": 400,
      "y": 400
    },
    {
      "x": 800,
      "y": 800
    },
    {
      "x": 1600,
      "y": 1600
    },
    {
      "x": 3200,
      "y": 6400,
      "flag": "0x00"
    }
  ],
  "glass_mode": false,
  "lift_off_distance_mm": 1.0,
  "lift_off_led": true,
  "angle_snapping": false,
  "motion_sync": false,
  "force_max_fps": false,
  "angle_tuning": 0,
  "cpi_downshift_tuning": "Default",
  "smoothing_tuning": "Ripple Control Off",
  "slamclick_filter": true,
  "motion_jitter_filter": false,
  "multiclick_acknowledged": false,
  "buttons": {
    "left": {
      "function": "mouse:Left",
      "filter": 8
    },
    "right": {
      "function": "mouse:Right",
      "filter": 8
    },
    "middle": {
      "function": "mouse:Middle",
      "filter": 8
    },
    "forward": {
      "function": "mouse:Forward",
      "filter": 8
    },
    "back": {
      "function": "mouse:Back",
      "filter": 8
    },
    "extra": {
      "function": "cpi-loop",
      "filter": 8
    },
    "wheel_up": {
      "function": "wheel:Up",
      "filter": 8
    },
    "wheel_down": {
      "function": "wheel:Down",
      "filter": 8
    }
  },
  "carried": {
    "header0": "0x5B",
    "reserved7": "0x00",
    "reserved15": "11 22 33 44 55",
    "reserved20": "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    "filter_flags_bits": "0x00",
    "sensor_tuning_bits": "0x00"
  }
}
)");
}

// Values with no readable form are exported as hex codes sized to the field. Bytes take two digits
// and axes four: 0 gives 0x0000 and 50000 gives 0xC350. Shared bytes are split. sensorTuning 0xA3
// gives smoothing 0x03 and carried 0xA0. filterFlags 0x81 gives slamclick true and carried 0x80.
TEST(ProfileTest, SettingsOutsideTheirNamesTravelAsRawCodes) {
  MouseConfig config = Defaults();
  config.pollingDivisor = 3;
  config.activeCpiLevel = 7;
  config.cpi[0].x = 0;
  config.cpi[1].y = 50000;
  config.glassMode = 1;
  config.liftOffDistance = 0xC7;  // a pending-selection marker
  config.liftOffLed = 2;
  config.angleTuning = -128;
  config.sensorTuning = 0xA3;  // smoothing code 3 has no name; the high bits are carried
  config.filterFlags = 0x81;
  config.button[2].filter = 0xF1;  // a switch mode only the main buttons have
  config.button[0].filter = 26;
  const auto settings = ProfileSettings(config);
  // Returns "(absent)" for a key the settings list leaves out, as level 4 does when its flag
  // agrees with its axes.
  const auto value = [&](const std::string& key) {
    for (const auto& [k, v] : settings) {
      if (k == key) return v;
    }
    return std::string("(absent)");
  };
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"polling_rate_hz", "0x03"},
      {"active_cpi_level", "0x07"},
      {"cpi_levels.1.x", "0x0000"},
      {"cpi_levels.1.flag", "0x00"},
      {"cpi_levels.2.y", "0xC350"},
      {"cpi_levels.2.flag", "0x00"},
      {"cpi_levels.3.flag", "(absent)"},
      {"glass_mode", "true"},
      {"lift_off_distance_mm", "0xC7"},
      {"lift_off_led", "0x02"},
      {"angle_tuning", "0x80"},
      {"smoothing_tuning", "0x03"},
      {"cpi_downshift_tuning", "Default"},
      {"carried.sensor_tuning_bits", "0xA0"},
      {"slamclick_filter", "true"},
      {"carried.filter_flags_bits", "0x80"},
      {"buttons.middle.filter", "0xF1"},
      {"buttons.left.filter", "0x1A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(value(c.key), c.value) << c.key;
}

// Every function must export to the given text and parse back to identical bytes. The raw form is
// the six slot bytes before the filter. For example, FixedCpiFunction(0, 800) is kind 0C, code 00,
// x 0000, y 2003, with y 800 little-endian. Raw is used when no readable form fits: modifier bit
// 0x10, a nonzero param2 on a key, a CPI outside 1 to 40000 or with a nonzero code, or an unknown
// kind.
TEST(ProfileTest, ButtonFunctionsHaveOneReadableFormPerKind) {
  struct Case {
    ButtonFunction function;
    const char* text;
  } cases[] = {
      {kLeftClick, "mouse:Left"},
      {kBack, "mouse:Back"},
      {kForward, "mouse:Forward"},
      {kScrollUp, "wheel:Up"},
      {kScrollDown, "wheel:Down"},
      {{SlotKind::Keyboard, ModifierBits::Ctrl | ModifierBits::Shift, 4, 0}, "key:Ctrl+Shift+A"},
      {{SlotKind::Keyboard, 0x0F, 44, 0}, "key:Ctrl+Shift+Alt+Win+Space"},
      {MakeKeyFunction(0, 160), "key:Shift+LeftShift"},
      {MakeKeyFunction(0, 124), "key:F13"},
      {MakeKeyFunction(0, 98), "key:Keypad2"},
      {MakeKeyFunction(ModifierBits::Alt, 107), "key:Alt+Keypad+"},
      {{SlotKind::Keyboard, 0, 50, 0}, "key:0x32"},
      {{SlotKind::Keyboard, ModifierBits::Win, 0x1234, 0}, "key:Win+0x1234"},
      {kCpiLoop, "cpi-loop"},
      {FixedCpiFunction(800, 800), "fixed-cpi:800x800"},
      {FixedCpiFunction(40000, 1), "fixed-cpi:40000x1"},
      {kPlayPause, "media:Play/Pause"},
      {kVolumeDown, "media:VolumeDown"},
      {{SlotKind::Media, 0x6F, 0, 0}, "media:0x6F"},
      {kBrowser, "launch:Browser"},
      {kExplorer, "launch:Explorer"},
      {{SlotKind::Launch, 0x83, 0x01, 0}, "launch:0x0183"},
      {kDisable, "disabled"},
      // Encodings the window never makes keep their bytes.
      {{SlotKind::Mouse, 0x03, 0, 0}, "raw:000300000000"},
      {{SlotKind::Wheel, 0x02, 0, 0}, "raw:010200000000"},
      {{SlotKind::Keyboard, 0x10, 4, 0}, "raw:021004000000"},
      {{SlotKind::Keyboard, 0, 4, 1}, "raw:020004000100"},
      {{SlotKind::CpiLoop, 0xF2, 0, 0}, "raw:09F200000000"},
      {FixedCpiFunction(0, 800), "raw:0C0000002003"},
      {FixedCpiFunction(800, 40001), "raw:0C002003419C"},
      {{SlotKind::FixedCpi, 0x01, 800, 800}, "raw:0C0120032003"},
      {{SlotKind::Launch, 0x23, 0x0102, 0}, "raw:182302010000"},
      {{SlotKind::Media, 0xCD, 1, 0}, "raw:20CD01000000"},
      {{SlotKind::Disabled, 0x01, 0, 0}, "raw:FF0100000000"},
      {{0x05, 0x00, 0, 0}, "raw:050000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileFunctionText(c.function), c.text);
    std::string why;
    // why is filled only on failure, and is streamed so the failing text explains itself.
    const std::optional<ButtonFunction> parsed = ParseProfileFunction(c.text, &why);
    ASSERT_TRUE(parsed) << c.text << ": " << why;
    EXPECT_EQ(*parsed, c.function) << c.text;
  }
}

// Prefixes and names are read case-insensitively, modifiers in any order, and hex with 0X. A
// single fixed-cpi number sets both axes, and media and launch keys may be given by code.
TEST(ProfileTest, FunctionTextsAreReadWithoutRegardToCaseOrModifierOrder) {
  struct Case {
    const char* text;
    ButtonFunction function;
  } cases[] = {
      {"KEY:shift+ctrl+a", {SlotKind::Keyboard, ModifierBits::Ctrl | ModifierBits::Shift, 4, 0}},
      {"key:0X04", {SlotKind::Keyboard, 0, 4, 0}},
      {"Mouse:middle", kMiddleClick},
      {"fixed-cpi:1200", FixedCpiFunction(1200, 1200)},
      {"fixed-cpi:800X1600", FixedCpiFunction(800, 1600)},
      {"media:play/pause", kPlayPause},
      {"media:0xcd", kPlayPause},
      {"launch:0x0223", kBrowser},
      {"CPI-LOOP", kCpiLoop},
      {"raw:ff0000000000", kDisable},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<ButtonFunction> parsed = ParseProfileFunction(c.text, &why);
    ASSERT_TRUE(parsed) << c.text << ": " << why;
    EXPECT_EQ(*parsed, c.function) << c.text;
  }
}

// Each unreadable text must be refused with a reason containing the given words. Two and four hex
// digits name a key code, while three are refused. Raw needs exactly 12 hex digits.
TEST(ProfileTest, UnreadableFunctionTextsSayWhy) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "is not a function"},
      {"mouse", "is not a function"},
      {"hyper:1", "is not a function"},
      {"mouse:Thumb", "no such mouse button"},
      {"wheel:Left", "no such wheel step"},
      {"key:Ctrl+Ctrl+A", "Ctrl given twice"},
      {"key:Hyper", "no key named \"Hyper\""},
      {"key:Ctrl+", "no key named \"Ctrl+\""},
      {"key:0x123", "no key named"},
      {"fixed-cpi:0x800", "from 1 to 40000"},
      {"fixed-cpi:40001x800", "from 1 to 40000"},
      {"fixed-cpi:800x", "from 1 to 40000"},
      {"fixed-cpi:-5", "from 1 to 40000"},
      {"media:Stop", "no such media key"},
      {"launch:0x23", "no such launch key"},
      {"cpi-loop:1", "takes no value"},
      {"disabled:", "takes no value"},
      {"raw:0500000000", "12 hex digits"},
      {"raw:05000000000G", "12 hex digits"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseProfileFunction(c.text, &why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.text << " gave: " << why;
  }
}

// A profile text with the format and version lines and the given body.
std::string Profile(const std::string& body) {
  // An empty body yields only the format and version members. Any other body follows them after a
  // comma.
  return "{\"format\": \"qm4-profile\", \"version\": 1" + (body.empty() ? "" : ", " + body) + "}";
}

// Each case imports over base, and the record must equal base changed only by that case's expect
// function.
TEST(ProfileTest, APartialProfileChangesOnlyWhatItNames) {
  MouseConfig base = Defaults();
  base.header0 = 0x5B;
  base.cpi[1] = CpiLevel{1, 800, 900};
  struct Case {
    const char* name;
    std::string text;
    std::function<void(MouseConfig&)> expect;
  } cases[] = {
      {"nothing", Profile(""), [](MouseConfig&) {}},
      {"polling", Profile(R"("polling_rate_hz": 1000)"), [](MouseConfig& c) { c.pollingDivisor = 8; }},
      {"a level's axes set its flag", Profile(R"("cpi_levels": [{"x": 500}, {"y": 800}])"),
       [](MouseConfig& c) {
         // Level 1 keeps y 400 from the base. With x 500 the axes differ, so the flag becomes 1.
         // Level 2 gets y 800 beside its base x 800, so its base flag of 1 is recomputed to 0.
         c.cpi[0] = CpiLevel{1, 500, 400};
         c.cpi[1] = CpiLevel{0, 800, 800};
       }},
      {"an explicit flag wins", Profile(R"("cpi_levels": [{"x": 500, "flag": "0x00"}])"),
       [](MouseConfig& c) {
         c.cpi[0] = CpiLevel{0, 500, 400};
       }},
      {"lift-off read against the glass mode given with it",
       Profile(R"("lift_off_distance_mm": 2, "glass_mode": true)"),
       [](MouseConfig& c) {
         c.glassMode = 1;
         c.liftOffDistance = 2;
       }},
      {"lift-off 1.2 in the normal list", Profile(R"("lift_off_distance_mm": 1.20)"),
       [](MouseConfig& c) { c.liftOffDistance = 2; }},
      {"one bit of a shared byte", Profile(R"("motion_jitter_filter": true, "smoothing_tuning": "force off")"),
       [](MouseConfig& c) {
         // Jitter sets bit 0x10 beside the default 0x01. Smoothing "force off" matches regardless
         // of case and sets code 2.
         c.filterFlags = 0x11;
         c.sensorTuning = 0x02;
       }},
      {"carried bits beside named ones", Profile(R"("carried": {"filter_flags_bits": "0x80"})"),
       [](MouseConfig& c) { c.filterFlags = 0x81; }},
      {"a button's function keeps its filter", Profile(R"("buttons": {"right": {"function": "key:Ctrl+C"}})"),
       [](MouseConfig& c) { WriteFunction(c.button[1], MakeKeyFunction(ModifierBits::Ctrl, 'C')); }},
      {"a switch mode", Profile(R"("buttons": {"left": {"filter": "velo safe mode"}})"),
       [](MouseConfig& c) { c.button[0].filter = 0xF0; }},
      {"raw codes", Profile(R"("polling_rate_hz": "0x03", "angle_tuning": "0x80", "carried": {"header0": "0x00"})"),
       [](MouseConfig& c) {
         // Raw codes are accepted in place of readable values, and 0x80 for angle tuning reads
         // back as -128.
         c.pollingDivisor = 3;
         c.angleTuning = -128;
         c.header0 = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MouseConfig config = base;
    const std::optional<ProfileRefusal> refusal = ImportProfile(c.text, config, {.withCarried = true});
    ASSERT_FALSE(refusal) << refusal->Text();
    MouseConfig expected = base;
    c.expect(expected);
    EXPECT_EQ(config, expected);
  }
}

// Each refused import must name the key and include the reason part. Text() must prefix the key
// and a colon only when a key exists, and the record must equal the defaults afterwards. List keys
// count from 1, so cpi_levels.2 is the second level.
TEST(ProfileTest, EveryRefusalNamesItsKeyAndChangesNothing) {
  struct Case {
    std::string text;
    std::string key;
    std::string reason;  // a part of it
  } cases[] = {
      // Broken JSON, with its line.
      {"{\n  \"format\": \"qm4-profile\",\n  \"version\": 1,\n  \"polling_rate_hz\": 1000\n  \"angle_snapping\": "
       "true\n}",
       "", "broken JSON at line 5, column 18: a string where none belongs; is a comma missing before it?"},
      {"", "", "broken JSON at line 1, column 1"},
      {"{\"format\": \"qm4-profile\",\n\"version\": 1,\n", "", "broken JSON at line 3"},
      {Profile("") + "x", "", "broken JSON at line 1"},
      {"{\"format\": \"qm4-profile\", \"version\": 1, \"carried\": {\"header0\": \"\xC3\x28\"}}", "",
       "broken JSON at line 1"},
      {"[]", "", "a profile is a JSON object, not a list"},
      // Format and version.
      {"{}", "format", "missing"},
      {R"({"format": "qm5-profile", "version": 1})", "format", "\"qm5-profile\" is not a QM4 profile"},
      {R"({"format": "qm4-profile"})", "version", "missing"},
      {R"({"format": "qm4-profile", "version": 2, "new_setting": 1})", "version",
       "version 2 is newer than this tool reads (1)"},
      {R"({"format": "qm4-profile", "version": 18446744073709551615})", "version", "is newer"},
      {R"({"format": "qm4-profile", "version": "1"})", "version", "expected a whole number, got \"1\""},
      {R"({"format": "qm4-profile", "version": 0})", "version", "does not exist"},
      // Unknown and repeated keys.
      {Profile(R"("colour": "red")"), "colour", "unknown key"},
      {Profile(R"("cpi_levels": [{}, {"z": 1}])"), "cpi_levels.2.z", "unknown key"},
      {Profile(R"("buttons": {"thumb": {}})"), "buttons.thumb", "unknown key"},
      {Profile(R"("buttons": {"left": {"colour": 1}})"), "buttons.left.colour", "unknown key"},
      {Profile(R"("carried": {"reserved8": "0x00"})"), "carried.reserved8", "unknown key"},
      {Profile(R"("polling_rate_hz": 1000, "polling_rate_hz": 500)"), "polling_rate_hz", "given more than once"},
      {Profile(R"("cpi_levels": [{"x": 1}, {"x": 2, "x": 3}])"), "cpi_levels.2.x", "given more than once"},
      // Out of range, never clamped.
      {Profile(R"("polling_rate_hz": 1200)"), "polling_rate_hz",
       "1200 is out of range; expected 125, 250, 500, 1000, 2000, 4000, 8000 or a raw code from 0x00 to 0xFF"},
      {Profile(R"("cpi_levels": [{"x": 40001}])"), "cpi_levels.1.x", "40001 is out of range"},
      {Profile(R"("cpi_levels": [{"y": 0}])"), "cpi_levels.1.y", "0 is out of range"},
      {Profile(R"("cpi_levels": [{"x": 1.5}])"), "cpi_levels.1.x", "1.5 is out of range"},
      {Profile(R"("cpi_level_count": 0)"), "cpi_level_count", "0 is out of range"},
      {Profile(R"("active_cpi_level": 5)"), "active_cpi_level", "5 is out of range; expected 1, 2, 3, 4 or"},
      {Profile(R"("angle_tuning": 128)"), "angle_tuning", "a whole number from -127 to 127"},
      {Profile(R"("angle_tuning": -18446744073709551616)"), "angle_tuning", "is out of range"},
      {Profile(R"("lift_off_distance_mm": 1.1)"), "lift_off_distance_mm", "expected 0.7, 1.0, 1.2, 1.5, 1.7 or"},
      {Profile(R"("glass_mode": true, "lift_off_distance_mm": 0.7)"), "lift_off_distance_mm", "expected 1.0, 2.0 or"},
      {Profile(R"("buttons": {"back": {"filter": 26}})"), "buttons.back.filter", "26 is out of range"},
      {Profile(R"("buttons": {"middle": {"filter": "Velo Speed Mode"}})"), "buttons.middle.filter",
       "\"Velo Speed Mode\" is not allowed"},
      {Profile(R"("smoothing_tuning": "0x04")"), "smoothing_tuning", "is not a raw code from 0x00 to 0x03"},
      {Profile(R"("polling_rate_hz": "0x1")"), "polling_rate_hz", "\"0x1\" is not a raw code"},
      // Wrong types.
      {Profile(R"("polling_rate_hz": "fast")"), "polling_rate_hz", "\"fast\" is not allowed"},
      {Profile(R"("polling_rate_hz": true)"), "polling_rate_hz", "got true or false"},
      {Profile(R"("angle_snapping": 1)"), "angle_snapping", "expected false, true or a raw code"},
      {Profile(R"("motion_sync": null)"), "motion_sync", "got null"},
      {Profile(R"("cpi_levels": {"x": 1})"), "cpi_levels", "expected a list of up to 4 levels, got an object"},
      {Profile(R"("cpi_levels": [{}, {}, {}, {}, {}])"), "cpi_levels", "holds 5 levels"},
      {Profile(R"("cpi_levels": [800])"), "cpi_levels.1", "got a number"},
      {Profile(R"("buttons": [])"), "buttons", "got a list"},
      {Profile(R"("buttons": {"left": {"function": 5}})"), "buttons.left.function", "expected a function as text"},
      {Profile(R"("buttons": {"left": {"function": "mouse:Thumb"}})"), "buttons.left.function", "no such mouse button"},
      {Profile(R"("carried": {"header0": "5B"})"), "carried.header0", "expected a byte in hex"},
      {Profile(R"("carried": {"reserved15": "11223344"})"), "carried.reserved15", "expected 5 bytes in hex"},
      {Profile(R"("carried": {"filter_flags_bits": "0x01"})"), "carried.filter_flags_bits", "sets bits outside 0xEE"},
      {Profile(R"("carried": {"sensor_tuning_bits": "0x08"})"), "carried.sensor_tuning_bits", "sets bits outside 0xF0"},
      // A refusal late in the file still leaves the earlier settings unapplied.
      {Profile(R"("polling_rate_hz": 1000, "buttons": {"wheel_down": {"filter": -1}})"), "buttons.wheel_down.filter",
       "-1 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MouseConfig config = Defaults();
    // No options given, so this covers the import's default handling, carried entries included.
    const std::optional<ProfileRefusal> refusal = ImportProfile(c.text, config);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->key, c.key);
    EXPECT_NE(refusal->reason.find(c.reason), std::string::npos) << refusal->reason;
    EXPECT_EQ(refusal->Text(), c.key.empty() ? refusal->reason : c.key + ": " + refusal->reason);
    EXPECT_EQ(config, Defaults());
  }
}

// Exports a source with set carried bytes, then imports it into a record with different reserved
// bytes, once without and once with withCarried.
TEST(ProfileTest, CarriedBytesStayTheRecordsOwnUnlessAskedFor) {
  MouseConfig source = Defaults();
  source.header0 = 0x5B;
  source.reserved7 = 0x07;
  source.reserved15 = {0x01, 0x02, 0x03, 0x04, 0x05};
  // 0x80 in filterFlags and 0x30 in sensorTuning fall outside the named bits, so they travel as
  // carried bits.
  source.filterFlags = static_cast<std::uint8_t>(source.filterFlags | 0x80);
  source.sensorTuning = static_cast<std::uint8_t>(source.sensorTuning | 0x30);
  // Divisor 8 is 1000 Hz, unlike the default 1, so this named setting must arrive whether or not
  // carried bytes do.
  source.pollingDivisor = 8;
  const std::string text = ExportProfile(source);

  MouseConfig own = Defaults();
  own.reserved15 = {0x11, 0x22, 0x33, 0x44, 0x55};
  own.reserved20[0] = 0x99;
  for (const bool withCarried : {false, true}) {
    SCOPED_TRACE(withCarried);
    MouseConfig config = own;
    const std::optional<ProfileRefusal> refusal = ImportProfile(text, config, {.withCarried = withCarried});
    ASSERT_FALSE(refusal) << refusal->Text();
    // The named settings come from the profile either way; the bytes no setting names only when asked for.
    MouseConfig expected = withCarried ? source : own;
    expected.pollingDivisor = 8;
    EXPECT_EQ(config, expected);
  }

  // Left alone, carried bytes are still checked: a broken entry refuses the whole profile.
  MouseConfig config = own;
  // The polling value is valid, but the carried hex lacks 0x, and the whole import is refused
  // before anything is written.
  const std::optional<ProfileRefusal> refusal =
      ImportProfile(Profile(R"("polling_rate_hz": 1000, "carried": {"header0": "5B"})"), config);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->key, "carried.header0");
  EXPECT_EQ(config, own);
}

// Inputs built to crash, exhaust or stall the parser: each is a refusal that names where it is, never an exception,
// and changes nothing.
TEST(ProfileTest, HostileTextsAreRefusedWithoutThrowing) {
  // Concatenates part times; the hostile cases use it to build long runs.
  const auto repeat = [](const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
      text += part;
    return text;
  };
  // 5000 keys at the root, far past the 64-key cap, built once and reused inside a button below.
  const std::string manyKeys = [] {
    std::string body;
    for (int i = 0; i < 5000; ++i)
      body += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 0";
    return Profile(body);
  }();
  struct Case {
    std::string name;
    std::string text;
    std::string key;
    std::string reason;  // a part of it
  } cases[] = {
      {"a number beyond a double", Profile(R"("cpi_levels": [{"x": 1e400, "y": 1}])"), "cpi_levels.1.x",
       "the number 1e400 at line 1, column 62 is beyond the range of numbers"},
      {"a negative one", Profile(R"("angle_tuning": -1e400)"), "angle_tuning", "the number -1e400"},
      {"an integer of 400 digits", Profile(R"("cpi_levels": [{}, {"y": )" + repeat("9", 400) + "}]"), "cpi_levels.2.y",
       "the number 99999999999999999999... at"},
      {"a huge number as the whole text", "1e999", "", "beyond the range of numbers"},
      {"a huge number in the version", R"({"format": "qm4-profile", "version": 1e400})", "version", "beyond"},
      {"one byte over the limit", Profile(R"("k": ")" + repeat("a", kProfileMaxBytes) + "\""), "",
       "bytes, more than a profile may hold (65536 bytes, 64 KiB"},
      {"NUL bytes", std::string(1000, '\0'), "", "broken JSON at line 1, column 1"},
      {"nesting beyond the cap", Profile(R"("buttons": )" + repeat("[", 20) + repeat("]", 20)),
       "buttons" + repeat(".1", 15), "nested more than 16 levels deep"},
      {"nesting as deep as the limit allows", repeat("[", kProfileMaxBytes / 2) + repeat("]", kProfileMaxBytes / 2),
       "1" + repeat(".1", 15), "nested more than 16 levels deep"},
      {"thousands of keys", manyKeys, "", "holds more than 64 keys"},
      {"thousands of keys in a button",
       Profile(R"("buttons": {"left": {)" + manyKeys.substr(1, manyKeys.size() - 2) + "}}"), "buttons.left",
       "holds more than 64 keys"},
      {"thousands of levels", Profile(R"("cpi_levels": [)" + repeat(R"({"x": 1}, )", 4000) + R"({"x": 1}])"),
       "cpi_levels", "holds 4001 levels; the mouse has 4"},
      {"a long string with escapes", Profile(R"("colour": ")" + repeat(R"(\u001b[31m\n)", 3000) + "\""), "colour",
       "unknown key"},
      {"a lone surrogate", Profile(R"("buttons": {"left": {"function": "key:\ud800"}})"), "", "broken JSON"},
      {"an escaped NUL in a key", Profile(R"("a\u0000b": 1)"), std::string("a\0b", 3), "unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MouseConfig config = Defaults();
    std::optional<ProfileRefusal> refusal;
    // withCarried is set so the carried entries are checked and applied too; even so, nothing may
    // change.
    EXPECT_NO_THROW(refusal = ImportProfile(c.text, config, {.withCarried = true}));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->key, c.key);
    EXPECT_NE(refusal->reason.find(c.reason), std::string::npos) << refusal->reason;
    EXPECT_EQ(config, Defaults());
  }
}

// A value is read as JSON when it parses within the limits and as text otherwise. 1e400 and 50000
// brackets become strings and are refused as such, while 100 nines parse as 1e+100.
TEST(ProfileTest, AssignmentsByDottedKey) {
  struct Case {
    std::vector<ProfileAssignment> assignments;
    std::function<void(MouseConfig&)> expect;  // null when refused
    std::string refusedKey = {};
    std::string reason = {};
  } cases[] = {
      {{{"cpi_levels.2.x", "1200"}},
       [](MouseConfig& c) {
         // Only x changes, so the y 800 from the defaults now differs and the flag becomes 1.
         c.cpi[1] = CpiLevel{1, 1200, 800};
       }},
      {{{"cpi_levels.2.x", "1200"}, {"cpi_levels.2.y", "1200"}},
       [](MouseConfig& c) {
         c.cpi[1] = CpiLevel{0, 1200, 1200};
       }},
      {{{"polling_rate_hz", "1000"}, {"active_cpi_level", "4"}},
       [](MouseConfig& c) {
         c.pollingDivisor = 8;
         // Written 1-based, so active level 4 is stored as index 3.
         c.activeCpiLevel = 3;
       }},
      {{{"buttons.wheel_up.function", "key:Ctrl+Shift+A"}},
       [](MouseConfig& c) {
         // Ctrl+Shift is modifier bits 0x03, and A is key code 4.
         WriteFunction(c.button[6], ButtonFunction{SlotKind::Keyboard, 0x03, 4, 0});
       }},
      {{{"glass_mode", "true"}, {"lift_off_distance_mm", "2.0"}},
       [](MouseConfig& c) {
         c.glassMode = 1;
         c.liftOffDistance = 2;
       }},
      {{{"carried.header0", "0x5A"}, {"cpi_levels.1", R"({"x": 100, "y": 100})"}},
       [](MouseConfig& c) {
         c.header0 = 0x5A;
         c.cpi[0] = CpiLevel{0, 100, 100};
       }},
      {{{"cpi_levels.5.x", "1"}}, nullptr, "cpi_levels.5", "no such entry; this list counts 1 to 4"},
      {{{"cpi_levels.two.x", "1"}}, nullptr, "cpi_levels.two", "no such entry"},
      {{{"polling_rate_hz.x", "1"}}, nullptr, "polling_rate_hz", "a single setting"},
      {{{"colour", "red"}}, nullptr, "colour", "unknown key"},
      {{{"carried.extra.byte", "1"}}, nullptr, "carried.extra", "unknown key"},
      {{{"buttons..function", "1"}}, nullptr, "buttons..function", "not a setting name"},
      {{{"polling_rate_hz", "1000"}, {"angle_tuning", "300"}}, nullptr, "angle_tuning", "300 is out of range"},
      {{{"buttons.left.function", "\xFF"}}, nullptr, "buttons.left.function", "is not a function"},
      // A key the exported profile leaves out is added for the import to judge.
      {{{"cpi_levels.4.flag", "0x01"}}, [](MouseConfig& c) { c.cpi[3].flag = 1; }},
      // Hostile values: never an exception, never unbounded work.
      {{{"cpi_levels.1.x", "1e400"}}, nullptr, "cpi_levels.1.x", "\"1e400\" is not allowed"},
      {{{"cpi_levels.1.x", std::string(100, '9')}}, nullptr, "cpi_levels.1.x", "1e+100 is out of range"},
      {{{"cpi_levels.1", std::string(50000, '[') + std::string(50000, ']')}},
       nullptr,
       "cpi_levels.1",
       "expected an object with x and y, got a string"},
      {[] {
         std::vector<ProfileAssignment> many;
         many.reserve(20000);
         for (int i = 0; i < 20000; ++i)
           many.push_back({"unknown" + std::to_string(i), "1"});
         return many;
       }(),
       nullptr, "unknown44", "unknown key"},  // the root holds 20 keys, and no object grows past 64
  };
  for (const Case& c : cases) {
    // front() is safe because every case has at least one assignment.
    SCOPED_TRACE(c.assignments.front().key + "=" + c.assignments.front().value);
    MouseConfig config = Defaults();
    const std::optional<ProfileRefusal> refusal = ApplyProfileSettings(c.assignments, config);
    MouseConfig expected = Defaults();
    if (c.expect) {
      ASSERT_FALSE(refusal) << refusal->Text();
      c.expect(expected);
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_EQ(refusal->key, c.refusedKey);
      EXPECT_NE(refusal->reason.find(c.reason), std::string::npos) << refusal->reason;
    }
    EXPECT_EQ(config, expected);
  }
}

}  // namespace
}  // namespace qm4

namespace qm4 {
namespace {

// The completion tables offer only what an assignment accepts, and every key an assignment can reach.
TEST(ProfileTest, CompletionChoicesAreAllAcceptedAndCoverEveryKey) {
  // Each table entry pairs a key with the values offered for it.
  const std::vector<ProfileKeyChoices> table = ProfileKeyChoiceTable();
  std::vector<std::string> keys;
  for (const ProfileKeyChoices& entry : table) {
    keys.push_back(entry.key);
    for (const std::string& value : entry.values) {
      // The lift-off distances depend on glass mode: each is accepted in one of the two.
      bool accepted = false;
      for (const char* glass : {"false", "true"}) {
        MouseConfig config;
        // 1.0 mm reads the same in both modes.
        const ProfileAssignment assignments[] = {
            {"glass_mode", glass}, {"lift_off_distance_mm", "1.0"}, {entry.key, value}};
        // ApplyProfileSettings is stopped from running again once an earlier glass mode has
        // accepted the value.
        accepted = accepted || !ApplyProfileSettings(assignments, config);
      }
      EXPECT_TRUE(accepted) << entry.key << "=" << value;
    }
  }
  MouseConfig config;
  // A flag of 7 disagrees with the axes, so the export lists that level's flag and the table must
  // cover it.
  config.cpi[0].flag = 7;  // so the export lists a level's flag too
  // Every key the export can list must appear in the completion table.
  for (const auto& [key, value] : ProfileSettings(config))
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;

  struct Case {
    std::string key;
    std::vector<std::string> values;
  };
  // Fixed expectations: readable lists in display order, and empty lists for ranges too long to
  // offer.
  const Case named[] = {
      {"polling_rate_hz", {"125", "250", "500", "1000", "2000", "4000", "8000"}},
      {"cpi_level_count", {"1", "2", "3", "4"}},
      {"lift_off_distance_mm", {"0.7", "1.0", "1.2", "1.5", "1.7", "2.0"}},
      {"smoothing_tuning", {"Ripple Control Off", "Ripple Control On", "Force Off"}},
      {"angle_tuning", {}},  // -127..127 is too long a list to offer
      {"cpi_levels.4.y", {}},
  };
  for (const Case& c : named) {
    const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.key == c.key; });
    ASSERT_NE(entry, table.end()) << c.key;
    EXPECT_EQ(entry->values, c.values) << c.key;
  }
}

TEST(ProfileTest, CompletionFunctionWordsAreReadBack) {
  // Words for building function texts: whole functions, key names, modifiers, and prefixes that
  // need a value.
  const ProfileFunctionWords words = ProfileFunctionWordTable();
  std::vector<std::string> texts = words.functions;
  // Every key is tried alone and with each single modifier, so a key name that fails to parse or
  // export back shows here.
  for (const std::string& key : words.keys) {
    texts.push_back("key:" + key);
    for (const std::string& modifier : words.modifiers)
      texts.push_back(std::string("key:").append(modifier).append("+").append(key));
  }
  for (const std::string& text : texts) {
    std::string why;
    const std::optional<ButtonFunction> function = ParseProfileFunction(text, &why);
    ASSERT_TRUE(function) << text << ": " << why;
    // The text must export back unchanged, so the table's spelling is the one the export uses.
    EXPECT_EQ(ProfileFunctionText(*function), text);
  }
  for (const std::string& prefix : words.valuePrefixes)
    EXPECT_FALSE(ParseProfileFunction(prefix)) << prefix << " needs a value";
  // A repeated key name would show as a set smaller than the list.
  EXPECT_EQ(words.keys.size(), std::set<std::string>(words.keys.begin(), words.keys.end()).size());
}

}  // namespace
}  // namespace qm4
