// Reads any bytes as a rules file: no crash; a refusal leaves the rules as they were; accepted rules are valid, write
// and read back the same, and each rule picks its own profile. The same bytes as a profile name: an accepted name
// never reaches outside the library's folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "session/focus_rules.h"
#include "session/profile_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm4::session;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const FocusRules before{{{"keep", "Kept"}}, "Kept"};
  FocusRules rules = before;
  if (ParseFocusRules(text, rules)) {
    if (!(rules == before)) __builtin_trap();
  } else {
    if (ValidateFocusRules(rules)) __builtin_trap();
    FocusRules again;
    if (ParseFocusRules(FocusRulesText(rules), again)) __builtin_trap();
    if (!(again == rules)) __builtin_trap();
    for (const FocusRule& rule : rules.rules) {
      const std::string chosen = ProfileForApp(rules, rule.app);
      if (chosen != rule.profile && chosen != kKeepCurrent) __builtin_trap();
    }
  }

  if (!ValidateProfileName(text)) {
    if (text.find('/') != std::string_view::npos || text.find('\0') != std::string_view::npos || text.front() == '.' ||
        text.size() > kProfileNameMaxBytes) {
      __builtin_trap();
    }
  }
  return 0;
}
