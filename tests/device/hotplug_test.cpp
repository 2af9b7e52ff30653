// The udev arrival and removal source: it starts or fails cleanly and never blocks, with or without a udev daemon.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "device/hotplug.h"

namespace qm4::device {
namespace {

// A source that was never started has no descriptor and nothing to drain. Where Start fails, the
// descriptor must still read -1, so callers can test for -1 instead of keeping a separate flag.
TEST(UdevHotplugSourceTest, StartsOrFailsCleanlyAndDrainsWithoutBlocking) {
  auto source = MakeUdevHotplugSource();
  EXPECT_EQ(source->fd(), -1);
  EXPECT_TRUE(source->TakeNotices().empty());

  // Start can fail where no udev netlink monitor can be opened, for example in a container. That
  // counts as a skip, not a failure, and the remaining checks need a started source.
  if (!source->Start()) {
    EXPECT_EQ(source->fd(), -1);
    GTEST_SKIP() << "no udev netlink monitor here";
  }
  const int fd = source->fd();
  ASSERT_GE(fd, 0);
  // The descriptor must be non-blocking, so TakeNotices can read until nothing is left and return
  // at once instead of waiting for the next uevent.
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  // A second Start on a source that is already watching succeeds and keeps the same descriptor. It
  // does not open a second monitor.
  EXPECT_TRUE(source->Start());  // already watching: same descriptor
  EXPECT_EQ(source->fd(), fd);
  // Whatever hidraw nodes come and go on this machine, draining returns at once.
  for (const DeviceNotice& notice : source->TakeNotices())
    EXPECT_FALSE(notice.path.empty());
}

// Only "add" and "remove" actions on the hidraw subsystem make a notice. The devpath must also
// name the mouse through PathNamesMouse. "change", "bind", another subsystem, an empty action or
// an empty path all give nullopt.
TEST(NoticeFromUeventTest, OnlyTheMousesHidrawNodesComingAndGoingMakeNotices) {
  using Kind = DeviceNotice::Kind;
  // The two collections differ only in interface and hidraw node number. Both carry the same
  // upper-case vendor and product part in their HID id, so both must produce notices.
  const std::string config = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:3A5C:0E41.0007/hidraw/hidraw3";
  const std::string events = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.2/0003:3A5C:0E41.0008/hidraw/hidraw4";
  struct Case {
    const char* name;
    const char* action;
    std::string devpath;
    const char* subsystem;
    std::optional<Kind> expected;
  };
  const Case cases[] = {
      {"configuration node added", "add", config, "hidraw", Kind::arrival},
      {"event node added", "add", events, "hidraw", Kind::arrival},
      {"configuration node removed", "remove", config, "hidraw", Kind::removal},
      {"event node removed", "remove", events, "hidraw", Kind::removal},
      {"changed", "change", config, "hidraw", std::nullopt},
      {"bound", "bind", config, "hidraw", std::nullopt},
      {"another device", "add", "/devices/usb1/1-3/1-3:1.0/0003:1D2E:0C07.000A/hidraw/hidraw5", "hidraw", std::nullopt},
      {"our vendor, another product", "add", "/devices/usb1/1-3/0003:3A5C:0C07.000A/hidraw/hidraw5", "hidraw",
       std::nullopt},
      {"lower-case ids", "add", "/devices/usb1/1-2/0003:3a5c:0e41.0007/hidraw/hidraw3", "hidraw", std::nullopt},
      {"ids only at the first character", "add", "3A5C0E41", "hidraw", std::nullopt},
      {"no path", "add", "", "hidraw", std::nullopt},
      {"another subsystem", "add", config, "input", std::nullopt},
      {"no action", "", config, "hidraw", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DeviceNotice> notice = NoticeFromUevent(c.action, c.devpath, c.subsystem);
    // ASSERT, not EXPECT, so the loop never reads *c.expected when the case expects no notice.
    ASSERT_EQ(notice.has_value(), c.expected.has_value());
    if (notice) {
      EXPECT_EQ(notice->kind, *c.expected);
      // The notice carries the devpath exactly as given, with no trimming or node-name extraction.
      EXPECT_EQ(notice->path, c.devpath);
    }
  }
}

// Only the HID id's exact ":VVVV:PPPP." names the mouse; its IDs elsewhere in the path (another device whose product
// is the mouse's vendor ID, a serial, a bus path) do not.
TEST(PathNamesMouseTest, OnlyTheExactVendorAndProductPartOfTheHidIdMatches) {
  struct Case {
    const char* path;
    bool names;
  } cases[] = {
      {"/devices/usb1/1-2/1-2:1.1/0003:3A5C:0E41.0007/hidraw/hidraw3", true},
      {"/devices/usb1/1-2/1-2:1.1/0005:3A5C:0E41.0001/hidraw/hidraw0", true},
      {"/devices/usb1/1-2/1-2:1.1/0003:3A5C:1234.0E41/hidraw/hidraw3", false},
      {"/devices/usb1/1-2/1-2:1.1/0003:0E41:3A5C.0007/hidraw/hidraw3", false},
      {"/devices/usb1/1-2/1-2:1.1/0003:1D2E:3A5C.0E41/hidraw/hidraw3", false},
      {"/devices/3A5C:0E41/1-2:1.1/0003:1D2E:0C07.0007/hidraw/hidraw3", false},
      {"/devices/usb1/1-2/1-2:1.1/0003:3A5C:0E41/hidraw/hidraw3", false},
      {"/devices/usb1/1-2/1-2:1.1/0003:3A5C:0E410.0007/hidraw/hidraw3", false},
      {"/devices/usb1/1-2/1-2:1.1/0003:13A5C:0E41.0007/hidraw/hidraw3", false},
      {"", false},
  };
  // A match needs ":VVVV:PPPP." with exactly four hex digits on each side, in vendor-then-product
  // order. Bus 0003 and 0005 both count. "0E410." (five digits), "13A5C", a missing ".instance"
  // part or swapped IDs all fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathNamesMouse(c.path), c.names);
  }
}

}  // namespace
}  // namespace qm4::device
