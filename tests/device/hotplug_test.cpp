// The udev arrival and removal source: it starts or fails cleanly and never blocks, with or without a udev daemon.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "device/hotplug.h"

namespace qm4::device {
namespace {

TEST(UdevHotplugSourceTest, StartsOrFailsCleanlyAndDrainsWithoutBlocking) {
  auto source = MakeUdevHotplugSource();
  EXPECT_EQ(source->fd(), -1);
  EXPECT_TRUE(source->TakeNotices().empty());

  if (!source->Start()) {
    EXPECT_EQ(source->fd(), -1);
    GTEST_SKIP() << "no udev netlink monitor here";
  }
  const int fd = source->fd();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(source->Start());  // already watching: same descriptor
  EXPECT_EQ(source->fd(), fd);
  // Whatever hidraw nodes come and go on this machine, draining returns at once.
  for (const DeviceNotice& notice : source->TakeNotices())
    EXPECT_FALSE(notice.path.empty());
}

}  // namespace
}  // namespace qm4::device
