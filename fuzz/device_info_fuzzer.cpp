// Feeds any answers to the device-information command and shows the firmware label of what it read: the command
// fills the information only from a reply that says done, and the label is always "V", digits, a point and two
// digits. Input: per transfer one byte for the result, then for a read the reply's length and bytes.
// Seed corpus: fuzz/corpus/device_info.
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "device/commands.h"
#include "device/device_ids.h"
#include "device/transport.h"
#include "support/recording_sleeper.h"

namespace {

using qm4::device::HidResult;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

HidResult ResultFrom(std::uint8_t b) {
  constexpr HidResult kResults[] = {HidResult::ok, HidResult::transient, HidResult::failed};
  return kResults[b % 3];
}

// A configuration collection that answers from the input; the last reply it gave is kept for the check.
class AnsweringConnection final : public qm4::device::HidConnection {
 public:
  AnsweringConnection(Input& input, std::vector<std::uint8_t>& lastReply) : input_(input), lastReply_(lastReply) {}
  HidResult SendFeature(std::span<const std::uint8_t>) override { return ResultFrom(input_.Next()); }
  HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    const HidResult result = ResultFrom(input_.Next());
    if (result != HidResult::ok) return result;
    const std::size_t length = std::min<std::size_t>(input_.Next(), report.size());
    for (std::size_t i = 0; i < length; ++i)
      report[i] = input_.Next();
    *received = length;
    lastReply_.assign(report.begin(), report.end());
    return result;
  }
  HidResult Read(std::span<std::uint8_t>, int, std::size_t*) override { return HidResult::failed; }
  void CancelRead() override {}

 private:
  Input& input_;
  std::vector<std::uint8_t>& lastReply_;
};

class AnsweringBackend final : public qm4::device::HidBackend {
 public:
  AnsweringBackend(Input& input, std::vector<std::uint8_t>& lastReply) : input_(input), lastReply_(lastReply) {}
  std::vector<qm4::device::HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    return {{"/dev/hidraw0", vendorId, productId, qm4::device::kConfigUsagePage, qm4::device::kConfigUsage}};
  }
  std::unique_ptr<qm4::device::HidConnection> Open(const std::string&, qm4::device::OpenError*) override {
    return std::make_unique<AnsweringConnection>(input_, lastReply_);
  }

 private:
  Input& input_;
  std::vector<std::uint8_t>& lastReply_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QRegularExpression label(QStringLiteral("^V\\d+\\.\\d\\d$"));
  Input input(data, size);
  std::vector<std::uint8_t> lastReply;
  AnsweringBackend backend(input, lastReply);
  qm4::testing::RecordingSleeper sleeper;
  qm4::device::SetHidBackend(&backend);
  qm4::device::SetSleeper(&sleeper);
  if (qm4::device::OpenConfigInterface(qm4::device::kProductId) != 1) __builtin_trap();

  qm4::device::DeviceInfo info;
  info.raw.fill(0x5A);
  const qm4::device::DeviceInfo before = info;
  const int result = qm4::device::ReadDeviceInfo(info);
  if (result == qm4::device::kDone) {
    if (lastReply.size() < 30 || lastReply[1] != qm4::device::kStatusDone ||
        !std::equal(info.raw.begin(), info.raw.end(), lastReply.begin() + 16))
      __builtin_trap();
  } else if ((result != qm4::device::kNotDelivered && result != qm4::device::kNoReply) || info.raw != before.raw) {
    __builtin_trap();
  }
  if (!label.match(qm4::app::CUpdaterDlg::FormatFirmwareVersion(info.firmwareVersion())).hasMatch()) __builtin_trap();
  // Every version, not only the ones a reply carried.
  while (!input.Empty()) {
    const std::uint8_t low = input.Next();
    const auto version = static_cast<std::uint16_t>(low | input.Next() << 8);
    if (!label.match(qm4::app::CUpdaterDlg::FormatFirmwareVersion(version)).hasMatch()) __builtin_trap();
  }
  qm4::device::ResetTransportState();
  return 0;
}
