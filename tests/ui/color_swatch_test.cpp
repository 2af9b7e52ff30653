// The self-painted label: fill, centred text position and click reporting.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "ui/controls/color_swatch.h"

namespace qm4::ui {
namespace {

// Every pixel of the label's image has the given colour.
bool AllPixels(const QImage& image, QRgb rgb) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) != (rgb & 0xFFFFFF)) return false;
    }
  }
  return true;
}

TEST(ColorSwatch, FreshLabelPaintsLightGreyEverywhere) {
  CKivStatic label;
  label.resize(30, 16);
  EXPECT_TRUE(AllPixels(label.grab().toImage(), qRgb(240, 240, 240)));
}

TEST(ColorSwatch, FontIsTwentyFourPixelsFromAscentToDescent) {
  CKivStatic label;
  EXPECT_NEAR(QFontMetrics(label.font()).height(), 24, 1);
  EXPECT_EQ(label.font().weight(), QFont::Normal);
  EXPECT_FALSE(label.font().italic());
}

TEST(ColorSwatch, DrawsOnlyTheFillUnlessTheIndexSelectsAText) {
  struct Case {
    QStringList texts;
    int index;
    bool drawsText;
  };
  const Case cases[] = {
      {{}, 0, false},           // no texts: how every swatch of the Basic page looks
      {{"W", "W"}, -1, false},  // below the list
      {{"W", "W"}, 2, false},   // one past the end
      {{"W", "W"}, 1, true},
  };
  for (const Case& c : cases) {
    CKivStatic label;
    label.resize(60, 40);
    label.texts = c.texts;
    label.currentIndex = c.index;
    label.backColor = 0x0000FF;  // 0x00BBGGRR: red
    label.textColor = 0xFF0000;  // blue
    const QImage image = label.grab().toImage();
    EXPECT_EQ(AllPixels(image, qRgb(255, 0, 0)), !c.drawsText) << "index " << c.index;
    if (c.drawsText) {
      // Text pixels in the text colour, the corners still fill.
      bool sawText = false;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
          sawText |= qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 60;
      }
      EXPECT_TRUE(sawText);
      EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    }
  }
}

TEST(ColorSwatch, TextOriginCentresWithTruncatingDivision) {
  struct Case {
    QRect rect;
    QSize text;
    QPoint origin;
  };
  const Case cases[] = {
      {{0, 0, 60, 40}, {20, 10}, {20, 15}},
      {{10, 5, 20, 10}, {50, 12}, {-5, 4}},  // wider and taller than the label: starts left of and above it
      {{0, 0, 10, 10}, {15, 3}, {-2, 3}},    // -5 / 2 rounds toward zero
  };
  for (const Case& c : cases) {
    const QPoint origin = CKivStatic::TextOrigin(c.rect, c.text);
    EXPECT_EQ(origin, c.origin) << c.rect.x() << "," << c.rect.width() << " text " << c.text.width();
  }
  // A wide text stays centred on the label's middle.
  const QPoint wide = CKivStatic::TextOrigin({10, 5, 20, 10}, {50, 12});
  EXPECT_LT(wide.x(), 10);
  EXPECT_EQ(wide.x() + 50 / 2, 10 + 20 / 2);
}

TEST(ColorSwatch, ReportsLeftClicksOnly) {
  CKivStatic label;
  label.resize(20, 10);
  QSignalSpy clicked(&label, &CKivStatic::clicked);
  QTest::mouseClick(&label, Qt::RightButton);
  EXPECT_EQ(clicked.count(), 0);
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace qm4::ui
