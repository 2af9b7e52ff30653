// Feeds arbitrary answers to the feature-report transfers and checks their bounds: how many calls, how long the
// waits, and that a sent report comes back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/device_ids.h"
#include "device/transport.h"

namespace {

using qm4::device::HidResult;

// Plays the fuzzer's bytes as answers: per call one byte for the result, then for a read a length and the reply.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Past the end every byte reads as 0xFF; 255 % 3 is 0, so exhausted input answers ok, and a read
  // then gets min(255, buffer size) bytes of 0xFF.
  std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0xFF; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The byte's remainder mod 3 picks the result, e.g. 4 gives transient and 5 gives failed.
HidResult ResultFrom(std::uint8_t b) {
  switch (b % 3) {
    case 0:
      return HidResult::ok;
    case 1:
      return HidResult::transient;
    default:
      return HidResult::failed;
  }
}

// Each send and get adds to the run's shared call count, so the test can bound the retries; Read
// always fails.
class FuzzConnection final : public qm4::device::HidConnection {
 public:
  FuzzConnection(InputReader& input, int& calls) : input_(input), calls_(calls) {}
  HidResult SendFeature(std::span<const std::uint8_t>) override {
    ++calls_;
    return ResultFrom(input_.Next());
  }
  HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    ++calls_;
    const HidResult result = ResultFrom(input_.Next());
    // A transient or failed answer returns before the length byte is taken, so received is left
    // untouched.
    if (result != HidResult::ok) return result;
    const std::size_t length = std::min<std::size_t>(input_.Next(), report.size());
    for (std::size_t i = 0; i < length; ++i)
      report[i] = input_.Next();
    *received = length;
    return result;
  }
  HidResult Read(std::span<std::uint8_t>, int, std::size_t*) override { return HidResult::failed; }
  void CancelRead() override {}

 private:
  InputReader& input_;
  int& calls_;
};

class FuzzBackend final : public qm4::device::HidBackend {
 public:
  FuzzBackend(InputReader& input, int& calls) : input_(input), calls_(calls) {}
  std::vector<qm4::device::HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    return {{"/dev/hidraw0", vendorId, productId, qm4::device::kConfigUsagePage, qm4::device::kConfigUsage}};
  }
  std::unique_ptr<qm4::device::HidConnection> Open(const std::string&, qm4::device::OpenError*) override {
    return std::make_unique<FuzzConnection>(input_, calls_);
  }

 private:
  InputReader& input_;
  int& calls_;
};

// Adds up every wait the transport asks for, and traps on a negative one.
class SummingSleeper final : public qm4::device::Sleeper {
 public:
  void Sleep(int ms) override {
    if (ms < 0) __builtin_trap();
    total += ms;
  }
  long total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  int calls = 0;
  FuzzBackend backend(input, calls);
  SummingSleeper sleeper;
  qm4::device::SetHidBackend(&backend);
  qm4::device::SetSleeper(&sleeper);
  // The backend lists exactly one configuration entry, so the open must return 1 before any
  // transfer is tried.
  if (qm4::device::OpenConfigInterface(qm4::device::kProductId) != 1) __builtin_trap();

  std::vector<std::uint8_t> report(64, 0);
  report[0] = 0xA1;
  report[1] = 0x12;
  const std::vector<std::uint8_t> original = report;
  qm4::device::SendFeatureWithRetry(report.data(), report.size());
  // A send may make at most 4 calls and wait 150 ms in total, and must leave the caller's report
  // unchanged.
  if (report != original || calls > 4 || sleeper.total > 150) __builtin_trap();

  // The counters are cleared so that the read's bounds are measured on their own.
  calls = 0;
  sleeper.total = 0;
  std::vector<std::uint8_t> reply(1041, 0);
  reply[0] = 0xA0;
  const int result = qm4::device::GetFeatureWithRetry(reply.data(), reply.size());
  // The read returns only 0 or 1, within 11 calls and 5500 ms of waits.
  if ((result != 0 && result != 1) || calls > 11 || sleeper.total > 5500) __builtin_trap();

  // Runs before returning, because the backend and sleeper set above are locals of this call.
  qm4::device::ResetTransportState();
  return 0;
}
