// Events the mouse reports by itself: what each does to the copies and the Basic page, carried by the real
// listener thread on the virtual mouse.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <array>

#include "app/app_fixture.h"
#include "device/event_listener.h"
#include "ui/pages/basic_page.h"

namespace qm4::testing {
namespace {

using Report = std::array<std::uint8_t, 8>;
using Event = std::pair<std::uint8_t, std::uint8_t>;

// Fixture: a window on the mouse with its listener running and every handled event recorded.
class DeviceEventsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Open();
    spy = std::make_unique<QSignalSpy>(window.get(), &app::CUpdaterDlg::deviceEventHandled);
  }
  void TearDown() override {
    spy.reset();
    AppTest::TearDown();
  }

  std::vector<Event> Handled() const {
    std::vector<Event> events;
    for (const QList<QVariant>& args : *spy)
      events.emplace_back(args[0].value<std::uint8_t>(), args[1].value<std::uint8_t>());
    return events;
  }
  bool WaitForEvents(std::size_t count) {
    return WaitUntil([&] { return static_cast<std::size_t>(spy->count()) >= count; });
  }
  QComboBox* PollingList() const { return window->basicPage()->findChild<QComboBox*>(QStringLiteral("1085")); }

  std::unique_ptr<QSignalSpy> spy;
};

TEST_F(DeviceEventsTest, EachEventChangesOnlyWhatItReports) {
  const struct {
    std::uint8_t code, payload;
    int activeLevel;   // -1: unchanged
    int divisor;       // -1: unchanged
    int pollingIndex;  // -1: unchanged
  } cases[] = {
      {2, 1, 1, -1, -1},  {2, 3, 3, -1, -1},  {6, 8, -1, 8, 3},      {6, 1, -1, 1, 6},
      {6, 64, -1, 64, 0}, {6, 3, -1, -1, -1}, {0xB4, 2, -1, -1, -1}, {5, 1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.code) << "/" << int(c.payload));
    g_config.activeCpiLevel = g_appliedConfig.activeCpiLevel = 0;
    g_config.pollingDivisor = g_appliedConfig.pollingDivisor = 16;
    PollingList()->setCurrentIndex(2);
    // A pending edit elsewhere, with "APPLY" off: an event must not re-evaluate it.
    g_config.liftOffDistance = g_appliedConfig.liftOffDistance + 1;
    Find("1043")->setEnabled(false);

    window->HandleDeviceEvent(c.code, c.payload);

    const int level = c.activeLevel < 0 ? 0 : c.activeLevel;
    const int divisor = c.divisor < 0 ? 16 : c.divisor;
    EXPECT_EQ(g_config.activeCpiLevel, level);
    EXPECT_EQ(g_appliedConfig.activeCpiLevel, level);
    EXPECT_EQ(g_config.pollingDivisor, divisor);
    EXPECT_EQ(g_appliedConfig.pollingDivisor, divisor);
    EXPECT_EQ(PollingList()->currentIndex(), c.pollingIndex < 0 ? 2 : c.pollingIndex);
    EXPECT_FALSE(Find("1043")->isEnabled());
  }
}

TEST_F(DeviceEventsTest, ListenerDeliversTheMousesReportsInOrder) {
  mouse.PressCpiButton();  // level 2 -> 3
  mouse.SetPollingDivisor(4);
  mouse.SendInputReport({4, 2, 1, 0, 0, 0, 0, 0});  // another report ID
  mouse.SendInputReport({3, 5, 1, 0, 0, 0, 0, 0});  // a code nobody handles
  mouse.SendInputReport({3, 0xB4, 7, 0, 0, 0, 0, 0});
  mouse.PressCpiButton();  // level 3 -> 0

  ASSERT_TRUE(WaitForEvents(4));
  EXPECT_EQ(Handled(), (std::vector<Event>{{2, 3}, {6, 4}, {0xB4, 7}, {2, 0}}));
  EXPECT_EQ(g_config.activeCpiLevel, 0);
  EXPECT_EQ(g_appliedConfig.activeCpiLevel, 0);
  EXPECT_EQ(g_appliedConfig.pollingDivisor, 4);
  EXPECT_EQ(PollingList()->currentIndex(), 4);
  EXPECT_FALSE(Find("1043")->isEnabled());
}

TEST_F(DeviceEventsTest, ReplugReplacesTheListenerWithoutLosingOrDoublingEvents) {
  mouse.Unplug();
  DeliverNotices();
  mouse.Plug();
  DeliverNotices();
  ASSERT_TRUE(device::EventListenerRunning());
  ASSERT_EQ(mouse.OpenConnectionCount(), 2);  // the configuration and the new event collection, nothing older

  mouse.PressCpiButton();
  mouse.SetPollingDivisor(2);

  ASSERT_TRUE(WaitForEvents(2));
  // Give a doubled delivery the time to show.
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Handled(), (std::vector<Event>{{2, 3}, {6, 2}}));
}

TEST_F(DeviceEventsTest, DestroyingTheWindowStopsTheListenerFirst) {
  ASSERT_TRUE(device::EventListenerRunning());
  for (int i = 0; i < 3; ++i)
    mouse.PressCpiButton();
  WaitUntil([&] { return spy->count() >= 1; });

  spy.reset();
  window.reset();

  EXPECT_FALSE(device::EventListenerRunning());
  EXPECT_EQ(ui::g_mainWindow, nullptr);
  mouse.PressCpiButton();
  // Anything still queued for the old window is dropped.
  WaitUntil([] { return false; }, 200);
}

}  // namespace
}  // namespace qm4::testing
