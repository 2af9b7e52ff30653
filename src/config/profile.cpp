// The profile codec: a profile's JSON form written from a MouseConfig, and read back into one validated as a whole.
#include "config/profile.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "config/json_reader.h"
#include "config/profile_tables.h"
#include "config/text_marks.h"

namespace qm4 {

namespace profile_detail {

namespace {

// Looks the key up in object and returns a pointer into it, or null when absent; the pointer stays
// valid only while object is unchanged.
const Json* Find(const Json& object, std::string_view key) {
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

// Callers read the value as an object right after this check, so they rely on Refuse not
// returning; ImportProfile catches the Refused it leaves with.
void ExpectObject(const Json& value, const std::string& key, std::string_view what) {
  if (!value.is_object()) {
    Refuse(key, SubstituteText(TranslateText("expected {expected}, got {kind}"),
                               {{"expected", what}, {"kind", KindOf(value)}}));
  }
}

// Each member is looked up in known by a linear search, and the first member not found there is
// refused under its dotted path.
void ExpectKnownKeys(const Json& object, const std::string& path, std::span<const std::string_view> known) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(known.begin(), known.end(), it.key()) == known.end())
      Refuse(Join(path, it.key()), TranslateText("unknown key"));
  }
}

// An absent key keeps config's value. The map is taken from config as it stands now, so a map that
// depends on another setting sees whatever earlier imports set; this is why ImportJson imports in
// a fixed order.
void ImportSetting(const Json& root, const Setting& setting, MouseConfig& config) {
  if (const Json* value = Find(root, setting.key)) {
    setting.Set(config, FromJson(setting.map(config), *value, std::string(setting.key)));
  }
}

// A list shorter than four changes only its first levels; later levels keep config's values. In
// each entry, x and y are optional and range-checked by kCpiMap.
void ImportLevels(const Json& root, MouseConfig& config) {
  const Json* levels = Find(root, "cpi_levels");
  if (!levels) return;
  if (!levels->is_array()) {
    Refuse("cpi_levels",
           SubstituteText(TranslateText("expected a list of up to 4 levels, got {kind}"), {{"kind", KindOf(*levels)}}));
  }
  if (levels->size() > kCpiLevelCount) {
    Refuse("cpi_levels", SubstituteText(TranslateText("holds {count} levels; the mouse has 4"),
                                        {{"count", std::to_string(levels->size())}}));
  }
  for (std::size_t i = 0; i < levels->size(); ++i) {
    const Json& entry = (*levels)[i];
    // Entries are counted from 1 in messages: the first is "cpi_levels.1".
    const std::string path = "cpi_levels." + std::to_string(i + 1);
    ExpectObject(entry, path, TranslateText("an object with x and y"));
    ExpectKnownKeys(entry, path, kLevelKeys);
    CpiLevel& level = config.cpi[i];
    if (const Json* x = Find(entry, "x")) level.x = static_cast<std::uint16_t>(FromJson(kCpiMap, *x, path + ".x"));
    if (const Json* y = Find(entry, "y")) level.y = static_cast<std::uint16_t>(FromJson(kCpiMap, *y, path + ".y"));
    // Without a flag the byte is derived from the x and y just imported, which mirrors ExportJson
    // leaving the flag out. For example, x 800 and y 1600 give 1, and x 800 and y 800 give 0.
    const Json* flag = Find(entry, "flag");
    level.flag = flag ? static_cast<std::uint8_t>(FromJson(kRawByteMap, *flag, path + ".flag"))
                      : static_cast<std::uint8_t>(level.x != level.y ? 1 : 0);
  }
}

// The known-key check runs before the loop, so a misspelt slot name is refused rather than
// skipped. Slots the profile leaves out keep config's assignment.
void ImportButtons(const Json& root, MouseConfig& config) {
  const Json* buttons = Find(root, "buttons");
  if (!buttons) return;
  ExpectObject(*buttons, "buttons", TranslateText("an object with one entry per button"));
  ExpectKnownKeys(*buttons, "buttons", kSlotNames);
  for (std::size_t j = 0; j < std::size_t{kButtonSlotCount}; ++j) {
    const Json* entry = Find(*buttons, kSlotNames[j]);
    if (!entry) continue;
    const std::string path = Join("buttons", kSlotNames[j]);
    ExpectObject(*entry, path, TranslateText("an object with function and filter"));
    ExpectKnownKeys(*entry, path, kSlotKeys);
    ButtonSlot& slot = config.button[j];
    if (const Json* function = Find(*entry, "function")) {
      if (!function->is_string()) {
        Refuse(path + ".function",
               SubstituteText(TranslateText("expected a function as text, got {kind}"), {{"kind", KindOf(*function)}}));
      }
      std::string why;
      // On failure ParseProfileFunction puts its reason in why, which becomes the refusal's text.
      const std::optional<ButtonFunction> parsed = ParseProfileFunction(function->get_ref<const std::string&>(), &why);
      if (!parsed) Refuse(path + ".function", why);
      WriteFunction(slot, *parsed);
    }
    if (const Json* filter = Find(*entry, "filter")) {
      // The filter map is chosen per slot index, so each button validates its filter against its
      // own map.
      slot.filter = static_cast<std::uint8_t>(FromJson(FilterMap(static_cast<int>(j)), *filter, path + ".filter"));
    }
  }
}

// Takes only a JSON string that ParseHex reads with width 2. It then refuses any set bit outside
// allowed, because named settings own those bits; with allowed 0xFF every byte passes.
std::uint8_t CarriedByte(const Json& value, const std::string& key, std::uint8_t allowed) {
  const std::optional<unsigned> byte =
      value.is_string() ? ParseHex(value.get_ref<const std::string&>(), {2}) : std::nullopt;
  if (!byte) {
    Refuse(key, SubstituteText(TranslateText("expected a byte in hex such as \"0x00\", got {value}"),
                               {{"value", Describe(value)}}));
  }
  if ((*byte & ~unsigned{allowed}) != 0) {
    Refuse(key, SubstituteText(TranslateText("{value} sets bits outside {allowed}, which named settings hold"),
                               {{"value", Describe(value)}, {"allowed", Hex(allowed, 2)}}));
  }
  return static_cast<std::uint8_t>(*byte);
}

// Writes straight into bytes, which belong to a copy of the config. A refusal therefore never
// reaches the caller's config, even if the parse wrote part of the array.
void CarriedBytes(const Json& value, const std::string& key, std::span<std::uint8_t> bytes) {
  if (!value.is_string() || !ParseHexString(value.get_ref<const std::string&>(), bytes)) {
    Refuse(key, SubstituteText(TranslateText("expected {count} bytes in hex such as \"00 00\", got {value}"),
                               {{"count", std::to_string(bytes.size())}, {"value", Describe(value)}}));
  }
}

// Runs after every named setting has been imported. The two bit fields replace only the bits under
// their mask and keep the bits the named settings just set: the result is (old & ~mask) | bits.
void ImportCarried(const Json& root, MouseConfig& config) {
  const Json* carried = Find(root, "carried");
  if (!carried) return;
  ExpectObject(*carried, "carried", TranslateText("an object of hex bytes"));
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

}  // namespace

// ---- Export

Json ExportJson(const MouseConfig& config) {
  // Writes format and version first, then the head settings, all four CPI levels, the tail
  // settings, every button and the carried bytes. Every field therefore appears in the output.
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
    // FunctionOf's bytes are written by ProfileFunctionText, which falls back to "raw:" for
    // anything without a readable form, so every slot can be read back.
    entry["function"] = ProfileFunctionText(FunctionOf(slot));
    entry["filter"] = ToJson(FilterMap(static_cast<int>(j)), slot.filter);
    buttons[std::string(kSlotNames[j])] = std::move(entry);
  }
  root["buttons"] = std::move(buttons);

  // Holds the bytes no setting names. Of filterFlags and sensorTuning, only the masked bits go
  // here; the named settings write the rest.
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

// The carried bytes are checked either way, and applied only with withCarried.
void ImportJson(const Json& root, MouseConfig& config, bool withCarried) {
  // Checks run in this order: object, format, version, known keys, then values. The first failure
  // is the one reported.
  if (!root.is_object()) {
    Refuse("", SubstituteText(TranslateText("a profile is a JSON object, not {kind}"), {{"kind", KindOf(root)}}));
  }

  const Json* format = Find(root, "format");
  if (!format) Refuse("format", TranslateText("missing; a profile starts with \"format\": \"qm4-profile\""));
  if (!format->is_string() || format->get_ref<const std::string&>() != kProfileFormat) {
    Refuse("format", SubstituteText(TranslateText("{value} is not a QM4 profile (expected \"qm4-profile\")"),
                                    {{"value", Describe(*format)}}));
  }
  const Json* version = Find(root, "version");
  if (!version) {
    Refuse("version", SubstituteText(TranslateText("missing; this tool reads version {version}"),
                                     {{"version", std::to_string(kProfileVersion)}}));
  }
  if (!version->is_number_integer()) {
    Refuse("version",
           SubstituteText(TranslateText("expected a whole number, got {value}"), {{"value", Describe(*version)}}));
  }
  // A version that WholeNumber cannot produce is reported as newer, like any number above
  // kProfileVersion. Version 2 is refused as newer, 0 or -3 as nonexistent, and 1.0 is already
  // refused as not a whole number.
  const std::optional<long long> number = WholeNumber(*version);
  if (!number || *number > kProfileVersion) {
    Refuse("version",
           SubstituteText(TranslateText("version {version} is newer than this tool reads ({reads}); update the tool"),
                          {{"version", version->dump()}, {"reads", std::to_string(kProfileVersion)}}));
  }
  if (*number < 1) {
    Refuse("version", SubstituteText(TranslateText("version {version} does not exist; versions start at 1"),
                                     {{"version", version->dump()}}));
  }

  // Built from the fixed keys plus every setting's key, so adding a setting to either table makes
  // its key acceptable.
  std::vector<std::string_view> known = {"format", "version", "cpi_levels", "buttons", "carried"};
  for (const Setting& setting : kHeadSettings)
    known.push_back(setting.key);
  for (const Setting& setting : kTailSettings)
    known.push_back(setting.key);
  ExpectKnownKeys(root, "", known);

  // This order matters: a setting's map can depend on values imported before it.
  for (const Setting& setting : kHeadSettings)
    ImportSetting(root, setting, config);
  ImportLevels(root, config);
  for (const Setting& setting : kTailSettings)
    ImportSetting(root, setting, config);
  ImportButtons(root, config);
  // Without withCarried, the carried bytes are validated against a throwaway copy. An import
  // therefore refuses the same profiles either way, while config keeps its own carried bytes.
  MouseConfig ownBytes = config;
  ImportCarried(root, withCarried ? config : ownBytes);
}

Json ParseProfileText(std::string_view text) {
  // The size is checked before parsing, so an oversized text is never parsed. ReadJson enforces
  // the nesting and key-count limits in kProfileLimits.
  if (text.size() > kProfileMaxBytes) Refuse("", ProfileTooLargeText(text.size()));
  Json root;
  if (std::optional<JsonRefusal> refusal = ReadJson(text, kProfileLimits, root)) {
    Refuse(std::move(refusal->key), std::move(refusal->reason));
  }
  return root;
}

// Only the kind of failure is reported; the exception's own message is not shown.
ProfileRefusal Unexpected(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
    return ProfileRefusal{"", TranslateText("not enough memory")};
  return ProfileRefusal{"", TranslateText("the profile could not be read")};
}

}  // namespace profile_detail

using namespace profile_detail;

// With kProfileMaxBytes at 64 * 1024, a size of 70000 reads "70000 bytes, more than a profile may
// hold (65536 bytes, 64 KiB; ...)".
std::string ProfileTooLargeText(std::optional<std::uintmax_t> size) {
  const std::string given = size ? std::to_string(*size) : std::string();
  const std::string max = std::to_string(kProfileMaxBytes);
  const std::string kib = std::to_string(kProfileMaxBytes / 1024);
  if (size) {
    return SubstituteText(
        TranslateText("{size} bytes, more than a profile may hold ({max} bytes, {kib} KiB; a profile is about 1.5 KB)"),
        {{"size", given}, {"max", max}, {"kib", kib}});
  }
  return SubstituteText(
      TranslateText("more than a profile may hold ({max} bytes, {kib} KiB; a profile is about 1.5 KB)"),
      {{"max", max}, {"kib", kib}});
}

std::string ProfileRefusal::Text() const {
  return key.empty() ? reason : key + ": " + reason;
}

std::string ExportProfile(const MouseConfig& config) {
  // Indents by two spaces and adds a final newline.
  return ExportJson(config).dump(2) + "\n";
}

std::optional<ProfileRefusal> ImportProfile(std::string_view text, MouseConfig& config, ProfileImportOptions options) {
  try {
    // The import works on a copy that is assigned back only after every check has passed; this is
    // what leaves config unchanged on refusal. Refused is caught before std::exception so that its
    // own key and reason survive.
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

}  // namespace qm4
