// Dialog-unit layout: converts the dialog templates' positions to pixels from the dialog font's average character
// width and height, as the dialog manager does.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace qm4::ui {

// The font every window and page of the tool uses: the desktop's sans-serif face at 8 points.
QFont DialogFont();

// Converts dialog units to pixels for one font.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font = DialogFont());

  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }
  int MapX(int x) const { return x * baseX_ / 4; }
  int MapY(int y) const { return y * baseY_ / 8; }
  QRect Map(int x, int y, int width, int height) const;
  QSize MapSize(int width, int height) const;

  // Places a child widget at a template rectangle.
  void Place(QWidget* widget, int x, int y, int width, int height) const;

 private:
  int baseX_;
  int baseY_;
};

}  // namespace qm4::ui
