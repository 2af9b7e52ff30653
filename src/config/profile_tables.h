// The profile codec's shared tables: how each setting's stored value reads as a value a person writes, the settings
// of a profile in their order, and the text helpers the parts of the codec share. Only the codec's own files include
// it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "config/json_reader.h"
#include "config/profile.h"
#include "config/text_marks.h"

namespace qm4::profile_detail {

// Ordered, so a profile lists its settings in the order of the tables below.
using Json = nlohmann::ordered_json;

// A refusal on its way out of the codec; the public functions catch it and return it.
struct Refused {
  ProfileRefusal refusal;
};

[[noreturn]] inline void Refuse(std::string key, std::string reason) {
  throw Refused{{std::move(key), std::move(reason)}};
}

// "parent.child", or child alone at the top.
std::string Join(std::string_view parent, std::string_view child);

// ---- Text helpers

// Equal without regard to ASCII case.
bool SameText(std::string_view a, std::string_view b);
bool StartsWithText(std::string_view text, std::string_view prefix);
// "0x" and the value in upper-case hex, padded to digits.
std::string Hex(unsigned value, int digits);
// Hex digits only, at most eight of them.
std::optional<unsigned> ParseHexDigits(std::string_view digits);
// "0x" (either case) followed by one of the allowed counts of hex digits.
std::optional<unsigned> ParseHex(std::string_view text, std::initializer_list<std::size_t> digitCounts);
// Bytes in hex separated by spaces, "11 22 33": never a JSON number, even when typed on a command line.
std::string HexString(std::span<const std::uint8_t> bytes);
// The reverse; spaces between the digits are optional.
bool ParseHexString(std::string_view text, std::span<std::uint8_t> bytes);
// A JSON value as a message shows it: scalars as written (long strings cut short), lists and objects by kind only.
std::string Describe(const Json& value);
// "a list", "a string", "true or false", ...
std::string KindOf(const Json& value);
// A whole JSON number that fits a long long.
std::optional<long long> WholeNumber(const Json& value);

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

inline constexpr CodeText kTruth[] = {{0, "false"}, {1, "true"}};
inline constexpr CodeText kPollingRates[] = {{64, "125"}, {32, "250"}, {16, "500"}, {8, "1000"},
                                             {4, "2000"}, {2, "4000"}, {1, "8000"}};
inline constexpr CodeText kLevelNumbers[] = {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}};
inline constexpr CodeText kLiftOffNormal[] = {{0, "0.7"}, {1, "1.0"}, {2, "1.2"}, {3, "1.5"}, {4, "1.7"}};
inline constexpr CodeText kLiftOffGlass[] = {{1, "1.0"}, {2, "2.0"}};
inline constexpr CodeText kDownshiftTunings[] = {
    {0, R"("Default")"}, {1, R"("Medium Timer Only")"}, {2, R"("Force Off")"}, {3, R"("Light Timer Only")"}};
inline constexpr CodeText kSmoothingTunings[] = {
    {0, R"("Ripple Control Off")"}, {1, R"("Ripple Control On")"}, {2, R"("Force Off")"}};
inline constexpr CodeText kSwitchModes[] = {{0xF1, R"("Velo Speed Mode")"}, {0xF0, R"("Velo Safe Mode")"}};

inline constexpr ValueMap kTruthMap{.codes = kTruth};
inline constexpr ValueMap kBitMap{.codes = kTruth, .rawMax = 1};
inline constexpr ValueMap kPollingMap{.codes = kPollingRates};
inline constexpr ValueMap kLevelCountMap{.min = 1, .max = kCpiLevelCount};
inline constexpr ValueMap kActiveLevelMap{.codes = kLevelNumbers};
inline constexpr ValueMap kLiftOffNormalMap{.codes = kLiftOffNormal};
inline constexpr ValueMap kLiftOffGlassMap{.codes = kLiftOffGlass};
inline constexpr ValueMap kAngleMap{.min = -127, .max = 127, .signedByte = true};
inline constexpr ValueMap kDownshiftMap{.codes = kDownshiftTunings, .rawMax = 3};
inline constexpr ValueMap kSmoothingMap{.codes = kSmoothingTunings, .rawMax = 3};
inline constexpr ValueMap kCpiMap{.min = 1, .max = 40000, .rawMax = 0xFFFF, .rawDigits = 4};
inline constexpr ValueMap kRawByteMap{};
inline constexpr ValueMap kFilterMap{.min = 0, .max = 25};
inline constexpr ValueMap kFilterWithModesMap{.codes = kSwitchModes, .min = 0, .max = 25};

// The human form of a code, as JSON.
Json HumanForm(const CodeText& code);
// The human form of a stored value: its name, its number in the range, else the raw form.
Json ToJson(const ValueMap& map, unsigned value);
// The stored value of a human form; refuses (with key) what the map does not accept.
unsigned FromJson(const ValueMap& map, const Json& value, const std::string& key);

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
const ValueMap& LiftOffMap(const MouseConfig& config);

template <auto Field>
inline constexpr Setting Byte(std::string_view key, const ValueMap& (*map)(const MouseConfig&),
                              std::uint8_t mask = 0xFF) {
  return Setting{key, &GetByte<Field>, &SetByte<Field>, mask, map};
}

// Written before the CPI levels.
inline constexpr Setting kHeadSettings[] = {
    Byte<&MouseConfig::pollingDivisor>("polling_rate_hz", &Always<kPollingMap>),
    Byte<&MouseConfig::cpiLevelCount>("cpi_level_count", &Always<kLevelCountMap>),
    Byte<&MouseConfig::activeCpiLevel>("active_cpi_level", &Always<kActiveLevelMap>),
};

// Written after the CPI levels. Glass mode comes before the lift-off distance, which is read against it.
inline constexpr Setting kTailSettings[] = {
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

inline constexpr std::string_view kSlotNames[kButtonSlotCount] = {"left", "right", "middle",   "forward",
                                                                  "back", "extra", "wheel_up", "wheel_down"};

// Only the two main buttons have switch modes.
const ValueMap& FilterMap(int slot);

// The bits of filterFlags and sensorTuning that no setting names, carried as they are.
inline constexpr std::uint8_t kCarriedFilterBits =
    static_cast<std::uint8_t>(~(kSlamclickFilterBit | kMotionJitterFilterBit));
inline constexpr std::uint8_t kCarriedTuningBits = 0xF0;

inline constexpr std::string_view kLevelKeys[] = {"x", "y", "flag"};
inline constexpr std::string_view kSlotKeys[] = {"function", "filter"};
inline constexpr std::string_view kCarriedKeys[] = {"header0",    "reserved7",         "reserved15",
                                                    "reserved20", "filter_flags_bits", "sensor_tuning_bits"};

// ---- The codec's JSON form, shared by its parts

// The bounds of a profile's text.
inline constexpr JsonLimits kProfileLimits{
    .maxBytes = kProfileMaxBytes, .maxDepth = 16, .maxObjectKeys = 64, .what = QM4_N_("a profile")};

// Every setting of config as the JSON object a profile file holds.
Json ExportJson(const MouseConfig& config);
// Validates root as a whole and applies it onto config; the carried bytes are checked either way and applied only
// with withCarried. Throws Refused.
void ImportJson(const Json& root, MouseConfig& config, bool withCarried);
// Parses JSON text within kProfileLimits; throws Refused.
Json ParseProfileText(std::string_view text);
// What the JSON library or the allocator threw where no rule of the codec refused first: still a refusal in the
// codec's words, never an exception through its boundary.
ProfileRefusal Unexpected(const std::exception& error);

}  // namespace qm4::profile_detail
