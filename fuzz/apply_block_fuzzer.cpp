// Stores any block in the virtual mouse, lets the window read it into the four pages and writes it back with
// "APPLY": every field a page writes comes back in its range, every field no page touches comes back byte for byte,
// and the bytes outside the fields go out as zeros. Input: the block (shorter input is padded with zeros).
// Seed corpus: fuzz/corpus/apply_block.
#include <QPushButton>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "config/mouse_config.h"
#include "ui/controls/number_text.h"
#include "window_harness.h"

namespace {

using qm4::MouseConfig;

bool Flag(std::uint8_t value) {
  return value <= 1;
}

// The rules the pages' clamps promise for what "APPLY" writes, against the block the mouse held before.
bool WrittenInRange(const MouseConfig& in, const MouseConfig& out) {
  constexpr std::uint8_t kPageFilterBits = qm4::kSlamclickFilterBit | qm4::kMotionJitterFilterBit;
  constexpr int kMultiClickRows = 5;
  bool ok = out.header0 == in.header0 && out.pollingDivisor == in.pollingDivisor &&
            (out.filterFlags & ~kPageFilterBits) == (in.filterFlags & ~kPageFilterBits) &&
            out.reserved7 == in.reserved7 && out.reserved15 == in.reserved15 && out.reserved20 == in.reserved20;
  ok = ok && Flag(out.multiclickAck) && Flag(out.liftOffLed) && Flag(out.angleSnapping) && Flag(out.motionSync) &&
       Flag(out.glassMode) && Flag(out.forceMaxFps);
  ok = ok && out.liftOffDistance <= 4 && (out.glassMode == 0 || out.liftOffDistance == 1 || out.liftOffDistance == 2);
  // A stored level above 3 checks no radio, and with none checked the level is written back as it was.
  ok = ok && (out.activeCpiLevel < qm4::kCpiLevelCount || out.activeCpiLevel == in.activeCpiLevel);
  ok = ok && out.cpiLevelCount >= 1 && out.cpiLevelCount <= qm4::kCpiLevelCount;
  for (const qm4::CpiLevel& level : out.cpi) {
    ok = ok && level.x >= qm4::ui::kMinCpi && level.x <= qm4::ui::kMaxCpi && level.y >= qm4::ui::kMinCpi &&
         level.y <= qm4::ui::kMaxCpi && level.flag == (level.x != level.y ? 1 : 0);
  }
  // Sensor tuning: the high nibble is carried through, smoothing code 3 is never written.
  ok = ok && (out.sensorTuning & 0xF0) == (in.sensorTuning & 0xF0) && (out.sensorTuning & 0x03) != 0x03;
  ok = ok && out.angleTuning >= qm4::ui::kMinAngleTuning && out.angleTuning <= qm4::ui::kMaxAngleTuning;
  for (std::size_t i = 0; i < out.button.size(); ++i) {
    const qm4::ButtonSlot& a = in.button[i];
    const qm4::ButtonSlot& b = out.button[i];
    ok = ok && a.kind == b.kind && a.code == b.code && a.param1 == b.param1 && a.param2 == b.param2;
    if (i < kMultiClickRows) {
      ok = ok && (b.filter <= qm4::ui::kMaxMulticlickFilter || b.filter == 0xF0 || b.filter == 0xF1);
    } else {
      ok = ok && b.filter == a.filter;
    }
  }
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qm4::fuzzing::StartApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm4::ConfigBlock stored{};
  std::copy_n(data, std::min(size, stored.size()), stored.begin());
  qm4::fuzzing::WindowOnMouse harness(&stored);
  auto* apply = harness.window->findChild<QPushButton*>(QStringLiteral("1043"));
  if (apply == nullptr) __builtin_trap();

  // As after an edit that was taken back: "APPLY" stores every page and writes.
  const std::size_t writesBefore = harness.mouse.Frames().size();
  apply->setEnabled(true);
  apply->click();
  harness.Settle();
  if (harness.mouse.Frames().size() == writesBefore) __builtin_trap();

  const qm4::ConfigBlock written = harness.mouse.StoredBlock();
  MouseConfig in;
  MouseConfig out;
  qm4::DecodeConfigFrom(stored, in);
  qm4::DecodeConfigFrom(written, out);
  if (!WrittenInRange(in, out)) {
    for (std::size_t i = 0; i < qm4::kConfigFieldBytes; ++i)
      if (stored[i] != written[i]) fprintf(stderr, "byte %zu: %02x -> %02x\n", i, stored[i], written[i]);
    __builtin_trap();
  }
  for (std::size_t i = 1; i < written.size(); ++i) {
    if ((i < 5 || i >= qm4::kConfigFieldBytes) && written[i] != 0) __builtin_trap();
  }
  return 0;
}
