// Arrival and removal of hidraw nodes from udev's netlink monitor.
#include "device/hotplug.h"

#include <fcntl.h>
#include <libudev.h>

#include <cstring>

namespace qm4::device {

namespace {

// A udev monitor on the "udev" netlink source, filtered to the hidraw subsystem. Never blocks.
class UdevHotplugSource final : public HotplugSource {
 public:
  UdevHotplugSource() = default;
  ~UdevHotplugSource() override {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }
  UdevHotplugSource(const UdevHotplugSource&) = delete;
  UdevHotplugSource& operator=(const UdevHotplugSource&) = delete;

  bool Start() override {
    if (fd_ >= 0) return true;
    udev_ = udev_new();
    if (!udev_) return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      Release();
      return false;
    }
    const int fd = udev_monitor_get_fd(monitor_);
    // The socket is normally non-blocking already; make sure, since TakeNotices drains until it would block.
    const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
      Release();
      return false;
    }
    fd_ = fd;
    return true;
  }

  int fd() const override { return fd_; }

  std::vector<DeviceNotice> TakeNotices() override {
    std::vector<DeviceNotice> notices;
    if (fd_ < 0) return notices;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      const char* action = udev_device_get_action(device);
      const char* devpath = udev_device_get_devpath(device);
      if (action && devpath) {
        if (std::strcmp(action, "add") == 0) {
          notices.push_back({DeviceNotice::Kind::arrival, devpath});
        } else if (std::strcmp(action, "remove") == 0) {
          notices.push_back({DeviceNotice::Kind::removal, devpath});
        }
      }
      udev_device_unref(device);
    }
    return notices;
  }

 private:
  void Release() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
    monitor_ = nullptr;
    udev_ = nullptr;
    fd_ = -1;
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<HotplugSource> MakeUdevHotplugSource() {
  return std::make_unique<UdevHotplugSource>();
}

}  // namespace qm4::device
