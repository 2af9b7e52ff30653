// HidBackend over hidapi's hidraw backend, with errno sorted into transient and hard failures.
#include "device/backends/hidapi_backend.h"

#include <hidapi/hidapi.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "device/backends/hidraw_read.h"

namespace qm4::device {

namespace {

// errno values that mean the device is busy or not ready for the moment; the retry rules apply to these.
HidResult ClassifyErrno(int error) {
  switch (error) {
    case EPIPE:
    case EPROTO:
    case EIO:
    case ETIMEDOUT:
    case EAGAIN:
      return HidResult::transient;
    default:
      return HidResult::failed;
  }
}

bool IsDenied(int error) {
  return error == EACCES || error == EPERM;
}

// The library's clean-up after a failed open may overwrite errno, so the node's permissions are asked again.
bool Denied(const std::string& path) {
  return access(path.c_str(), R_OK | W_OK) != 0 && IsDenied(errno);
}

// One opened hidraw collection. Feature reports go through hidapi; input reports are read from the hidraw node
// directly, because hidapi offers no way to wake a reader that waits without a timeout.
class HidapiConnection final : public HidConnection {
 public:
  HidapiConnection(hid_device* device, std::string path)
      : device_(device), path_(std::move(path)), cancelFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~HidapiConnection() override {
    if (inputFd_ >= 0) close(inputFd_);
    if (cancelFd_ >= 0) close(cancelFd_);
    hid_close(device_);
  }
  HidapiConnection(const HidapiConnection&) = delete;
  HidapiConnection& operator=(const HidapiConnection&) = delete;

  HidResult SendFeature(std::span<const std::uint8_t> report) override {
    errno = 0;
    const int sent = hid_send_feature_report(device_, report.data(), report.size());
    if (sent < 0) return ClassifyErrno(errno);
    return HidResult::ok;
  }

  HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    errno = 0;
    // The count hidraw returns includes the report ID in byte 0.
    const int got = hid_get_feature_report(device_, report.data(), report.size());
    if (got < 0) return ClassifyErrno(errno);
    if (received) *received = static_cast<std::size_t>(got);
    return HidResult::ok;
  }

  HidResult Read(std::span<std::uint8_t> report, int timeoutMs, std::size_t* received) override {
    if (received) *received = 0;
    // The node is opened for reading on first use, by the one thread that reads; each open file of a hidraw node
    // gets every input report.
    if (inputFd_ < 0) inputFd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return ReadInputReport(inputFd_, cancelFd_, report, timeoutMs, received);
  }

  void CancelRead() override {
    // The counter stays above zero, so every later wait ends at once too.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(cancelFd_, &one, sizeof one);
  }

 private:
  hid_device* device_;
  std::string path_;
  int cancelFd_ = -1;
  int inputFd_ = -1;
};

// The hidapi library, initialised for as long as the backend lives.
class HidapiBackend final : public HidBackend {
 public:
  HidapiBackend() { hid_init(); }
  ~HidapiBackend() override { hid_exit(); }
  HidapiBackend(const HidapiBackend&) = delete;
  HidapiBackend& operator=(const HidapiBackend&) = delete;

  std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    std::vector<HidDeviceEntry> entries;
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (const hid_device_info* info = list; info != nullptr; info = info->next) {
      entries.push_back(HidDeviceEntry{info->path ? info->path : "", info->vendor_id, info->product_id,
                                       info->usage_page, info->usage});
    }
    hid_free_enumeration(list);
    return entries;
  }

  std::unique_ptr<HidConnection> Open(const std::string& path, OpenError* error) override {
    errno = 0;
    hid_device* device = hid_open_path(path.c_str());
    const int openErrno = errno;
    if (!device) {
      if (error) *error = IsDenied(openErrno) || Denied(path) ? OpenError::accessDenied : OpenError::failed;
      return nullptr;
    }
    if (error) *error = OpenError::none;
    return std::make_unique<HidapiConnection>(device, path);
  }

  // hidapi's hidraw backend lists the device node (/dev/hidrawN): every process that opens it opens one inode.
  std::string LockPath(const HidDeviceEntry& entry) override { return entry.path; }
};

}  // namespace

std::unique_ptr<HidBackend> MakeHidapiBackend() {
  return std::make_unique<HidapiBackend>();
}

}  // namespace qm4::device
