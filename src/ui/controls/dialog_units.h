// Dialog-unit layout: converts the dialog templates' positions to pixels from the dialog font's average character
// width and height, as the dialog manager does.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QComboBox;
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

// Places a control at its template rectangle so that its text is never clipped: it grows to the right up to
// roomRight (dialog units; where the next control starts), then, for a label, wraps; any height it needs is added
// about its centre.
void PlaceFitting(const DialogUnits& units, QWidget* widget, int x, int y, int width, int height, int roomRight);

// Places a drop-down list: the template height is that of the open list, so the closed box keeps its own height; it
// widens to show its longest item as far as roomRight allows.
void PlaceCombo(const DialogUnits& units, QComboBox* combo, int x, int y, int width, int roomRight);

}  // namespace qm4::ui
