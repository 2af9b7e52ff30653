// The window while another program holds the mouse: its status names that program, it reads the mouse once the
// other lets go, and closing it meanwhile does not wait for the other.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <fstream>
#include <optional>
#include <string>

#include "app/app_fixture.h"
#include "support/lock_holding_process.h"
#include "support/temp_dir.h"

namespace qm4::testing {
namespace {

// The virtual mouse names a temporary file as its node, which a child process holds.
class LockWaitWindowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::ofstream(node).put('x');
    mouse.SetLockPath(node);
    holder.emplace(node);
    ASSERT_TRUE(holder->holding());
    waitingText = QStringLiteral("Waiting for qm4-holder (pid %1), which is using the mouse\u2026").arg(holder->pid());
  }
  void TearDown() override {
    holder.reset();
    AppTest::TearDown();
  }

  TempDir dir;
  const std::string node = dir / "hidraw3";
  std::optional<LockHoldingProcess> holder;
  QString waitingText;
};

TEST_F(LockWaitWindowTest, TheStatusNamesTheHolderUntilItLetsGoThenTheMouseIsRead) {
  window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
  ASSERT_TRUE(WaitUntil([&] { return window->StatusText() == waitingText; }, 10000))
      << window->StatusText().toStdString();
  EXPECT_FALSE(Find("1060")->isEnabled());
  EXPECT_TRUE(mouse.Frames().empty()) << "asked the mouse while another program held it";

  holder->Release();
  Settle();
  EXPECT_EQ(window->StatusText(), QStringLiteral("Mouse connected."));
  EXPECT_EQ(g_config, Decoded(mouse.StoredBlock()));
}

TEST_F(LockWaitWindowTest, ClosingWhileAnotherProgramHoldsTheMouseEndsAtOnce) {
  window = std::make_unique<app::CUpdaterDlg>(&mouse.hotplug());
  ASSERT_TRUE(WaitUntil([&] { return window->StatusText() == waitingText; }, 10000))
      << window->StatusText().toStdString();
  QElapsedTimer closing;
  closing.start();
  window.reset();
  EXPECT_LT(closing.elapsed(), 1000);
  EXPECT_TRUE(holder->holding());
}

}  // namespace
}  // namespace qm4::testing
