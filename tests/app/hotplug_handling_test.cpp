// Arrival and removal of the mouse: the path rule, one arrival and one removal per mouse, and what each leaves.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "app/app_fixture.h"
#include "device/commands.h"
#include "device/device_ids.h"
#include "device/event_listener.h"

namespace qm4::testing {
namespace {

using app::CUpdaterDlg;
using device::DeviceNotice;

std::string Hex(std::uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(id));
  return text;
}

// Replaces {V} and {P} with the mouse's vendor and product ID in upper-case hex; {v} and {p} in lower case.
std::string Path(std::string pattern) {
  std::string lowerV = Hex(device::kVendorId), lowerP = Hex(device::kProductId);
  std::transform(lowerV.begin(), lowerV.end(), lowerV.begin(), ::tolower);
  std::transform(lowerP.begin(), lowerP.end(), lowerP.begin(), ::tolower);
  const std::pair<const char*, std::string> fields[] = {
      {"{V}", Hex(device::kVendorId)}, {"{P}", Hex(device::kProductId)}, {"{v}", lowerV}, {"{p}", lowerP}};
  for (const auto& [key, value] : fields) {
    for (std::size_t at; (at = pattern.find(key)) != std::string::npos;)
      pattern.replace(at, 3, value);
  }
  return pattern;
}

TEST(PathMatchesMouse, NeedsTheExactVendorAndProductPartOfTheHidId) {
  const struct {
    const char* pattern;
    bool matches;
  } cases[] = {
      {"/devices/pci0000:00/usb1/1-2/1-2:1.2/0003:{V}:{P}.0007/hidraw/hidraw4", true},
      {"/devices/pci0000:00/usb1/1-2/1-2:1.2/0003:{v}:{p}.0007/hidraw/hidraw4", false},
      {"/devices/virtual/misc/uhid/0003:{V}:FFFF.0001/hidraw/hidraw0", false},
      {"/devices/virtual/misc/uhid/0003:FFFF:{P}.0001/hidraw/hidraw0", false},
      {"/devices/virtual/misc/uhid/0003:{V}:1234.{P}/hidraw/hidraw0", false},  // the IDs elsewhere in the HID id
      {"/{P}/{V}", false},
      {"x{V}{P}", false},
      {"/{V}:{P}/0003:FFFF:FFFF.0001", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const std::string path = Path(c.pattern);
    EXPECT_EQ(CUpdaterDlg::PathMatchesMouse(path), c.matches) << path;
  }
}

// Fixture for arrival and removal, delivered through the window's notice socket.
class HotplugTest : public AppTest {
 protected:
  int CountSleeps(int ms) const {
    const std::vector<int> sleeps = sleeper.sleeps();
    return static_cast<int>(std::count(sleeps.begin(), sleeps.end(), ms));
  }
  bool AllEnabled() const {
    const std::vector<QWidget*> controls = SwitchedControls();
    return std::all_of(controls.begin(), controls.end(), [](const QWidget* control) { return control->isEnabled(); });
  }
};

TEST_F(HotplugTest, UnplugAndReplugAreOneRemovalAndOneArrival) {
  Open();
  g_config.pollingDivisor = 32;  // an edit not applied yet
  UpdateApplyState();

  mouse.Unplug();
  DeliverNotices();

  EXPECT_EQ(device::g_deviceFound, 0);
  EXPECT_EQ(Find<QLabel>("1027")->text(), "");
  for (QWidget* control : SwitchedControls())
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_FALSE(Find("1043")->isEnabled());
  EXPECT_EQ(g_config.pollingDivisor, 32);

  // While the mouse was away it changed: another firmware and settings.
  mouse.SetFirmwareVersion(0x0210);
  MouseConfig changed = Decoded(mouse.StoredBlock());
  changed.liftOffDistance = 2;
  ConfigBlock block = mouse.StoredBlock();
  EncodeConfig(changed, block);
  mouse.SetStoredBlock(block);
  sleeper.clear();
  mouse.ClearFrames();

  mouse.Plug();
  DeliverNotices();

  EXPECT_EQ(CountSleeps(900), 1);
  EXPECT_EQ(sleeper.sleeps().front(), 900);
  EXPECT_EQ(SentCommands(device::kCmdDeviceInfo), 1);
  EXPECT_EQ(SentCommands(device::kCmdReadBlock), 1);
  EXPECT_EQ(device::g_deviceFound, 1);
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V2.10");
  EXPECT_TRUE(AllEnabled());
  EXPECT_FALSE(Find("1043")->isEnabled());
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_EQ(g_appliedConfig, g_config);
  EXPECT_TRUE(device::EventListenerRunning());
}

TEST_F(HotplugTest, ArrivalAfterAStartWithoutTheMouseBringsItUp) {
  OpenWithoutMouse();
  EXPECT_FALSE(AllEnabled());

  mouse.Plug();
  DeliverNotices();

  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
  EXPECT_TRUE(AllEnabled());
  EXPECT_FALSE(Find("1043")->isEnabled());
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_FALSE(ConfigsDiffer());
}

TEST_F(HotplugTest, NoticesThatDoNotApplyAreIgnored) {
  Open();
  const std::string mousePath = Path("/devices/usb1/1-2/1-2:1.2/0003:{V}:{P}.0009/hidraw/hidraw4");
  const std::string foreignPath = "/devices/usb1/1-3/1-3:1.0/0003:1D2E:0C07.000A/hidraw/hidraw5";
  sleeper.clear();
  mouse.ClearFrames();

  // A second arrival while the mouse is open, and anything about another device.
  window->HandleDeviceNotice({DeviceNotice::Kind::arrival, mousePath});
  window->HandleDeviceNotice({DeviceNotice::Kind::arrival, foreignPath});
  window->HandleDeviceNotice({DeviceNotice::Kind::removal, foreignPath});
  Settle();
  EXPECT_TRUE(sleeper.sleeps().empty());
  EXPECT_TRUE(mouse.Frames().empty());
  EXPECT_TRUE(AllEnabled());
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");

  // A removal while no mouse is open, such as a late notice of one unplug, changes nothing.
  mouse.Unplug();
  DeliverNotices();
  Find<QLabel>("1027")->setText("V1.05");
  window->HandleDeviceNotice({DeviceNotice::Kind::removal, mousePath});
  Settle();
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
}

TEST_F(HotplugTest, ArrivalOfAMouseThatDoesNotAnswerOffersNothingAsItsSettings) {
  Open();
  mouse.Unplug();
  DeliverNotices();
  g_config.pollingDivisor = 32;
  const MouseConfig edited = g_config;
  mouse.Plug();
  mouse.FailNextCalls(1000, device::HidResult::failed);
  sleeper.clear();

  DeliverNotices();

  // Every attempt of both steps failed: 900, then five 100 ms pauses after each step's five attempts.
  EXPECT_EQ(CountSleeps(900), 1);
  EXPECT_EQ(CountSleeps(100), 10);
  EXPECT_EQ(Find<QLabel>("1027")->text(), "");
  // What the pages hold is never offered as the mouse's settings: nothing can be edited or written, the edit stays
  // pending, and the window says why and offers another read.
  EXPECT_EQ(g_config, edited);
  for (QWidget* control : SwitchedControls())
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_FALSE(Find("1043")->isEnabled());
  EXPECT_EQ(window->StatusText(), "The mouse's settings could not be read.");
  EXPECT_TRUE(Find("readAgain")->isVisibleTo(window.get()));

  mouse.FailNextCalls(0, device::HidResult::failed);
  Find<QPushButton>("readAgain")->click();
  Settle();
  EXPECT_TRUE(AllEnabled());
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
  EXPECT_EQ(window->StatusText(), "Mouse connected.");
  EXPECT_FALSE(Find("readAgain")->isVisibleTo(window.get()));
}

TEST_F(HotplugTest, ArrivalRetriesUntilTheMouseAnswers) {
  Open();
  mouse.Unplug();
  DeliverNotices();
  mouse.Plug();
  // The first device-information request fails; the second gets through.
  mouse.FailNextCalls(1, device::HidResult::failed);
  sleeper.clear();

  DeliverNotices();

  EXPECT_EQ(CountSleeps(100), 1);
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
}

}  // namespace
}  // namespace qm4::testing
