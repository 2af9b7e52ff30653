// Decodes any block, encodes it back and checks that exactly the field bytes come out again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/mouse_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm4::ConfigBlock block{};
  std::memcpy(block.data(), data, size < block.size() ? size : block.size());

  qm4::MouseConfig config;
  qm4::DecodeConfigFrom(block, config);
  qm4::ConfigBlock encoded{};
  qm4::EncodeConfig(config, encoded);
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const bool field = i == 0 || (i >= 5 && i < qm4::kConfigFieldBytes);
    if (encoded[i] != (field ? block[i] : 0)) __builtin_trap();
  }

  qm4::MouseConfig again;
  qm4::DecodeConfigFrom(encoded, again);
  if (!(again == config)) __builtin_trap();
  return 0;
}
