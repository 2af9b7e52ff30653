// Feeds any udev event (action, DEVPATH, subsystem) through the rule that turns it into a notice for the window:
// a notice comes only for "add" or "remove" of a hidraw node whose path names the mouse, and carries the path as it
// came. Input: the three texts separated by NUL bytes. Seed corpus: fuzz/corpus/uevent_path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "device/device_ids.h"
#include "device/hotplug.h"

namespace {

using qm4::device::DeviceNotice;

// The mouse's IDs as they stand in a HID id, upper-case hex.
std::string Hex4(std::uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(id));
  return text;
}

// Whether the path holds the mouse's part of a HID id, ":VVVV:PPPP.", as one run of text.
bool NamesMouse(std::string_view path) {
  const std::string part = ":" + Hex4(qm4::device::kVendorId) + ":" + Hex4(qm4::device::kProductId) + ".";
  return path.find(part) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\0');
  const std::size_t second = first == std::string_view::npos ? first : input.find('\0', first + 1);
  const std::string_view action = input.substr(0, first);
  const std::string_view devpath =
      first == std::string_view::npos ? std::string_view() : input.substr(first + 1, second - first - 1);
  const std::string_view subsystem = second == std::string_view::npos ? std::string_view() : input.substr(second + 1);

  const bool names = qm4::device::PathNamesMouse(devpath);
  if (names != NamesMouse(devpath)) __builtin_trap();

  const std::optional<DeviceNotice> notice = qm4::device::NoticeFromUevent(action, devpath, subsystem);
  const bool wanted = (action == "add" || action == "remove") && subsystem == "hidraw" && names;
  if (notice.has_value() != wanted) __builtin_trap();
  if (!notice) return 0;
  if (notice->path != devpath) __builtin_trap();
  const DeviceNotice::Kind kind = action == "add" ? DeviceNotice::Kind::arrival : DeviceNotice::Kind::removal;
  if (notice->kind != kind) __builtin_trap();
  return 0;
}
