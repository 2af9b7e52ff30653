// A mouse whose nodes exist but refuse this user: the tool says so once, stays disabled and never crashes.
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "app_fixture.h"
#include "support/modal_helpers.h"

namespace qm4::testing {
namespace {

class PermissionsTest : public AppTest {
 protected:
  MessageBoxAnswerer answerer;
  const std::vector<QString>& shown = answerer.texts;
};

TEST_F(PermissionsTest, AccessDeniedIsToldOnceWithTheFixAndTheWindowStaysDisabled) {
  mouse.SetOpenError(device::OpenError::accessDenied);

  Open();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], app::AccessDeniedText());
  EXPECT_TRUE(shown[0].contains("udev rule"));
  EXPECT_TRUE(shown[0].contains("plug it back in"));
  EXPECT_FALSE(Find<QTabWidget>("1060")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("1043")->isEnabled());
  EXPECT_TRUE(Find<QLabel>("1027")->text().isEmpty());
  EXPECT_EQ(device::g_deviceFound, 0);

  // Every later attempt to open the mouse meets the same refusal without a second message.
  Find("1043")->setEnabled(true);
  Find<QPushButton>("1043")->click();
  Settle();
  Find("1039")->setEnabled(true);
  Find<QPushButton>("1039")->click();
  Settle();
  mouse.Unplug();
  DeliverNotices();
  mouse.Plug();
  DeliverNotices();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(device::g_deviceFound, 0);
}

TEST_F(PermissionsTest, OnceTheRuleGrantsAccessAReplugBringsTheMouseUp) {
  mouse.SetOpenError(device::OpenError::accessDenied);
  Open();

  mouse.SetOpenError(device::OpenError::none);
  mouse.Unplug();
  DeliverNotices();
  mouse.Plug();
  DeliverNotices();

  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(device::g_deviceFound, 1);
  EXPECT_EQ(Find<QLabel>("1027")->text(), "V1.05");
  EXPECT_TRUE(Find<QTabWidget>("1060")->isEnabled());
}

TEST_F(PermissionsTest, OtherOpenFailuresStaySilent) {
  mouse.SetOpenError(device::OpenError::failed);

  Open();

  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(Find<QTabWidget>("1060")->isEnabled());
}

}  // namespace
}  // namespace qm4::testing
