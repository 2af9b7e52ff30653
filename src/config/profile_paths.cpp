// Profile settings by dotted key ("cpi_levels.2.x", "buttons.left.function"): listing them, and changing them one by
// one as a person types them on a command line.
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "config/profile.h"
#include "config/profile_tables.h"

namespace qm4 {

using namespace profile_detail;

namespace {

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
      if (!node->contains(std::string(part)) && (!last || node->size() >= kProfileLimits.maxObjectKeys)) {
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

}  // namespace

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
