// The hidraw input wait on a pipe standing in for the node: reports, cancel, timeout, hang-up, and signals that
// interrupt the wait.
#include "device/backends/hidraw_read.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

namespace qm4::device {
namespace {

std::atomic<int> g_signalsHandled{0};

void CountSignal(int) {
  g_signalsHandled.fetch_add(1);
}

// A pipe for the reports (non-blocking read end, as the node is opened) and a pipe for the cancel.
class HidrawReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(node, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(cancel, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(node[0], F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    for (int fd : {node[0], node[1], cancel[0], cancel[1]})
      if (fd >= 0) close(fd);
  }
  void CloseWriter() {
    close(node[1]);
    node[1] = -1;
  }
  void Write(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(write(node[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  struct Outcome {
    HidResult result;
    std::vector<std::uint8_t> bytes;
  };
  Outcome Read(int timeoutMs) {
    std::array<std::uint8_t, 8> report{};
    std::size_t received = 99;
    const HidResult result = ReadInputReport(node[0], cancel[0], report, timeoutMs, &received);
    return {result, std::vector<std::uint8_t>(report.begin(), report.begin() + static_cast<long>(received))};
  }

  int node[2] = {-1, -1};
  int cancel[2] = {-1, -1};
};

TEST_F(HidrawReadTest, EachWayAWaitEnds) {
  const std::vector<std::uint8_t> report = {3, 2, 1, 0, 0, 0, 0, 0};
  enum class Before { aReport, aCancel, nothing, hangUp, reportThenHangUp };
  const struct Case {
    const char* name;
    Before before;
    int timeoutMs;
    HidResult result;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"a report", Before::aReport, -1, HidResult::ok, report},
      {"cancelled", Before::aCancel, -1, HidResult::ok, {}},
      {"timed out", Before::nothing, 20, HidResult::ok, {}},
      {"zero timeout", Before::nothing, 0, HidResult::ok, {}},
      {"hang-up", Before::hangUp, -1, HidResult::failed, {}},
      {"report before the hang-up", Before::reportThenHangUp, -1, HidResult::ok, report},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.before == Before::aReport || c.before == Before::reportThenHangUp) Write(report);
    if (c.before == Before::hangUp || c.before == Before::reportThenHangUp) CloseWriter();
    if (c.before == Before::aCancel) {
      ASSERT_EQ(write(cancel[1], "x", 1), 1);
    }
    const Outcome outcome = Read(c.timeoutMs);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.bytes, c.bytes);
  }
  // After the last report the hung-up node ends the wait as failed.
  EXPECT_EQ(Read(-1).result, HidResult::failed);
}

// The waiting thread gets signals whose handler was installed without SA_RESTART, so each one makes poll fail with
// EINTR; the wait goes on and returns the report written afterwards, and ends as usual on a cancel or its timeout.
TEST_F(HidrawReadTest, SignalsDoNotEndTheWait) {
  struct sigaction action {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  enum class End { aReport, aCancel, aTimeout };
  for (End end : {End::aReport, End::aCancel, End::aTimeout}) {
    SCOPED_TRACE(static_cast<int>(end));
    TearDown();
    SetUp();
    std::promise<pthread_t> started;
    std::future<pthread_t> readerId = started.get_future();
    std::future<Outcome> outcome = std::async(std::launch::async, [&] {
      started.set_value(pthread_self());
      return Read(end == End::aTimeout ? 150 : -1);
    });
    const pthread_t reader = readerId.get();
    // Signals keep coming until several were handled: at least some land while the reader waits in poll.
    g_signalsHandled = 0;
    for (int i = 0; i < 2000 && g_signalsHandled < 5; ++i) {
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(g_signalsHandled.load(), 5);
    EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the wait ended early";

    if (end == End::aReport) Write({3, 6, 8, 0, 0, 0, 0, 0});
    if (end == End::aCancel) {
      ASSERT_EQ(write(cancel[1], "x", 1), 1);
    }
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const Outcome got = outcome.get();
    EXPECT_EQ(got.result, HidResult::ok);
    EXPECT_EQ(got.bytes,
              end == End::aReport ? std::vector<std::uint8_t>({3, 6, 8, 0, 0, 0, 0, 0}) : std::vector<std::uint8_t>());
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace qm4::device
