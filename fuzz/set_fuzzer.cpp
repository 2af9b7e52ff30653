// `qm4ctl set` on any text: each line a KEY=VALUE assignment, applied to the factory record. No crash, no exception;
// a refusal changes nothing and echoes as printable text; an accepted set of assignments gives a record whose profile
// reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cli/printable.h"
#include "config/profile.h"

namespace {

bool HasControls(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<qm4::ProfileAssignment> assignments;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (const auto assignment = qm4::ParseProfileAssignment(line)) {
      assignments.push_back(*assignment);
    } else if (HasControls(qm4::cli::Printable(line))) {
      __builtin_trap();  // qm4ctl echoes the line it cannot split
    }
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }

  qm4::MouseConfig config;
  qm4::LoadDefaultConfig(config);
  const qm4::MouseConfig before = config;
  if (const auto refusal = qm4::ApplyProfileSettings(assignments, config)) {
    if (!(config == before)) __builtin_trap();  // a refusal changes nothing
    if (HasControls(qm4::cli::Printable(refusal->Text()))) __builtin_trap();
    return 0;
  }
  qm4::MouseConfig again{};
  if (qm4::ImportProfile(qm4::ExportProfile(config), again, {.withCarried = true})) __builtin_trap();
  if (!(again == config)) __builtin_trap();
  return 0;
}
