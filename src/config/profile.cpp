// The profile codec: nlohmann-json for the text, tables for each setting's human form, and the button-function texts.
#include "config/profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <type_traits>

namespace qm4 {

namespace {

// Ordered, so a profile lists its settings in the order of the tables below.
using Json = nlohmann::ordered_json;

// A refusal on its way out of the codec; the public functions catch it and return it.
struct Refused {
  ProfileRefusal refusal;
};

[[noreturn]] void Refuse(std::string key, std::string reason) {
  throw Refused{{std::move(key), std::move(reason)}};
}

std::string Join(std::string_view parent, std::string_view child) {
  std::string path(parent);
  if (!path.empty()) path += '.';
  path += child;
  return path;
}

// ---- Text helpers

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// "0x" and the value in upper-case hex, padded to digits.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits only, at most eight of them.
std::optional<unsigned> ParseHexDigits(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// "0x" (either case) followed by one of the allowed counts of hex digits.
std::optional<unsigned> ParseHex(std::string_view text, std::initializer_list<std::size_t> digitCounts) {
  if (!StartsWithText(text, "0x")) return std::nullopt;
  const std::string_view digits = text.substr(2);
  if (std::find(digitCounts.begin(), digitCounts.end(), digits.size()) == digitCounts.end()) return std::nullopt;
  return ParseHexDigits(digits);
}

// Bytes in hex separated by spaces, "11 22 33": never a JSON number, even when typed on a command line.
std::string HexString(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += Hex(byte, 2).substr(2);
  }
  return text;
}

// Spaces between the digits are optional.
bool ParseHexString(std::string_view text, std::span<std::uint8_t> bytes) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  if (digits.size() != bytes.size() * 2) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::optional<unsigned> byte = ParseHexDigits(std::string_view(digits).substr(2 * i, 2));
    if (!byte) return false;
    bytes[i] = static_cast<std::uint8_t>(*byte);
  }
  return true;
}

// A JSON value as a message shows it: scalars as written (long strings cut short), lists and objects by kind only.
std::string Describe(const Json& value) {
  constexpr std::size_t kLongest = 40;
  if (value.is_array()) return "a list";
  if (value.is_object()) return "an object";
  // ASCII only, so cutting it is safe; text typed on a command line may not be UTF-8.
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  if (text.size() > kLongest) text = text.substr(0, kLongest - 4) + (value.is_string() ? "...\"" : "...");
  return text;
}

std::string KindOf(const Json& value) {
  if (value.is_array()) return "a list";
  if (value.is_object()) return "an object";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "true or false";
  if (value.is_number()) return "a number";
  return "null";
}

// A whole JSON number that fits a long long.
std::optional<long long> WholeNumber(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(number);
  }
  if (value.is_number_integer()) return value.get<long long>();
  return std::nullopt;
}

// ---- How a setting's stored value reads as a value a person writes

// A stored code with its human form, as JSON text: 125, 1.0, "Default", true.
struct CodeText {
  unsigned code;
  std::string_view json;
};

// The human forms of one setting: named codes, a range of numbers that stand for themselves, and the raw form
// ("0x" and rawDigits hex digits) for any other stored value up to rawMax.
struct ValueMap {
  std::span<const CodeText> codes = {};
  int min = 1;  // an empty range (min > max) when the setting has none
  int max = 0;
  bool signedByte = false;  // the range reads the stored byte as two's complement
  unsigned rawMax = 0xFF;
  int rawDigits = 2;
};

constexpr CodeText kTruth[] = {{0, "false"}, {1, "true"}};
constexpr CodeText kPollingRates[] = {{64, "125"}, {32, "250"}, {16, "500"}, {8, "1000"},
                                      {4, "2000"}, {2, "4000"}, {1, "8000"}};
constexpr CodeText kLevelNumbers[] = {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}};
constexpr CodeText kLiftOffNormal[] = {{0, "0.7"}, {1, "1.0"}, {2, "1.2"}, {3, "1.5"}, {4, "1.7"}};
constexpr CodeText kLiftOffGlass[] = {{1, "1.0"}, {2, "2.0"}};
constexpr CodeText kDownshiftTunings[] = {
    {0, R"("Default")"}, {1, R"("Medium Timer Only")"}, {2, R"("Force Off")"}, {3, R"("Light Timer Only")"}};
constexpr CodeText kSmoothingTunings[] = {
    {0, R"("Ripple Control Off")"}, {1, R"("Ripple Control On")"}, {2, R"("Force Off")"}};
constexpr CodeText kSwitchModes[] = {{0xF1, R"("Velo Speed Mode")"}, {0xF0, R"("Velo Safe Mode")"}};

constexpr ValueMap kTruthMap{.codes = kTruth};
constexpr ValueMap kBitMap{.codes = kTruth, .rawMax = 1};
constexpr ValueMap kPollingMap{.codes = kPollingRates};
constexpr ValueMap kLevelCountMap{.min = 1, .max = kCpiLevelCount};
constexpr ValueMap kActiveLevelMap{.codes = kLevelNumbers};
constexpr ValueMap kLiftOffNormalMap{.codes = kLiftOffNormal};
constexpr ValueMap kLiftOffGlassMap{.codes = kLiftOffGlass};
constexpr ValueMap kAngleMap{.min = -127, .max = 127, .signedByte = true};
constexpr ValueMap kDownshiftMap{.codes = kDownshiftTunings, .rawMax = 3};
constexpr ValueMap kSmoothingMap{.codes = kSmoothingTunings, .rawMax = 3};
constexpr ValueMap kCpiMap{.min = 1, .max = 40000, .rawMax = 0xFFFF, .rawDigits = 4};
constexpr ValueMap kRawByteMap{};
constexpr ValueMap kFilterMap{.min = 0, .max = 25};
constexpr ValueMap kFilterWithModesMap{.codes = kSwitchModes, .min = 0, .max = 25};

Json HumanForm(const CodeText& code) {
  return Json::parse(code.json);
}

int RangeNumber(const ValueMap& map, unsigned value) {
  return map.signedByte ? static_cast<std::int8_t>(value) : static_cast<int>(value);
}

Json ToJson(const ValueMap& map, unsigned value) {
  for (const CodeText& code : map.codes) {
    if (code.code == value) return HumanForm(code);
  }
  const int number = RangeNumber(map, value);
  if (number >= map.min && number <= map.max) return number;
  return Hex(value, map.rawDigits);
}

bool SameValue(const Json& human, const Json& given) {
  if (human.is_string() && given.is_string()) {
    return SameText(human.get_ref<const std::string&>(), given.get_ref<const std::string&>());
  }
  if (human.is_number() && given.is_number()) return human == given;
  if (human.is_boolean() && given.is_boolean()) return human == given;
  return false;
}

// What a setting accepts, for messages: "125, 250, ... or a raw code from 0x00 to 0xFF".
std::string Expectation(const ValueMap& map) {
  std::vector<std::string> forms;
  for (const CodeText& code : map.codes)
    forms.emplace_back(code.json);
  if (map.min <= map.max) {
    forms.push_back("a whole number from " + std::to_string(map.min) + " to " + std::to_string(map.max));
  }
  forms.push_back("a raw code from " + Hex(0, map.rawDigits) + " to " + Hex(map.rawMax, map.rawDigits));
  std::string text;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) text += i + 1 == forms.size() ? " or " : ", ";
    text += forms[i];
  }
  return text;
}

bool AcceptsKind(const ValueMap& map, const Json& value) {
  if (value.is_string()) return true;
  if (value.is_number() && map.min <= map.max) return true;
  return std::any_of(map.codes.begin(), map.codes.end(), [&](const CodeText& code) {
    const Json human = HumanForm(code);
    return (human.is_number() && value.is_number()) || (human.is_boolean() && value.is_boolean());
  });
}

unsigned FromJson(const ValueMap& map, const Json& value, const std::string& key) {
  for (const CodeText& code : map.codes) {
    if (SameValue(HumanForm(code), value)) return code.code;
  }
  if (value.is_string() && StartsWithText(value.get_ref<const std::string&>(), "0x")) {
    const std::optional<unsigned> raw =
        ParseHex(value.get_ref<const std::string&>(), {static_cast<std::size_t>(map.rawDigits)});
    if (!raw || *raw > map.rawMax) {
      Refuse(key, Describe(value) + " is not a raw code from " + Hex(0, map.rawDigits) + " to " +
                      Hex(map.rawMax, map.rawDigits));
    }
    return *raw;
  }
  if (const std::optional<long long> number = WholeNumber(value); number && map.min <= map.max) {
    if (*number >= map.min && *number <= map.max) {
      return map.signedByte ? static_cast<std::uint8_t>(*number) : static_cast<unsigned>(*number);
    }
  }
  if (!AcceptsKind(map, value)) Refuse(key, "expected " + Expectation(map) + ", got " + KindOf(value));
  const char* what = value.is_number() ? " is out of range; expected " : " is not allowed; expected ";
  Refuse(key, Describe(value) + what + Expectation(map));
}

// ---- The settings of the top level

// One setting held in some bits of one byte of the record (the whole byte for most).
struct Setting {
  std::string_view key;
  unsigned (*getByte)(const MouseConfig&);
  void (*setByte)(MouseConfig&, unsigned);
  std::uint8_t mask;
  const ValueMap& (*map)(const MouseConfig&);

  unsigned Shift() const { return static_cast<unsigned>(std::countr_zero(mask)); }
  unsigned Get(const MouseConfig& config) const { return (getByte(config) & mask) >> Shift(); }
  void Set(MouseConfig& config, unsigned value) const {
    setByte(config, (getByte(config) & ~unsigned{mask}) | ((value << Shift()) & mask));
  }
};

template <auto Field>
unsigned GetByte(const MouseConfig& config) {
  return static_cast<std::uint8_t>(config.*Field);
}

template <auto Field>
void SetByte(MouseConfig& config, unsigned value) {
  config.*Field = static_cast<std::remove_reference_t<decltype(config.*Field)>>(value);
}

template <const ValueMap& Map>
const ValueMap& Always(const MouseConfig&) {
  return Map;
}

// The lift-off distances are read against the glass-mode list when glass mode is exactly 1.
const ValueMap& LiftOffMap(const MouseConfig& config) {
  return config.glassMode == 1 ? kLiftOffGlassMap : kLiftOffNormalMap;
}

template <auto Field>
constexpr Setting Byte(std::string_view key, const ValueMap& (*map)(const MouseConfig&), std::uint8_t mask = 0xFF) {
  return Setting{key, &GetByte<Field>, &SetByte<Field>, mask, map};
}

// Written before the CPI levels.
constexpr Setting kHeadSettings[] = {
    Byte<&MouseConfig::pollingDivisor>("polling_rate_hz", &Always<kPollingMap>),
    Byte<&MouseConfig::cpiLevelCount>("cpi_level_count", &Always<kLevelCountMap>),
    Byte<&MouseConfig::activeCpiLevel>("active_cpi_level", &Always<kActiveLevelMap>),
};

// Written after the CPI levels. Glass mode comes before the lift-off distance, which is read against it.
constexpr Setting kTailSettings[] = {
    Byte<&MouseConfig::glassMode>("glass_mode", &Always<kTruthMap>),
    Byte<&MouseConfig::liftOffDistance>("lift_off_distance_mm", &LiftOffMap),
    Byte<&MouseConfig::liftOffLed>("lift_off_led", &Always<kTruthMap>),
    Byte<&MouseConfig::angleSnapping>("angle_snapping", &Always<kTruthMap>),
    Byte<&MouseConfig::motionSync>("motion_sync", &Always<kTruthMap>),
    Byte<&MouseConfig::forceMaxFps>("force_max_fps", &Always<kTruthMap>),
    Byte<&MouseConfig::angleTuning>("angle_tuning", &Always<kAngleMap>),
    Byte<&MouseConfig::sensorTuning>("cpi_downshift_tuning", &Always<kDownshiftMap>, 0x0C),
    Byte<&MouseConfig::sensorTuning>("smoothing_tuning", &Always<kSmoothingMap>, 0x03),
    Byte<&MouseConfig::filterFlags>("slamclick_filter", &Always<kBitMap>, kSlamclickFilterBit),
    Byte<&MouseConfig::filterFlags>("motion_jitter_filter", &Always<kBitMap>, kMotionJitterFilterBit),
    Byte<&MouseConfig::multiclickAck>("multiclick_acknowledged", &Always<kTruthMap>),
};

constexpr std::string_view kSlotNames[kButtonSlotCount] = {"left", "right", "middle",   "forward",
                                                           "back", "extra", "wheel_up", "wheel_down"};

// Only the two main buttons have switch modes.
const ValueMap& FilterMap(int slot) {
  return slot < 2 ? kFilterWithModesMap : kFilterMap;
}

// The bits of filterFlags and sensorTuning that no setting names, carried as they are.
constexpr std::uint8_t kCarriedFilterBits = static_cast<std::uint8_t>(~(kSlamclickFilterBit | kMotionJitterFilterBit));
constexpr std::uint8_t kCarriedTuningBits = 0xF0;

const Json* Find(const Json& object, std::string_view key) {
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

void ExpectObject(const Json& value, const std::string& key, std::string_view what) {
  if (!value.is_object()) Refuse(key, "expected " + std::string(what) + ", got " + KindOf(value));
}

void ExpectKnownKeys(const Json& object, const std::string& path, std::span<const std::string_view> known) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(known.begin(), known.end(), it.key()) == known.end()) Refuse(Join(path, it.key()), "unknown key");
  }
}

constexpr std::string_view kLevelKeys[] = {"x", "y", "flag"};
constexpr std::string_view kSlotKeys[] = {"function", "filter"};
constexpr std::string_view kCarriedKeys[] = {"header0",    "reserved7",         "reserved15",
                                             "reserved20", "filter_flags_bits", "sensor_tuning_bits"};

// ---- Export

Json ExportJson(const MouseConfig& config) {
  Json root = Json::object();
  root["format"] = std::string(kProfileFormat);
  root["version"] = kProfileVersion;
  for (const Setting& setting : kHeadSettings)
    root[std::string(setting.key)] = ToJson(setting.map(config), setting.Get(config));

  Json levels = Json::array();
  for (const CpiLevel& level : config.cpi) {
    Json entry = Json::object();
    entry["x"] = ToJson(kCpiMap, level.x);
    entry["y"] = ToJson(kCpiMap, level.y);
    // The flag says whether the axes differ; it is written only when the stored byte says otherwise.
    if (level.flag != (level.x != level.y ? 1 : 0)) entry["flag"] = ToJson(kRawByteMap, level.flag);
    levels.push_back(std::move(entry));
  }
  root["cpi_levels"] = std::move(levels);

  for (const Setting& setting : kTailSettings)
    root[std::string(setting.key)] = ToJson(setting.map(config), setting.Get(config));

  Json buttons = Json::object();
  for (std::size_t j = 0; j < std::size_t{kButtonSlotCount}; ++j) {
    const ButtonSlot& slot = config.button[j];
    Json entry = Json::object();
    entry["function"] = ProfileFunctionText(FunctionOf(slot));
    entry["filter"] = ToJson(FilterMap(static_cast<int>(j)), slot.filter);
    buttons[std::string(kSlotNames[j])] = std::move(entry);
  }
  root["buttons"] = std::move(buttons);

  Json carried = Json::object();
  carried["header0"] = Hex(config.header0, 2);
  carried["reserved7"] = Hex(config.reserved7, 2);
  carried["reserved15"] = HexString(config.reserved15);
  carried["reserved20"] = HexString(config.reserved20);
  carried["filter_flags_bits"] = Hex(config.filterFlags & kCarriedFilterBits, 2);
  carried["sensor_tuning_bits"] = Hex(config.sensorTuning & kCarriedTuningBits, 2);
  root["carried"] = std::move(carried);
  return root;
}

// ---- Import

void ImportSetting(const Json& root, const Setting& setting, MouseConfig& config) {
  if (const Json* value = Find(root, setting.key)) {
    setting.Set(config, FromJson(setting.map(config), *value, std::string(setting.key)));
  }
}

void ImportLevels(const Json& root, MouseConfig& config) {
  const Json* levels = Find(root, "cpi_levels");
  if (!levels) return;
  if (!levels->is_array()) Refuse("cpi_levels", "expected a list of up to 4 levels, got " + KindOf(*levels));
  if (levels->size() > kCpiLevelCount) {
    Refuse("cpi_levels", "holds " + std::to_string(levels->size()) + " levels; the mouse has 4");
  }
  for (std::size_t i = 0; i < levels->size(); ++i) {
    const Json& entry = (*levels)[i];
    const std::string path = "cpi_levels." + std::to_string(i + 1);
    ExpectObject(entry, path, "an object with x and y");
    ExpectKnownKeys(entry, path, kLevelKeys);
    CpiLevel& level = config.cpi[i];
    if (const Json* x = Find(entry, "x")) level.x = static_cast<std::uint16_t>(FromJson(kCpiMap, *x, path + ".x"));
    if (const Json* y = Find(entry, "y")) level.y = static_cast<std::uint16_t>(FromJson(kCpiMap, *y, path + ".y"));
    const Json* flag = Find(entry, "flag");
    level.flag = flag ? static_cast<std::uint8_t>(FromJson(kRawByteMap, *flag, path + ".flag"))
                      : static_cast<std::uint8_t>(level.x != level.y ? 1 : 0);
  }
}

void ImportButtons(const Json& root, MouseConfig& config) {
  const Json* buttons = Find(root, "buttons");
  if (!buttons) return;
  ExpectObject(*buttons, "buttons", "an object with one entry per button");
  ExpectKnownKeys(*buttons, "buttons", kSlotNames);
  for (std::size_t j = 0; j < std::size_t{kButtonSlotCount}; ++j) {
    const Json* entry = Find(*buttons, kSlotNames[j]);
    if (!entry) continue;
    const std::string path = Join("buttons", kSlotNames[j]);
    ExpectObject(*entry, path, "an object with function and filter");
    ExpectKnownKeys(*entry, path, kSlotKeys);
    ButtonSlot& slot = config.button[j];
    if (const Json* function = Find(*entry, "function")) {
      if (!function->is_string()) Refuse(path + ".function", "expected a function as text, got " + KindOf(*function));
      std::string why;
      const std::optional<ButtonFunction> parsed = ParseProfileFunction(function->get_ref<const std::string&>(), &why);
      if (!parsed) Refuse(path + ".function", why);
      WriteFunction(slot, *parsed);
    }
    if (const Json* filter = Find(*entry, "filter")) {
      slot.filter = static_cast<std::uint8_t>(FromJson(FilterMap(static_cast<int>(j)), *filter, path + ".filter"));
    }
  }
}

std::uint8_t CarriedByte(const Json& value, const std::string& key, std::uint8_t allowed) {
  const std::optional<unsigned> byte =
      value.is_string() ? ParseHex(value.get_ref<const std::string&>(), {2}) : std::nullopt;
  if (!byte) Refuse(key, "expected a byte in hex such as \"0x00\", got " + Describe(value));
  if ((*byte & ~unsigned{allowed}) != 0) {
    Refuse(key, Describe(value) + " sets bits outside " + Hex(allowed, 2) + ", which named settings hold");
  }
  return static_cast<std::uint8_t>(*byte);
}

void CarriedBytes(const Json& value, const std::string& key, std::span<std::uint8_t> bytes) {
  if (!value.is_string() || !ParseHexString(value.get_ref<const std::string&>(), bytes)) {
    Refuse(key, "expected " + std::to_string(bytes.size()) + " bytes in hex such as \"00 00\", got " + Describe(value));
  }
}

void ImportCarried(const Json& root, MouseConfig& config) {
  const Json* carried = Find(root, "carried");
  if (!carried) return;
  ExpectObject(*carried, "carried", "an object of hex bytes");
  ExpectKnownKeys(*carried, "carried", kCarriedKeys);
  if (const Json* v = Find(*carried, "header0")) config.header0 = CarriedByte(*v, "carried.header0", 0xFF);
  if (const Json* v = Find(*carried, "reserved7")) config.reserved7 = CarriedByte(*v, "carried.reserved7", 0xFF);
  if (const Json* v = Find(*carried, "reserved15")) CarriedBytes(*v, "carried.reserved15", config.reserved15);
  if (const Json* v = Find(*carried, "reserved20")) CarriedBytes(*v, "carried.reserved20", config.reserved20);
  if (const Json* v = Find(*carried, "filter_flags_bits")) {
    const std::uint8_t bits = CarriedByte(*v, "carried.filter_flags_bits", kCarriedFilterBits);
    config.filterFlags = static_cast<std::uint8_t>((config.filterFlags & ~kCarriedFilterBits) | bits);
  }
  if (const Json* v = Find(*carried, "sensor_tuning_bits")) {
    const std::uint8_t bits = CarriedByte(*v, "carried.sensor_tuning_bits", kCarriedTuningBits);
    config.sensorTuning = static_cast<std::uint8_t>((config.sensorTuning & ~kCarriedTuningBits) | bits);
  }
}

// The carried bytes are checked either way, and applied only with withCarried.
void ImportJson(const Json& root, MouseConfig& config, bool withCarried) {
  if (!root.is_object()) Refuse("", "a profile is a JSON object, not " + KindOf(root));

  const Json* format = Find(root, "format");
  if (!format) Refuse("format", "missing; a profile starts with \"format\": \"qm4-profile\"");
  if (!format->is_string() || format->get_ref<const std::string&>() != kProfileFormat) {
    Refuse("format", Describe(*format) + " is not a QM4 profile (expected \"qm4-profile\")");
  }
  const Json* version = Find(root, "version");
  if (!version) Refuse("version", "missing; this tool reads version " + std::to_string(kProfileVersion));
  if (!version->is_number_integer()) Refuse("version", "expected a whole number, got " + Describe(*version));
  const std::optional<long long> number = WholeNumber(*version);
  if (!number || *number > kProfileVersion) {
    Refuse("version", "version " + version->dump() + " is newer than this tool reads (" +
                          std::to_string(kProfileVersion) + "); update the tool");
  }
  if (*number < 1) Refuse("version", "version " + version->dump() + " does not exist; versions start at 1");

  std::vector<std::string_view> known = {"format", "version", "cpi_levels", "buttons", "carried"};
  for (const Setting& setting : kHeadSettings)
    known.push_back(setting.key);
  for (const Setting& setting : kTailSettings)
    known.push_back(setting.key);
  ExpectKnownKeys(root, "", known);

  for (const Setting& setting : kHeadSettings)
    ImportSetting(root, setting, config);
  ImportLevels(root, config);
  for (const Setting& setting : kTailSettings)
    ImportSetting(root, setting, config);
  ImportButtons(root, config);
  MouseConfig ownBytes = config;
  ImportCarried(root, withCarried ? config : ownBytes);
}

// The deepest nesting a profile has is three (buttons, a button, its settings); a little room beyond it keeps the
// messages about misplaced values, and the cap keeps a hostile file from nesting a million levels deep.
constexpr std::size_t kMaxNesting = 16;
// The largest object of a profile is its top level, with about twenty keys. The cap also keeps the inserts into an
// ordered object, each a search of the keys before it, linear in the size of the text.
constexpr std::size_t kMaxObjectKeys = 64;

// Builds the JSON value of a text event by event (nlohmann's SAX interface), refusing as early as it can: broken
// JSON and numbers beyond a double with their position, nesting beyond kMaxNesting, an object with more than
// kMaxObjectKeys keys and a key given twice in one object, with the dotted key they concern. Unlike the parser's
// callback interface it never scans a finished object's parent, so a long list of objects costs linear time.
class ProfileSax {
 public:
  explicit ProfileSax(std::string_view text) : text_(text) {}

  Json Take() { return std::move(root_); }

  bool null() { return Place(nullptr); }
  bool boolean(bool value) { return Place(value); }
  bool number_integer(Json::number_integer_t value) { return Place(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Place(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return Place(value); }
  bool string(std::string& value) { return Place(std::move(value)); }
  bool binary(Json::binary_t&) { return Place(nullptr); }  // never in JSON text

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& key) {
    Level& level = open_.back();
    if (level.node->size() >= kMaxObjectKeys) {
      Refuse(Path(open_.size() - 1),
             "holds more than " + std::to_string(kMaxObjectKeys) + " keys; no object of a profile has so many");
    }
    const bool repeated = level.node->contains(key);
    level.key = std::move(key);
    if (repeated) Refuse(Path(), "given more than once");
    return true;
  }

  bool parse_error(std::size_t byte, const std::string& token, const nlohmann::json::exception& error) {
    if (error.id == 406) {
      // A number beyond the range of a double (1e400, or an integer of hundreds of digits).
      const std::string shown = token.size() > 24 ? token.substr(0, 20) + "..." : token;
      const std::size_t start = byte > token.size() ? byte - token.size() + 1 : byte;
      Refuse(Path(std::string::npos, true),
             "the number " + shown + " at " + TextPosition(start) + " is beyond the range of numbers");
    }
    Refuse("", "broken JSON at " + TextPosition(byte) + ": " + ParseErrorDetail(error.what()));
  }

  // Where a JSON text breaks, as line and column counted from 1.
  std::string TextPosition(std::size_t byte) const {
    const std::size_t index = std::min(byte > 0 ? byte - 1 : 0, text_.size());
    const std::string_view before = text_.substr(0, index);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(index - lineStart + 1);
  }

 private:
  // An object or list being filled, with its current key or the 1-based index of its last entry.
  struct Level {
    Json* node;
    std::string key;
    std::size_t index = 0;
  };

  // The parser's own explanation, without its prefix, in printable ASCII.
  static std::string ParseErrorDetail(const std::string& what) {
    std::size_t start = what.find("parse error");
    start = start == std::string::npos ? what.find("] ") : what.find(": ", start);
    std::string detail = start == std::string::npos ? what : what.substr(start + 2);
    for (char& c : detail) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    }
    return detail;
  }

  // The dotted key of the innermost open value, or of its first levels; with pending, of the value the parser is
  // reading in it.
  std::string Path(std::size_t levels = std::string::npos, bool pending = false) const {
    levels = std::min(levels, open_.size());
    std::string joined;
    for (std::size_t i = 0; i < levels; ++i) {
      const Level& level = open_[i];
      const bool next = pending && i + 1 == open_.size();
      joined = Join(joined, level.node->is_array() ? std::to_string(level.index + (next ? 1 : 0)) : level.key);
    }
    return joined;
  }

  // Stores a value where the text has it and returns where it went. Only the newest entry of the innermost open
  // value ever changes, so the pointers to the open values stay valid.
  Json* Store(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Level& level = open_.back();
    if (level.node->is_array()) {
      ++level.index;
      level.node->push_back(std::move(value));
      return &level.node->back();
    }
    Json& slot = (*level.node)[level.key];
    slot = std::move(value);
    return &slot;
  }

  bool Place(Json value) {
    Store(std::move(value));
    return true;
  }

  bool Open(Json empty) {
    if (open_.size() >= kMaxNesting) {
      Refuse(Path(std::string::npos, true),
             "nested more than " + std::to_string(kMaxNesting) + " levels deep; a profile has three");
    }
    Json* node = Store(std::move(empty));
    open_.push_back(Level{node, {}, 0});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  std::string_view text_;
  Json root_;
  std::vector<Level> open_;
};

// Parses JSON text within the bounds of ProfileSax; throws Refused.
Json ParseProfileText(std::string_view text) {
  if (text.size() > kProfileMaxBytes) Refuse("", ProfileTooLargeText(text.size()));
  ProfileSax sax(text);
  Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true, false);
  return sax.Take();
}

void Flatten(const Json& value, const std::string& path, std::vector<std::pair<std::string, std::string>>& out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      Flatten(it.value(), Join(path, it.key()), out);
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i)
      Flatten(value[i], Join(path, std::to_string(i + 1)), out);
  } else {
    out.emplace_back(path, value.is_string() ? value.get<std::string>() : value.dump());
  }
}

// Sets one dotted key of a profile. Missing keys of objects are added (the import judges them); lists are indexed
// from 1 within their present length.
void Assign(Json& root, const ProfileAssignment& assignment) {
  Json value;
  try {
    value = ParseProfileText(assignment.value);
  } catch (const Refused&) {
    value = assignment.value;  // not JSON (or beyond a profile's bounds): the text itself
  }

  Json* node = &root;
  std::string path;
  std::string_view rest = assignment.key;
  while (true) {
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    if (part.empty()) Refuse(assignment.key, "not a setting name");
    if (node->is_array()) {
      std::size_t index = 0;
      const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), index);
      if (error != std::errc() || end != part.data() + part.size() || index < 1 || index > node->size()) {
        Refuse(Join(path, part), "no such entry; this list counts 1 to " + std::to_string(node->size()));
      }
      node = &(*node)[index - 1];
    } else if (node->is_object()) {
      const bool last = dot == std::string_view::npos;
      // A missing last key is added for the import to judge; an object never grows past a profile's largest, so
      // thousands of unknown keys cost no more than one each.
      if (!node->contains(std::string(part)) && (!last || node->size() >= kMaxObjectKeys)) {
        Refuse(Join(path, part), "unknown key");
      }
      node = &(*node)[std::string(part)];
    } else {
      Refuse(path, "is a single setting, not a group");
    }
    path = Join(path, part);
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
  }
  *node = std::move(value);
}

// ---- Button functions

struct NamedCode {
  unsigned code;
  std::string_view name;
};

constexpr NamedCode kMouseButtons[] = {
    {0x01, "Left"}, {0x02, "Right"}, {0x04, "Middle"}, {0x08, "Back"}, {0x10, "Forward"}};
constexpr NamedCode kWheelSteps[] = {{0x01, "Up"}, {0xFF, "Down"}};
constexpr NamedCode kMediaKeys[] = {{0xCD, "Play/Pause"}, {0xB5, "Next"},     {0xB6, "Previous"},
                                    {0xE2, "Mute"},       {0xE9, "VolumeUp"}, {0xEA, "VolumeDown"}};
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
    for (const NamedCode& key : kKeyNames)
      table[static_cast<std::size_t>(key.code)] = key.name;
    return table;
  }();
  return names;
}

std::optional<unsigned> CodeNamed(std::span<const NamedCode> table, std::string_view name) {
  for (const NamedCode& entry : table) {
    if (SameText(entry.name, name)) return entry.code;
  }
  return std::nullopt;
}

std::string_view NameOf(std::span<const NamedCode> table, unsigned code) {
  for (const NamedCode& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return {};
}

std::string Names(std::span<const NamedCode> table) {
  std::string text;
  for (const NamedCode& entry : table)
    text += (text.empty() ? "" : ", ") + std::string(entry.name);
  return text;
}

std::string KeyText(std::uint16_t usage) {
  if (usage < kNamedUsages && !KeyNames()[usage].empty()) return KeyNames()[usage];
  return Hex(usage, usage <= 0xFF ? 2 : 4);
}

std::optional<std::uint16_t> KeyUsage(std::string_view name) {
  for (std::size_t usage = 0; usage < kNamedUsages; ++usage) {
    if (!KeyNames()[usage].empty() && SameText(KeyNames()[usage], name)) return static_cast<std::uint16_t>(usage);
  }
  if (const std::optional<unsigned> usage = ParseHex(name, {2, 4})) return static_cast<std::uint16_t>(*usage);
  return std::nullopt;
}

std::optional<std::uint16_t> ParseCpi(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 40000) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The choices of a value map as a person types them: named values (strings without their quotes) and the numbers of
// a short range.
void AddChoices(const ValueMap& map, std::vector<std::string>& values) {
  const auto add = [&](std::string value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(std::move(value));
  };
  for (const CodeText& code : map.codes) {
    const Json human = HumanForm(code);
    add(human.is_string() ? human.get<std::string>() : human.dump());
  }
  if (map.min <= map.max && map.max - map.min < kChoiceRangeLimit) {
    for (int number = map.min; number <= map.max; ++number)
      add(std::to_string(number));
  }
}

ProfileKeyChoices SettingChoices(const Setting& setting) {
  ProfileKeyChoices choices{std::string(setting.key), {}};
  MouseConfig glass{};
  glass.glassMode = 1;
  for (const MouseConfig& config : {MouseConfig{}, glass})
    AddChoices(setting.map(config), choices.values);
  return choices;
}

// Kinds a profile names, for messages.
constexpr std::string_view kKindList =
    "mouse:, wheel:, key:, cpi-loop, fixed-cpi:, media:, launch:, disabled or raw: followed by 12 hex digits";

// What the JSON library or the allocator threw where no rule of the codec refused first: still a refusal, never an
// exception through the codec's boundary.
ProfileRefusal Unexpected(const std::exception& error) {
  std::string detail = error.what();
  for (char& c : detail) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return ProfileRefusal{"", "the profile could not be read: " + detail};
}

}  // namespace

std::string ProfileTooLargeText(std::optional<std::uintmax_t> size) {
  const std::string limit = " (" + std::to_string(kProfileMaxBytes) + " bytes, " +
                            std::to_string(kProfileMaxBytes / 1024) + " KiB; a profile is about 1.5 KB)";
  if (size) return std::to_string(*size) + " bytes, more than a profile may hold" + limit;
  return "more than a profile may hold" + limit;
}

std::string ProfileRefusal::Text() const {
  return key.empty() ? reason : key + ": " + reason;
}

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
      if (f.code == 0 && f.param1 >= 1 && f.param1 <= 40000 && f.param2 >= 1 && f.param2 <= 40000) {
        return "fixed-cpi:" + std::to_string(f.param1) + "x" + std::to_string(f.param2);
      }
      break;
    case SlotKind::Launch:
      if (f.param1 <= 0xFF && f.param2 == 0) {
        const unsigned usage = (unsigned{f.param1} << 8) | f.code;
        const std::string_view name = NameOf(kLaunchKeys, usage);
        return "launch:" + (name.empty() ? Hex(usage, 4) : std::string(name));
      }
      break;
    case SlotKind::Media:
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
  const std::size_t colon = text.find(':');
  const std::string_view kind = text.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  const std::string quoted = Describe(Json(std::string(text)));

  if (SameText(kind, "cpi-loop") || SameText(kind, "disabled")) {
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
    for (bool found = true; found;) {
      found = false;
      for (const NamedCode& modifier : kModifiers) {
        const std::string prefix = std::string(modifier.name) + "+";
        if (rest.size() > prefix.size() && StartsWithText(rest, prefix)) {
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
    if (!usage) usage = ParseHex(arg, {4});
    if (!usage) return fail(quoted + ": no such launch key; expected " + Names(kLaunchKeys) + " or a usage 0xNNNN");
    return ButtonFunction{SlotKind::Launch, static_cast<std::uint8_t>(*usage & 0xFF),
                          static_cast<std::uint16_t>(*usage >> 8), 0};
  }
  if (SameText(kind, "raw")) {
    std::array<std::uint8_t, 6> bytes{};
    if (arg.find(' ') != std::string_view::npos || !ParseHexString(arg, bytes)) {
      return fail(quoted + ": expected 12 hex digits after raw:");
    }
    return ButtonFunction{bytes[0], bytes[1], static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8)),
                          static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8))};
  }
  return fail(quoted + " is not a function; expected " + std::string(kKindList));
}

std::vector<ProfileKeyChoices> ProfileKeyChoiceTable() {
  std::vector<ProfileKeyChoices> table;
  for (const Setting& setting : kHeadSettings)
    table.push_back(SettingChoices(setting));
  for (int level = 1; level <= kCpiLevelCount; ++level) {
    for (std::string_view key : kLevelKeys) {
      // x and y are numbers up to 40000; the flag is a raw byte.
      table.push_back({"cpi_levels." + std::to_string(level) + "." + std::string(key), {}});
    }
  }
  for (const Setting& setting : kTailSettings)
    table.push_back(SettingChoices(setting));
  for (std::size_t j = 0; j < std::size_t{kButtonSlotCount}; ++j) {
    const std::string path = Join("buttons", kSlotNames[j]);
    table.push_back({Join(path, kSlotKeys[0]), {}});
    ProfileKeyChoices filter{Join(path, kSlotKeys[1]), {}};
    AddChoices(FilterMap(static_cast<int>(j)), filter.values);
    table.push_back(std::move(filter));
  }
  for (std::string_view key : kCarriedKeys)
    table.push_back({Join("carried", key), {}});
  return table;
}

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

std::string ExportProfile(const MouseConfig& config) {
  return ExportJson(config).dump(2) + "\n";
}

std::optional<ProfileRefusal> ImportProfile(std::string_view text, MouseConfig& config, ProfileImportOptions options) {
  try {
    MouseConfig result = config;
    ImportJson(ParseProfileText(text), result, options.withCarried);
    config = result;
    return std::nullopt;
  } catch (const Refused& refused) {
    return refused.refusal;
  } catch (const std::exception& error) {
    return Unexpected(error);
  }
}

std::vector<std::pair<std::string, std::string>> ProfileSettings(const MouseConfig& config) {
  Json root = ExportJson(config);
  root.erase("format");
  root.erase("version");
  std::vector<std::pair<std::string, std::string>> settings;
  Flatten(root, "", settings);
  return settings;
}

std::optional<ProfileAssignment> ParseProfileAssignment(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return ProfileAssignment{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::optional<ProfileRefusal> ApplyProfileSettings(std::span<const ProfileAssignment> assignments,
                                                   MouseConfig& config) {
  try {
    Json root = ExportJson(config);
    for (const ProfileAssignment& assignment : assignments)
      Assign(root, assignment);
    MouseConfig result = config;
    ImportJson(root, result, true);
    config = result;
    return std::nullopt;
  } catch (const Refused& refused) {
    return refused.refusal;
  } catch (const std::exception& error) {
    return Unexpected(error);
  }
}

}  // namespace qm4
