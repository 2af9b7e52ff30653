// Arrival and removal notices for HID devices. Plain C++: the app watches fd() with a QSocketNotifier and
// calls TakeNotices() when it becomes readable.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm4::device {

// One arrival or removal. path is the udev DEVPATH, which holds the HID id 0003:VVVV:PPPP.NNNN in upper-case hex.
// A rescan says notices may have been lost (the monitor's socket overflowed): the presence of the mouse must be
// checked anew; its path is empty.
struct DeviceNotice {
  enum class Kind { arrival, removal, rescan };
  Kind kind = Kind::arrival;
  std::string path;
};

class HotplugSource {
 public:
  virtual ~HotplugSource() = default;
  // Starts watching; false when the monitor cannot start.
  virtual bool Start() = 0;
  // A file descriptor that becomes readable while notices are pending; -1 before Start.
  virtual int fd() const = 0;
  // Drains the pending notices, in the order they happened.
  virtual std::vector<DeviceNotice> TakeNotices() = 0;
};

// Watches udev's "udev" netlink source for the hidraw subsystem. A receive error (the socket overflowed and notices
// were lost) gives a rescan notice.
std::unique_ptr<HotplugSource> MakeUdevHotplugSource();

// True when a device path names the mouse: its HID id's ":VVVV:PPPP." part (vendor and product ID as four upper-case
// hex digits each) occurs in it.
bool PathNamesMouse(std::string_view path);

// What one udev event means for the tool: the arrival or removal of one of the mouse's hidraw nodes, or nothing
// (another subsystem, another device, another action such as "change", no path).
std::optional<DeviceNotice> NoticeFromUevent(std::string_view action, std::string_view devpath,
                                             std::string_view subsystem);

}  // namespace qm4::device
