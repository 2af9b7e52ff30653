// The mouse emulated at the kernel interface with umockdev, so the real hidapi (hidraw) backend and the real libudev
// monitor run unmodified: sysfs parents and hidraw nodes, report descriptors, the feature-report ioctls answered from
// the same MouseModel the in-process virtual mouse uses, input reports through a PTY per node, and add and remove
// uevents.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "device/backends/mouse_model.h"
#include "device/device_ids.h"

namespace qm4::testing {

// Re-executes the running program under the umockdev preload unless it already runs under it (told by LD_PRELOAD,
// never by asking umockdev, which would cache the answer before a testbed exists). Also ignores SIGHUP: hidapi opens
// the PTY behind a node without O_NOCTTY, so closing it on removal may hang up the test process. Call first in main.
void RunUnderUmockdevPreload(char** argv);

// Access denied can be emulated only for a process that file modes apply to. True while CAP_DAC_OVERRIDE (as for
// root) lets this one open a node whatever its mode.
bool BypassesFileModes();
// Runs the current test again in a child process, through setpriv, without the capabilities that bypass file modes.
// The child's exit status (0: it passed), or -1 when it could not be started.
int RunCurrentTestWithoutDacCapabilities();

// Opens a test of file modes: as root, which opens any node whatever its mode, the test runs again in a child without
// the capabilities that allow that, and this run ends with the child's verdict (or skips without setpriv).
#define QM4_RERUN_AS_A_USER_WHEN_ROOT()                                                              \
  do {                                                                                               \
    if (::qm4::testing::BypassesFileModes()) {                                                       \
      const int rerun = ::qm4::testing::RunCurrentTestWithoutDacCapabilities();                      \
      if (rerun == -1) GTEST_SKIP() << "runs with CAP_DAC_OVERRIDE and cannot drop it (no setpriv)"; \
      EXPECT_EQ(rerun, 0) << "the check without CAP_DAC_OVERRIDE failed (its output is above)";      \
      return;                                                                                        \
    }                                                                                                \
  } while (false)

// What the process holds, from /proc/self: its threads, and its open descriptors other than sockets. umockdev's preload
// keeps a socket per open node handle, and when handles open and close on several threads at once it now and then
// keeps one after its handle has closed; the handle itself (a PTY here) is counted.
int CountThreads();
int CountDescriptorsButSockets();

// A umockdev testbed that holds emulated HID devices: one per test. Create it before any udev monitor exists (an
// earlier monitor gets a real netlink socket and sees nothing), and destroy it only after every handle on its nodes
// is closed, the listener's included (umockdev aborts otherwise).
class EmulatedBus {
 public:
  EmulatedBus();
  ~EmulatedBus();
  EmulatedBus(const EmulatedBus&) = delete;
  EmulatedBus& operator=(const EmulatedBus&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// One USB HID device on the bus, plugged in on construction. The mouse has two interfaces: a boot mouse and a vendor
// interface whose report descriptor declares the configuration collection (feature reports 0xA1 and 0xA0) and the
// event collection (input report 3); both hidraw nodes are listed by hidapi, one entry per collection. Other
// identities stand in for devices the tool must pass over. Numbering follows the kernel: HID ids count up with every
// plug-in, hidraw minors take the lowest free number.
class EmulatedMouse {
 public:
  struct Identity {
    std::uint16_t vendorId = device::kVendorId;
    std::uint16_t productId = device::kProductId;
    bool vendorCollections = true;  // false: only the boot mouse interface
  };

  explicit EmulatedMouse(EmulatedBus& bus);
  EmulatedMouse(EmulatedBus& bus, Identity identity);
  EmulatedMouse(EmulatedBus& bus, Identity identity, std::shared_ptr<device::MouseModel> model);
  ~EmulatedMouse();
  EmulatedMouse(const EmulatedMouse&) = delete;
  EmulatedMouse& operator=(const EmulatedMouse&) = delete;

  device::MouseModel& model();

  // Unplug: the PTYs close (a blocked read wakes with a hang-up), "remove" uevents go out children first, the sysfs
  // records and nodes disappear; on handles still open, ioctls answer ENODEV and reads EIO. Plug: a fresh power-up with
  // new HID ids, records and nodes, then "add" uevents parents first.
  void Unplug();
  void Plug();
  bool Plugged() const;

  // The /dev node of the vendor interface ("" when unplugged or without one) and its udev DEVPATH.
  std::string VendorNode() const;
  std::string VendorDevpath() const;
  // The mode bits of the vendor node (chmod on the node the test process opens).
  bool SetVendorNodeMode(mode_t mode);

  // The tags udev's database gives both hidraw nodes, as ":uaccess:" once the rule has been applied ("" for none).
  void SetNodeTags(const std::string& tags);

  // The next feature ioctls fail with errno `error` before reaching the firmware.
  void FailNextIoctls(int calls, int error);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm4::testing
