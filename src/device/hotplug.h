// Arrival and removal notices for HID devices. Plain C++: the app watches fd() with a QSocketNotifier and
// calls TakeNotices() when it becomes readable.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qm4::device {

// One arrival or removal. path is the udev DEVPATH, which holds the HID id 0003:VVVV:PPPP.NNNN in upper-case hex.
struct DeviceNotice {
  enum class Kind { arrival, removal };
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

// Watches udev's "udev" netlink source for the hidraw subsystem.
std::unique_ptr<HotplugSource> MakeUdevHotplugSource();

}  // namespace qm4::device
