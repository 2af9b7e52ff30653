// Imports any bytes as a profile: no crash and no exception, and a profile that is accepted exports and imports back
// (carried bytes asked for) to the same record, whatever record it was applied to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qm4::MouseConfig config;
  qm4::LoadDefaultConfig(config);
  const qm4::MouseConfig before = config;
  if (const auto refusal = qm4::ImportProfile(text, config)) {
    if (!(config == before)) __builtin_trap();  // a refusal changes nothing
    (void)refusal->Text();
    return 0;
  }

  const std::string exported = qm4::ExportProfile(config);
  qm4::MouseConfig again{};
  if (qm4::ImportProfile(exported, again, {.withCarried = true})) __builtin_trap();
  if (!(again == config)) __builtin_trap();
  if (qm4::ExportProfile(again) != exported) __builtin_trap();
  return 0;
}
