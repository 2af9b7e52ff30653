// Retry, double-read and busy-polling rules of the feature-report transport, and the search for the configuration
// collection, against a scripted backend.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "device/device_ids.h"
#include "device/transport.h"
#include "support/recording_sleeper.h"
#include "support/reset.h"

namespace qm4::device {
namespace {

// One scripted answer: the call's result and, for a read, the reply bytes (which may be shorter than the buffer).
struct Answer {
  // Not explicit, so a bare HidResult or {kOk} stands for an Answer in the braced case lists. The
  // reply is empty by default.
  Answer(HidResult r, std::vector<std::uint8_t> bytes = {}) : result(r), reply(std::move(bytes)) {}
  HidResult result;
  std::vector<std::uint8_t> reply;
};

// The answers a connection gives, in order, and what it was asked.
struct Script {
  std::deque<Answer> answers;
  std::vector<std::vector<std::uint8_t>> sent;
  // Counts every send and get, including calls made after the script ran out.
  int calls = 0;
  // Raised by each connection's constructor and lowered by its destructor, so it tells how many
  // connections are open at that moment.
  int liveConnections = 0;
};

// A connection that plays back its script.
class ScriptedConnection final : public HidConnection {
 public:
  // Every connection the backend opens shares one Script, so answers and counts run on across a
  // reopen.
  ScriptedConnection(std::shared_ptr<Script> script, std::string path)
      : script_(std::move(script)), path_(std::move(path)) {
    ++script_->liveConnections;
  }
  ~ScriptedConnection() override { --script_->liveConnections; }
  const std::string& path() const { return path_; }

  HidResult SendFeature(std::span<const std::uint8_t> report) override {
    script_->sent.emplace_back(report.begin(), report.end());
    return Next().result;
  }
  // On ok, the reply is copied over the start of the buffer. Bytes past reply.size() keep what
  // they held, which the restore tests rely on. On any other result, neither the buffer nor
  // *received is touched.
  HidResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    const Answer answer = Next();
    if (answer.result == HidResult::ok) {
      std::copy(answer.reply.begin(), answer.reply.end(), report.begin());
      *received = answer.reply.size();
    }
    return answer.result;
  }
  // The transport under test uses only feature reports, so input reads just fail.
  HidResult Read(std::span<std::uint8_t>, int, std::size_t*) override { return HidResult::failed; }
  void CancelRead() override {}

 private:
  Answer Next() {
    ++script_->calls;
    // An exhausted script answers failed. A transport that asks more often than a case expects
    // therefore sees a failure, and calls still records the extra call.
    if (script_->answers.empty()) return {HidResult::failed, {}};
    Answer answer = script_->answers.front();
    script_->answers.pop_front();
    return answer;
  }

  std::shared_ptr<Script> script_;
  std::string path_;
};

// A collection the scripted backend lists, and how opening it goes.
struct FakeEntry {
  // The defaults describe a matching configuration collection that opens, so {"/dev/hidraw4"}
  // alone is a good candidate.
  FakeEntry(std::string p, std::uint16_t pid = kProductId, std::uint16_t page = kConfigUsagePage,
            std::uint16_t u = kConfigUsage, OpenError error = OpenError::none)
      : path(std::move(p)), productId(pid), usagePage(page), usage(u), openError(error) {}
  std::string path;
  std::uint16_t productId;
  std::uint16_t usagePage;
  std::uint16_t usage;
  OpenError openError;
};

// Lists its entries whatever the filter, so the search's own checks are what decides.
class ScriptedBackend final : public HidBackend {
 public:
  std::vector<FakeEntry> entries;
  std::shared_ptr<Script> script = std::make_shared<Script>();

  std::vector<HidDeviceEntry> Enumerate(std::uint16_t, std::uint16_t) override {
    std::vector<HidDeviceEntry> list;
    for (const auto& e : entries)
      list.push_back({e.path, kVendorId, e.productId, e.usagePage, e.usage});
    return list;
  }
  // An unknown path reports OpenError::failed. A listed path reports its own openError and returns
  // a connection only when that error is none.
  std::unique_ptr<HidConnection> Open(const std::string& path, OpenError* error) override {
    for (const auto& e : entries) {
      if (e.path != path) continue;
      *error = e.openError;
      if (e.openError != OpenError::none) return nullptr;
      return std::make_unique<ScriptedConnection>(script, path);
    }
    *error = OpenError::failed;
    return nullptr;
  }
};

class TransportTest : public ::testing::Test {
 protected:
  // The recording sleeper logs each requested pause instead of sleeping, which makes the exact
  // sleep sequence checkable.
  void SetUp() override {
    testing::ResetProgramState();
    SetHidBackend(&backend_);
    SetSleeper(&sleeper_);
  }
  void TearDown() override { testing::ResetProgramState(); }

  // Opens the one configuration collection and installs the answers it will give.
  void OpenWithAnswers(std::vector<Answer> answers) {
    // Each call opens afresh and installs the answers only after the open. The open therefore uses
    // none of them, and assign drops whatever the previous case left.
    backend_.entries = {{"/dev/hidraw4"}};
    ASSERT_EQ(OpenConfigInterface(kProductId), 1);
    backend_.script->answers.assign(answers.begin(), answers.end());
  }

  ScriptedBackend backend_;
  testing::RecordingSleeper sleeper_;
};

constexpr auto kOk = HidResult::ok;
constexpr auto kTransient = HidResult::transient;
constexpr auto kFailed = HidResult::failed;

// A 64-byte 0xA1 reply with the given status and a marker byte that tells the replies apart.
Answer Reply(std::uint8_t status, std::uint8_t marker = 0) {
  std::vector<std::uint8_t> bytes(64, 0);
  bytes[0] = 0xA1;
  bytes[1] = status;
  bytes[2] = marker;
  return {kOk, bytes};
}

std::vector<Answer> Repeat(const Answer& answer, int times) {
  return std::vector<Answer>(times, answer);
}

std::vector<Answer> Concat(std::initializer_list<std::vector<Answer>> parts) {
  std::vector<Answer> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The sleeps of a mouse that stays busy through all ten polls: 100 before each poll, then 0, 100, ... 900.
std::vector<int> StuckBusySleeps() {
  std::vector<int> sleeps;
  for (int counter = 0; counter < 1000; counter += 100) {
    sleeps.push_back(100);
    sleeps.push_back(counter);
  }
  return sleeps;
}

struct SendCase {
  const char* name;
  std::vector<Answer> answers;
  int result;
  std::vector<int> sleeps;
  int calls;
};

TEST_F(TransportTest, SendRetriesOnlyAfterATransientFirstFailure) {
  const SendCase cases[] = {
      {"delivered at once", {{kOk}}, 1, {}, 1},
      {"transient, succeeds on the second retry", {{kTransient}, {kTransient}, {kOk}}, 1, {50}, 3},
      {"hard failure is not retried", {{kFailed}}, 0, {}, 1},
      {"transient, every retry fails", Repeat({kTransient}, 4), 0, {50, 50, 50}, 4},
      {"retry errors are not judged again", {{kTransient}, {kFailed}, {kOk}}, 1, {50}, 3},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithAnswers(c.answers);
    sleeper_.clear();
    backend_.script->calls = 0;
    backend_.script->sent.clear();
    std::vector<std::uint8_t> report = {0xA1, 0x12, 0, 0, 0x5C};
    const std::vector<std::uint8_t> original = report;

    // Only success versus failure is compared, not the exact nonzero value.
    EXPECT_EQ(SendFeatureWithRetry(report.data(), report.size()) != 0, c.result != 0);
    EXPECT_EQ(sleeper_.sleeps(), c.sleeps);
    EXPECT_EQ(backend_.script->calls, c.calls);
    // The caller's request must come back unchanged, and every retry must send the same bytes as
    // the first attempt.
    EXPECT_EQ(report, original);
    for (const auto& sent : backend_.script->sent)
      EXPECT_EQ(sent, original);
  }
}

struct GetCase {
  const char* name;
  std::vector<Answer> answers;
  int result;
  std::vector<int> sleeps;
  int calls;
  std::uint8_t status;  // byte 1 of the buffer afterwards
  std::uint8_t marker;  // byte 2: which reply the buffer holds
};

TEST_F(TransportTest, GetFollowsTheRetryAndBusyRules) {
  // These cases show the rules. Status 1 or 2 on the first read returns at once. Status 3 starts
  // up to ten polls, and the last reply stays in the buffer even if still busy. After a transient
  // first read, each retry is a pair of reads with only the second judged, and a failed pair is
  // followed by a 50 ms sleep. A retry's reply is never busy-polled. A hard first failure ends the
  // call with no retry.
  const GetCase cases[] = {
      {"done at once", {Reply(1, 7)}, 1, {}, 1, 1, 7},
      {"failed status is returned at once", {Reply(2, 7), Reply(1, 8)}, 1, {}, 1, 2, 7},
      {"busy, done on the third poll",
       {Reply(3, 1), Reply(3, 2), Reply(3, 3), Reply(1, 4)},
       1,
       {100, 0, 100, 100, 100},
       4,
       1,
       4},
      {"stuck busy: ten polls", Repeat(Reply(3, 9), 12), 1, StuckBusySleeps(), 11, 3, 9},
      {"busy, then another status keeps polling without the extra wait",
       {Reply(3, 1), Reply(2, 2), Reply(1, 3)},
       1,
       {100, 100},
       3,
       1,
       3},
      {"busy, every poll fails", Concat({{Reply(3, 1)}, Repeat({kFailed}, 10)}), 0, std::vector<int>(10, 100), 11, 0,
       0},
      {"hard failure is not retried", {{kFailed}, Reply(1, 5)}, 0, {}, 1, 0, 0},
      {"transient: two reads per retry, the second judged", {{kTransient}, Reply(1, 1), Reply(1, 2)}, 1, {}, 3, 1, 2},
      {"transient: a good first read of a pair does not count",
       {{kTransient}, Reply(1, 1), {kTransient}, {kTransient}, Reply(1, 2)},
       1,
       {50},
       5,
       1,
       2},
      {"transient: every retry fails", Concat({{{kTransient}}, Repeat({kFailed}, 6)}), 0, {50, 50, 50}, 7, 0, 0},
      {"transient: no busy polling after a retry", {{kTransient}, Reply(3, 1), Reply(3, 2)}, 1, {}, 3, 3, 2},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithAnswers(c.answers);
    sleeper_.clear();
    backend_.script->calls = 0;
    std::vector<std::uint8_t> report(64, 0);
    report[0] = 0xA1;

    EXPECT_EQ(GetFeatureWithRetry(report.data(), report.size()), c.result);
    EXPECT_EQ(sleeper_.sleeps(), c.sleeps);
    EXPECT_EQ(backend_.script->calls, c.calls);
    if (c.result == 1) {
      EXPECT_EQ(report[1], c.status);
      EXPECT_EQ(report[2], c.marker);
    }
  }
}

// The busy reply's 0xEE at byte 5 must not survive. Before each poll the buffer goes back to the
// caller's request, so byte 5 reads 0x77 and byte 2 reads 0 again.
TEST_F(TransportTest, BusyPollRestoresTheRequestBeforeEachRead) {
  // The second poll answers with two bytes only: the rest of the buffer must be the request, not the busy reply.
  Answer busy = Reply(3, 0xEE);
  busy.reply[5] = 0xEE;
  OpenWithAnswers({busy, {kOk, {0xA1, 1}}});
  std::vector<std::uint8_t> report(64, 0);
  report[0] = 0xA1;
  report[5] = 0x77;

  EXPECT_EQ(GetFeatureWithRetry(report.data(), report.size()), 1);
  EXPECT_EQ(report[1], 1);
  EXPECT_EQ(report[2], 0);
  EXPECT_EQ(report[5], 0x77);
}

// The opposite of the busy poll: the pair's second read lands on what the first read left. So
// marker 0x11 and byte 5 = 0xEE remain, and only byte 1 comes from the short reply.
TEST_F(TransportTest, RetryPairReadsIntoTheSameBufferWithoutRestoring) {
  // The pair's first read fills byte 5; the second answers with two bytes only, so byte 5 shows whether the buffer
  // was put back to the request between the two reads.
  Answer first = Reply(1, 0x11);
  first.reply[5] = 0xEE;
  OpenWithAnswers({{kTransient}, first, {kOk, {0xA1, 1}}});
  std::vector<std::uint8_t> report(64, 0);
  report[0] = 0xA1;
  report[5] = 0x77;

  EXPECT_EQ(GetFeatureWithRetry(report.data(), report.size()), 1);
  EXPECT_EQ(report[1], 1);
  EXPECT_EQ(report[2], 0x11);
  EXPECT_EQ(report[5], 0xEE);
}

// After ResetProgramState no collection is open, so both transfers give 0 at once and never pause.
TEST_F(TransportTest, TransfersFailAtOnceWithoutAHandle) {
  std::uint8_t report[64] = {0xA1, 0x02};
  EXPECT_EQ(SendFeatureWithRetry(report, sizeof report), 0);
  EXPECT_EQ(GetFeatureWithRetry(report, sizeof report), 0);
  EXPECT_TRUE(sleeper_.sleeps().empty());
}

struct OpenCase {
  const char* name;
  std::vector<FakeEntry> entries;
  int result;
  const char* retained;  // path of the retained collection, or null
  bool accessDenied;
};

// The first entry with the right product, usage page and usage that opens is retained. Entries
// that fail to open are skipped. accessDenied ends true only when a match was refused for access.
TEST_F(TransportTest, OpenRetainsTheFirstConfigurationCollectionThatOpens) {
  const OpenCase cases[] = {
      {"event collection first, configuration second",
       {{"/dev/hidraw3", kProductId, kEventUsagePage, kEventUsage}, {"/dev/hidraw4"}},
       1,
       "/dev/hidraw4",
       false},
      {"right usage, other product", {{"/dev/hidraw4", static_cast<std::uint16_t>(kProductId + 1)}}, 0, nullptr, false},
      {"right page, other usage", {{"/dev/hidraw4", kProductId, kConfigUsagePage, 1}}, 0, nullptr, false},
      {"first match fails to open, second opens",
       {{"/dev/hidraw4", kProductId, kConfigUsagePage, kConfigUsage, OpenError::failed}, {"/dev/hidraw5"}},
       1,
       "/dev/hidraw5",
       false},
      {"two matches: the first wins", {{"/dev/hidraw4"}, {"/dev/hidraw5"}}, 1, "/dev/hidraw4", false},
      {"only match denied",
       {{"/dev/hidraw4", kProductId, kConfigUsagePage, kConfigUsage, OpenError::accessDenied}},
       0,
       nullptr,
       true},
      {"nothing present", {}, 0, nullptr, false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ResetProgramState();
    ScriptedBackend backend;
    backend.entries = c.entries;
    SetHidBackend(&backend);
    // Starting from the opposite of the expected value shows that OpenConfigInterface writes the
    // flag in every case, rather than leaving it untouched.
    bool accessDenied = !c.accessDenied;

    EXPECT_EQ(OpenConfigInterface(kProductId, &accessDenied), c.result);
    EXPECT_EQ(accessDenied, c.accessDenied);
    EXPECT_EQ(g_deviceFound, c.result);
    EXPECT_EQ(backend.script->liveConnections, c.result);  // nothing but the retained collection stays open
    if (c.retained) {
      auto* connection = dynamic_cast<ScriptedConnection*>(g_deviceHandle.get());
      ASSERT_NE(connection, nullptr);
      EXPECT_EQ(connection->path(), c.retained);
    } else {
      EXPECT_EQ(g_deviceHandle, nullptr);
    }
    // Drops the retained connection so the next case starts with no connection open.
    g_deviceHandle.reset();
  }
}

// A reopen that finds nothing still closes the earlier handle, so no connection stays live.
// g_deviceFound keeps the 1 from the earlier success, because a failed search does not clear it.
TEST_F(TransportTest, OpenClosesTheEarlierHandleAndLeavesTheFoundFlag) {
  backend_.entries = {{"/dev/hidraw4"}};
  ASSERT_EQ(OpenConfigInterface(kProductId), 1);
  backend_.entries.clear();

  EXPECT_EQ(OpenConfigInterface(kProductId), 0);
  EXPECT_EQ(g_deviceHandle, nullptr);
  EXPECT_EQ(backend_.script->liveConnections, 0);
  EXPECT_EQ(g_deviceFound, 1);
}

}  // namespace
}  // namespace qm4::device
