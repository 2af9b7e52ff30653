// A window kept at a fixed size: no maximize hint, and neither maximizing nor full screen changes its size or state.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "ui/controls/fixed_size_window.h"

namespace qm4::ui {
namespace {

TEST(FixedSizeWindowTest, RefusesEveryWayOfGrowing) {
  struct Case {
    const char* what;
    void (*grow)(QWidget&);
  };
  const Case cases[] = {
      {"showMaximized", [](QWidget& w) { w.showMaximized(); }},
      {"showFullScreen", [](QWidget& w) { w.showFullScreen(); }},
      {"setWindowState", [](QWidget& w) { w.setWindowState(Qt::WindowMaximized); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(320, 240);
    KeepFixedSize(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.minimumSize(), QSize(320, 240));
    EXPECT_EQ(window.maximumSize(), QSize(320, 240));

    c.grow(window);
    QTest::qWait(0);
    EXPECT_FALSE(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    EXPECT_EQ(window.size(), QSize(320, 240));
  }
}

}  // namespace
}  // namespace qm4::ui
