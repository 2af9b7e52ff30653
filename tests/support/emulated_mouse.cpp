// The emulated mouse: umockdev sysfs records, hidraw ioctls answered from the firmware model on umockdev's thread,
// PTY-backed nodes for input reports, and the kernel's order of uevents on plug and unplug.
#include "support/emulated_mouse.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

#include "device/commands.h"
#include "device/event_listener.h"

namespace qm4::testing {

using device::MouseModel;

namespace {

constexpr std::uint8_t Lo(std::size_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}
constexpr std::uint8_t Hi(std::size_t value) {
  return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

constexpr std::size_t kEventReportSize = std::tuple_size_v<MouseModel::InputReport>;

// The vendor interface: the configuration collection with its two feature reports, then the event collection with
// its input report. Report counts are the bytes after the report ID.
constexpr std::uint8_t kVendorDescriptor[] = {
    0x06,
    Lo(device::kConfigUsagePage),
    Hi(device::kConfigUsagePage),  // Usage Page (vendor)
    0x09,
    Lo(device::kConfigUsage),  // Usage
    0xA1,
    0x01,  // Collection (Application)
    0x85,
    device::kShortReportId,  //   Report ID
    0x09,
    0x01,  //   Usage
    0x15,
    0x00,
    0x26,
    0xFF,
    0x00,  //   Logical Minimum 0, Maximum 255
    0x75,
    0x08,  //   Report Size 8
    0x95,
    Lo(device::kShortReportSize - 1),  //   Report Count
    0xB1,
    0x02,  //   Feature (Data, Variable, Absolute)
    0x85,
    device::kBlockReportId,  //   Report ID
    0x09,
    0x01,  //   Usage
    0x96,
    Lo(device::kBlockReportSize - 1),
    Hi(device::kBlockReportSize - 1),  // Report Count (two bytes)
    0xB1,
    0x02,  // Feature
    0xC0,  // End Collection
    0x06,
    Lo(device::kEventUsagePage),
    Hi(device::kEventUsagePage),  // Usage Page (vendor)
    0x09,
    Lo(device::kEventUsage),  // Usage
    0xA1,
    0x01,  // Collection (Application)
    0x85,
    device::kEventReportId,  //   Report ID
    0x09,
    0x01,  //   Usage
    0x15,
    0x00,
    0x26,
    0xFF,
    0x00,  //   Logical Minimum 0, Maximum 255
    0x75,
    0x08,  //   Report Size 8
    0x95,
    Lo(kEventReportSize - 1),  //   Report Count
    0x81,
    0x02,  //   Input (Data, Variable, Absolute)
    0xC0,  // End Collection
};

// The boot mouse interface: three buttons and X/Y, no report IDs.
constexpr std::uint8_t kMouseDescriptor[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,              // Usage Page (Generic Desktop), Usage (Mouse), Collection
    0x09, 0x01, 0xA1, 0x00,                          //   Usage (Pointer), Collection (Physical)
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03,              //     Usage Page (Button), Usage Minimum 1, Maximum 3
    0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01,  //     Logical 0..1, Report Count 3, Report Size 1
    0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01,  //     Input (Variable), padding of 5 bits
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31,              //     Usage Page (Generic Desktop), Usage X, Y
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02,  //     Logical -127..127, Report Size 8, Count 2
    0x81, 0x06, 0xC0, 0xC0,                          //     Input (Relative), End Collections
};

constexpr int kHidrawMajor = 241;
constexpr int kFirstHidId = 7;
constexpr const char* kSerialKey = "qm4-plug-in";

std::string Format(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("emulated mouse: " + what);
}

// One interface of a device: its usb interface, hid device and hidraw node records, and the PTY behind the node.
struct Interface {
  int number = 0;
  bool vendor = false;
  std::string interfacePath;
  std::string hidPath;
  std::string rawPath;
  std::string devnode;
  int minor = -1;
  int master = -1;
};

}  // namespace

// What an ioctl on a node reaches: the device that holds the node now, in which plug-in.
struct NodeOwner {
  std::shared_ptr<MouseModel> model;
  int generation = 0;
  int serial = 0;  // unique per node per plug-in; handles opened in another one answer ENODEV
  bool vendor = false;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

struct EmulatedBus::Impl {
  UMockdevTestbed* testbed = nullptr;
  std::string root;
  // Guards the node table and the numbering; taken by umockdev's thread in every ioctl.
  std::mutex mutex;
  std::map<std::string, NodeOwner> nodes;
  std::map<std::string, UMockdevIoctlBase*> handlers;  // one per node path ever used, kept for the testbed's life
  std::set<int> minorsInUse;
  int nextHidId = kFirstHidId;
  int nextSerial = 1;
  int nextPort = 2;

  // The lowest free hidraw minor, as the kernel gives them.
  int TakeMinor() {
    std::lock_guard lock(mutex);
    int minor = 0;
    while (minorsInUse.count(minor))
      ++minor;
    minorsInUse.insert(minor);
    return minor;
  }

  void Attach(const std::string& devnode);
  void Publish(const std::string& devnode, NodeOwner owner) {
    std::lock_guard lock(mutex);
    owner.serial = nextSerial++;
    nodes[devnode] = std::move(owner);
  }
  void Withdraw(const std::string& devnode, int minor) {
    std::lock_guard lock(mutex);
    nodes.erase(devnode);
    minorsInUse.erase(minor);
  }
  // The owner a client's ioctl reaches; false when the node is gone or the client opened an earlier plug-in.
  bool Lookup(UMockdevIoctlClient* client, NodeOwner* owner) {
    const int serial = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(client), kSerialKey));
    std::lock_guard lock(mutex);
    const auto found = nodes.find(umockdev_ioctl_client_get_devnode(client));
    if (found == nodes.end() || found->second.serial != serial) return false;
    *owner = found->second;
    return true;
  }
  void Tag(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex);
    const auto found = nodes.find(umockdev_ioctl_client_get_devnode(client));
    const int serial = found == nodes.end() ? 0 : found->second.serial;
    g_object_set_data(G_OBJECT(client), kSerialKey, GINT_TO_POINTER(serial));
  }
};

namespace {

void Complete(UMockdevIoctlClient* client, long result, int error) {
  umockdev_ioctl_client_complete(client, result, error);
}

// The kernel's answer to a feature ioctl from what the firmware model said.
void CompleteFeature(UMockdevIoctlClient* client, const MouseModel::Answer& answer, long doneResult) {
  switch (answer.outcome) {
    case MouseModel::Outcome::done:
      return Complete(client, doneResult, 0);
    case MouseModel::Outcome::faulted:
      return Complete(client, -1, answer.fault.error);
    case MouseModel::Outcome::unknownReport:
      return Complete(client, -1, EPIPE);  // the device stalls a report it does not have
    case MouseModel::Outcome::gone:
      return Complete(client, -1, ENODEV);
  }
}

// Runs on umockdev's thread for every ioctl on an attached node.
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto* bus = static_cast<EmulatedBus::Impl*>(data);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  NodeOwner owner;
  // umockdev keeps answering on handles of a removed node; the kernel says ENODEV to them.
  if (!bus->Lookup(client, &owner)) {
    Complete(client, -1, ENODEV);
    return TRUE;
  }
  const std::span<const std::uint8_t> descriptor =
      owner.vendor ? std::span<const std::uint8_t>(kVendorDescriptor) : std::span<const std::uint8_t>(kMouseDescriptor);
  GError* error = nullptr;
  UMockdevIoctlData* arg =
      umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, _IOC_SIZE(request), &error);
  if (!arg) {
    g_clear_error(&error);
    Complete(client, -1, EFAULT);
    return TRUE;
  }
  const std::span<std::uint8_t> buffer(arg->data, static_cast<std::size_t>(arg->data_len));
  const auto featureRequest = [&](unsigned nr) {
    return _IOC_TYPE(request) == 'H' && _IOC_NR(request) == nr && _IOC_DIR(request) == (_IOC_WRITE | _IOC_READ);
  };

  if (request == HIDIOCGRDESCSIZE) {
    const int size = static_cast<int>(descriptor.size());
    std::memcpy(buffer.data(), &size, sizeof size);
    Complete(client, 0, 0);
  } else if (request == HIDIOCGRDESC) {
    // The caller says how much it wants in the first four bytes; the descriptor follows them.
    std::uint32_t wanted = 0;
    std::memcpy(&wanted, buffer.data(), sizeof wanted);
    const std::size_t count = std::min<std::size_t>(wanted, descriptor.size());
    std::copy_n(descriptor.begin(), count, buffer.begin() + offsetof(hidraw_report_descriptor, value));
    Complete(client, 0, 0);
  } else if (request == HIDIOCGRAWINFO) {
    hidraw_devinfo info{};
    info.bustype = BUS_USB;
    info.vendor = static_cast<__s16>(owner.vendorId);
    info.product = static_cast<__s16>(owner.productId);
    std::memcpy(buffer.data(), &info, std::min(sizeof info, buffer.size()));
    Complete(client, 0, 0);
  } else if (featureRequest(_IOC_NR(HIDIOCSFEATURE(0))) && !buffer.empty()) {
    if (!owner.vendor) {
      Complete(client, -1, EPIPE);
    } else {
      CompleteFeature(client, owner.model->SetFeature(owner.generation, buffer), static_cast<long>(buffer.size()));
    }
  } else if (featureRequest(_IOC_NR(HIDIOCGFEATURE(0))) && !buffer.empty()) {
    if (!owner.vendor) {
      Complete(client, -1, EPIPE);
    } else {
      const MouseModel::Answer answer = owner.model->GetFeature(owner.generation, buffer);
      CompleteFeature(client, answer, static_cast<long>(answer.count));
    }
  } else {
    Complete(client, -1, ENOTTY);
  }
  g_object_unref(arg);
  return TRUE;
}

// Runs on umockdev's thread for every read() of an attached node. Reads of a node that is gone fail with EIO, as
// hidraw's do (the PTY behind it, hung up, would only say end of file); the others go on to the PTY.
gboolean HandleRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  NodeOwner owner;
  if (static_cast<EmulatedBus::Impl*>(data)->Lookup(client, &owner)) return FALSE;
  Complete(client, -1, EIO);
  return TRUE;
}

void TagClient(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  static_cast<EmulatedBus::Impl*>(data)->Tag(client);
}

}  // namespace

// Handlers must be attached before anything opens the node; they stay for the testbed's life, answering ENODEV while
// no device holds the node.
void EmulatedBus::Impl::Attach(const std::string& devnode) {
  if (handlers.count(devnode)) return;
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  g_signal_connect(handler, "client-connected", G_CALLBACK(TagClient), this);
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(HandleIoctl), this);
  g_signal_connect(handler, "handle-read", G_CALLBACK(HandleRead), this);
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed, devnode.c_str(), handler, &error)) {
    const std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    g_object_unref(handler);
    Fail("cannot attach the ioctl handler of " + devnode + ": " + message);
  }
  handlers[devnode] = handler;
}

EmulatedBus::EmulatedBus() : impl_(std::make_unique<Impl>()) {
  impl_->testbed = umockdev_testbed_new();
  gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
  impl_->root = root;
  g_free(root);
  mkdir((impl_->root + "/dev").c_str(), 0755);
}

EmulatedBus::~EmulatedBus() {
  for (auto& [devnode, handler] : impl_->handlers)
    g_signal_handlers_disconnect_by_data(handler, impl_.get());
  g_object_unref(impl_->testbed);
  for (auto& [devnode, handler] : impl_->handlers)
    g_object_unref(handler);
}

struct EmulatedMouse::Impl {
  Impl(EmulatedBus::Impl& bus_, Identity identity_, std::shared_ptr<MouseModel> model_)
      : bus(bus_), identity(identity_), model(std::move(model_)) {}

  EmulatedBus::Impl& bus;
  Identity identity;
  std::shared_ptr<MouseModel> model;
  int port = 0;
  bool plugged = false;
  std::string usbPath;
  std::vector<Interface> interfaces;
  // Leaf lock for the vendor node's PTY, which the model's input sink writes to under the model's lock.
  std::mutex ptyMutex;
  int vendorMaster = -1;

  std::string Add(const char* subsystem, const std::string& name, const std::string& parent,
                  const std::vector<std::string>& attributes, const std::vector<std::string>& properties) {
    std::vector<gchar*> attrs;
    std::vector<gchar*> props;
    attrs.reserve(attributes.size() + 1);
    props.reserve(properties.size() + 1);
    for (const std::string& a : attributes)
      attrs.push_back(const_cast<gchar*>(a.c_str()));
    for (const std::string& p : properties)
      props.push_back(const_cast<gchar*>(p.c_str()));
    attrs.push_back(nullptr);
    props.push_back(nullptr);
    gchar* path = umockdev_testbed_add_devicev(bus.testbed, subsystem, name.c_str(),
                                               parent.empty() ? nullptr : parent.c_str(), attrs.data(), props.data());
    if (!path) Fail("cannot add " + name);
    std::string result = path;
    g_free(path);
    return result;
  }

  // A raw-mode PTY with a symlink at the node's path; the node's handles are its slave side.
  int CreatePty(const std::string& devnode) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) Fail("openpty failed");
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    const std::string link = bus.root + devnode;
    unlink(link.c_str());
    if (symlink(name, link.c_str()) != 0) Fail("cannot link " + link);
    return master;
  }

  // The records of one plug-in, parents first; each add sends its "add" uevent.
  void CreateRecords() {
    const std::string usbName = Format("1-%d", port);
    usbPath = Add("usb", "pci0000:00/0000:00:14.0/usb1/" + usbName, "",
                  {"idVendor", Format("%04x", identity.vendorId), "idProduct", Format("%04x", identity.productId),
                   "bcdDevice", "0105", "manufacturer", "Tarnwell", "product", "QM4 Gaming Mouse", "busnum", "1",
                   "devnum", Format("%d", port)},
                  {"DEVTYPE", "usb_device", "PRODUCT", Format("%x/%x/105", identity.vendorId, identity.productId),
                   "BUSNUM", "001", "DEVNUM", Format("%03d", port)});
    interfaces.clear();
    const int count = identity.vendorCollections ? 2 : 1;
    for (int number = 0; number < count; ++number) {
      Interface in;
      in.number = number;
      in.vendor = number == 1;
      const char* protocol = in.vendor ? "00" : "02";
      in.interfacePath = Add("usb", Format("%s:1.%d", usbName.c_str(), number), usbPath,
                             {"bInterfaceNumber", Format("%02x", number), "bInterfaceClass", "03", "bInterfaceSubClass",
                              in.vendor ? "00" : "01", "bInterfaceProtocol", protocol},
                             {"DEVTYPE", "usb_interface", "INTERFACE", Format("3/%d/%s", in.vendor ? 0 : 1, protocol)});
      int hidId = 0;
      {
        std::lock_guard lock(bus.mutex);
        hidId = bus.nextHidId++;
      }
      const std::string hidName = Format("0003:%04X:%04X.%04X", identity.vendorId, identity.productId, hidId);
      in.hidPath =
          Add("hid", hidName, in.interfacePath, {},
              {"HID_ID", Format("0003:%08X:%08X", identity.vendorId, identity.productId), "HID_NAME",
               "Tarnwell QM4 Gaming Mouse", "HID_PHYS", Format("usb-0000:00:14.0-%d/input%d", port, number), "HID_UNIQ",
               "", "MODALIAS", Format("hid:b0003g0001v0000%04Xp0000%04X", identity.vendorId, identity.productId)});
      const std::span<const std::uint8_t> descriptor = in.vendor ? std::span<const std::uint8_t>(kVendorDescriptor)
                                                                 : std::span<const std::uint8_t>(kMouseDescriptor);
      umockdev_testbed_set_attribute_binary(bus.testbed, in.hidPath.c_str(), "report_descriptor",
                                            const_cast<guint8*>(descriptor.data()),
                                            static_cast<gint>(descriptor.size()));

      // The node exists and answers before its "add" uevent goes out, as after udev has processed it.
      in.minor = bus.TakeMinor();
      in.devnode = Format("/dev/hidraw%d", in.minor);
      bus.Attach(in.devnode);
      in.master = CreatePty(in.devnode);
      bus.Publish(in.devnode,
                  NodeOwner{model, model->Generation(), 0, in.vendor, identity.vendorId, identity.productId});
      in.rawPath = Add("hidraw", Format("hidraw/hidraw%d", in.minor), in.hidPath,
                       {"dev", Format("%d:%d", kHidrawMajor, in.minor)},
                       {"DEVNAME", in.devnode, "MAJOR", Format("%d", kHidrawMajor), "MINOR", Format("%d", in.minor)});
      // hidapi reads the report descriptor through the node's "device" link to its hid parent.
      umockdev_testbed_set_attribute_link(bus.testbed, in.rawPath.c_str(), "device", ("../../../" + hidName).c_str());
      if (in.vendor) {
        std::lock_guard lock(ptyMutex);
        vendorMaster = in.master;
      }
      interfaces.push_back(std::move(in));
    }
  }

  // Hang-up first (a blocked read wakes), then "remove" uevents children first while the records still exist, then
  // the records themselves, each hidraw node on its own.
  void RemoveRecords() {
    {
      std::lock_guard lock(ptyMutex);
      vendorMaster = -1;
    }
    for (Interface& in : interfaces) {
      bus.Withdraw(in.devnode, in.minor);
      close(in.master);
      in.master = -1;
    }
    for (auto it = interfaces.rbegin(); it != interfaces.rend(); ++it) {
      umockdev_testbed_uevent(bus.testbed, it->rawPath.c_str(), "remove");
      umockdev_testbed_uevent(bus.testbed, it->hidPath.c_str(), "remove");
      umockdev_testbed_uevent(bus.testbed, it->interfacePath.c_str(), "remove");
    }
    umockdev_testbed_uevent(bus.testbed, usbPath.c_str(), "remove");
    for (auto it = interfaces.rbegin(); it != interfaces.rend(); ++it) {
      umockdev_testbed_remove_device(bus.testbed, it->rawPath.c_str());
      unlink((bus.root + it->devnode).c_str());
      umockdev_testbed_remove_device(bus.testbed, it->hidPath.c_str());
      umockdev_testbed_remove_device(bus.testbed, it->interfacePath.c_str());
    }
    umockdev_testbed_remove_device(bus.testbed, usbPath.c_str());
    interfaces.clear();
  }
};

EmulatedMouse::EmulatedMouse(EmulatedBus& bus) : EmulatedMouse(bus, Identity{}) {}

EmulatedMouse::EmulatedMouse(EmulatedBus& bus, Identity identity)
    : EmulatedMouse(bus, identity, std::make_shared<MouseModel>()) {}

EmulatedMouse::EmulatedMouse(EmulatedBus& bus, Identity identity, std::shared_ptr<MouseModel> model)
    : impl_(std::make_unique<Impl>(bus.impl(), identity, std::move(model))) {
  {
    std::lock_guard lock(bus.impl().mutex);
    impl_->port = bus.impl().nextPort++;
  }
  Impl* impl = impl_.get();
  impl->model->SetInputSink([impl](const MouseModel::InputReport& report) {
    std::lock_guard lock(impl->ptyMutex);
    if (impl->vendorMaster < 0) return;
    // One write per report, so one read of the report's size returns exactly it.
    [[maybe_unused]] const ssize_t written = write(impl->vendorMaster, report.data(), report.size());
  });
  impl->model->Plug();
  impl->plugged = true;
  impl->CreateRecords();
}

EmulatedMouse::~EmulatedMouse() {
  impl_->model->SetInputSink(nullptr);
  if (impl_->plugged) impl_->RemoveRecords();
}

MouseModel& EmulatedMouse::model() {
  return *impl_->model;
}

void EmulatedMouse::Unplug() {
  if (!impl_->plugged) return;
  impl_->plugged = false;
  impl_->model->Unplug();
  impl_->RemoveRecords();
}

void EmulatedMouse::Plug() {
  if (impl_->plugged) return;
  impl_->plugged = true;
  impl_->model->Plug();
  impl_->CreateRecords();
}

bool EmulatedMouse::Plugged() const {
  return impl_->plugged;
}

std::string EmulatedMouse::VendorNode() const {
  for (const Interface& in : impl_->interfaces)
    if (in.vendor) return in.devnode;
  return "";
}

std::string EmulatedMouse::VendorDevpath() const {
  for (const Interface& in : impl_->interfaces)
    if (in.vendor) return in.rawPath.substr(std::strlen("/sys"));
  return "";
}

bool EmulatedMouse::SetVendorNodeMode(mode_t mode) {
  const std::string node = VendorNode();
  return !node.empty() && chmod((impl_->bus.root + node).c_str(), mode) == 0;
}

void EmulatedMouse::SetNodeTags(const std::string& tags) {
  for (const Interface& in : impl_->interfaces) {
    for (const char* key : {"TAGS", "CURRENT_TAGS"})
      umockdev_testbed_set_property(impl_->bus.testbed, in.rawPath.c_str(), key, tags.c_str());
  }
}

void EmulatedMouse::FailNextIoctls(int calls, int error) {
  impl_->model->FailNextCalls(calls, {device::HidResult::failed, error});
}

int CountThreads() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

int CountDescriptorsButSockets() {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind("socket:", 0) != 0) ++count;
  }
  return count;
}

bool BypassesFileModes() {
  constexpr int kDacOverride = 1;  // CAP_DAC_OVERRIDE
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> kDacOverride) & 1;
  }
  return false;
}

int RunCurrentTestWithoutDacCapabilities() {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0 || access("/usr/bin/setpriv", X_OK) != 0) return -1;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    unsetenv("UMOCKDEV_DIR");  // the child builds its own testbed
    execl("/usr/bin/setpriv", "setpriv", "--inh-caps=-dac_override,-dac_read_search",
          "--bounding-set=-dac_override,-dac_read_search", self, filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void RunUnderUmockdevPreload(char** argv) {
  signal(SIGHUP, SIG_IGN);
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload && std::strstr(preload, "libumockdev-preload")) return;
  std::string value = "libumockdev-preload.so.0";
  if (preload && *preload) value += std::string(":") + preload;
  setenv("LD_PRELOAD", value.c_str(), 1);
  // AddressSanitizer refuses to start when another library is preloaded ahead of its runtime, unless told not to.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  if (asan.find("verify_asan_link_order") == std::string::npos) {
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
  }
  execv("/proc/self/exe", argv);
  std::perror("re-executing under the umockdev preload");
  std::_Exit(127);
}

}  // namespace qm4::testing
