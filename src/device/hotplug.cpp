// Arrival and removal of hidraw nodes from udev's netlink monitor.
#include "device/hotplug.h"

#include <fcntl.h>
#include <libudev.h>

#include <cerrno>
#include <cstdio>

#include "device/device_ids.h"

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
    for (;;) {
      errno = 0;
      udev_device* device = udev_monitor_receive_device(monitor_);
      if (device == nullptr) {
        // Nothing more to read, or notices were lost: then the window has to look for the mouse itself.
        if (errno != 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          notices.push_back({DeviceNotice::Kind::rescan, {}});
        break;
      }
      const auto text = [](const char* value) {
        return value != nullptr ? std::string_view(value) : std::string_view();
      };
      if (std::optional<DeviceNotice> notice =
              NoticeFromUevent(text(udev_device_get_action(device)), text(udev_device_get_devpath(device)),
                               text(udev_device_get_subsystem(device))))
        notices.push_back(std::move(*notice));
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

bool PathNamesMouse(std::string_view path) {
  // The kernel names a HID device BBBB:VVVV:PPPP.NNNN (bus, vendor, product, instance, hex in capitals): only the
  // exact ":VVVV:PPPP." of the mouse counts, never the IDs somewhere else in the path.
  char id[16];
  std::snprintf(id, sizeof id, ":%04X:%04X.", static_cast<unsigned>(kVendorId), static_cast<unsigned>(kProductId));
  return path.find(std::string_view(id, 11)) != std::string_view::npos;
}

std::optional<DeviceNotice> NoticeFromUevent(std::string_view action, std::string_view devpath,
                                             std::string_view subsystem) {
  if (subsystem != "hidraw" || devpath.empty() || !PathNamesMouse(devpath)) return std::nullopt;
  if (action == "add") return DeviceNotice{DeviceNotice::Kind::arrival, std::string(devpath)};
  if (action == "remove") return DeviceNotice{DeviceNotice::Kind::removal, std::string(devpath)};
  return std::nullopt;
}

}  // namespace qm4::device
