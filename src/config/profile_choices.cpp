// The profile codec's completion tables: every settable key with the values a person may pick by name.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "config/profile.h"
#include "config/profile_tables.h"

namespace qm4 {

using namespace profile_detail;

namespace {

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

// A setting's choices in any of the states.
ProfileKeyChoices SettingChoices(const Setting& setting, std::span<const MouseConfig> states) {
  ProfileKeyChoices choices{std::string(setting.key), {}};
  for (const MouseConfig& config : states)
    AddChoices(setting.map(config), choices.values);
  return choices;
}

std::vector<ProfileKeyChoices> ChoiceTable(std::span<const MouseConfig> states) {
  std::vector<ProfileKeyChoices> table;
  for (const Setting& setting : kHeadSettings)
    table.push_back(SettingChoices(setting, states));
  for (int level = 1; level <= kCpiLevelCount; ++level) {
    for (std::string_view key : kLevelKeys) {
      // x and y are numbers up to 40000; the flag is a raw byte.
      table.push_back({"cpi_levels." + std::to_string(level) + "." + std::string(key), {}});
    }
  }
  for (const Setting& setting : kTailSettings)
    table.push_back(SettingChoices(setting, states));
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

}  // namespace

std::vector<ProfileKeyChoices> ProfileKeyChoiceTable() {
  MouseConfig glass{};
  glass.glassMode = 1;
  const MouseConfig states[] = {MouseConfig{}, glass};
  return ChoiceTable(states);
}

std::vector<ProfileKeyChoices> ProfileKeyChoiceTable(std::span<const MouseConfig> states) {
  return ChoiceTable(states);
}

}  // namespace qm4
