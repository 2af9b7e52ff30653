// Dialog-unit conversion for the tool's fixed layouts.
#include "ui/controls/dialog_units.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace qm4::ui {

QFont DialogFont() {
  QFont font = QApplication::font();
  // Only the size changes; the family and style stay those of the application font.
  font.setPointSize(8);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  // The average width comes from the 52 letters, rounded as the dialog manager rounds it.
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The width of the 52 letters divided by 26 is twice the average width, and the +1 then /2
  // rounds half up. For example, 312 px gives 12 and then 6, while 338 px gives 13 and then 7.
  baseX_ = (letters / 26 + 1) / 2;
  baseY_ = metrics.height();
}

QRect DialogUnits::Map(int x, int y, int width, int height) const {
  const int left = MapX(x);
  const int top = MapY(y);
  // The width is the mapped right edge minus the mapped left edge, so neighbouring controls share
  // edges without rounding gaps. With baseX 6, x = 3 and width = 3 give left 4 and right 9, so the
  // width is 5, not MapX(3) = 4.
  return QRect(left, top, MapX(x + width) - left, MapY(y + height) - top);
}

QSize DialogUnits::MapSize(int width, int height) const {
  return QSize(MapX(width), MapY(height));
}

void DialogUnits::Place(QWidget* widget, int x, int y, int width, int height) const {
  widget->setGeometry(Map(x, y, width, height));
}

void PlaceFitting(const DialogUnits& units, QWidget* widget, int x, int y, int width, int height, int roomRight) {
  QRect rect = units.Map(x, y, width, height);
  // The room up to roomRight, or up to the template's own right edge if that is further; it is
  // never narrower than the template width.
  const int widest = std::max(rect.width(), units.MapX(std::max(roomRight, x + width)) - rect.x());
  // A control without height-for-width grows to its size hint but no further than widest. A
  // height-for-width control keeps the template width.
  if (!widget->hasHeightForWidth()) rect.setWidth(std::min(std::max(rect.width(), widget->sizeHint().width()), widest));
  if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->sizeHint().width() > rect.width()) {
    label->setWordWrap(true);
  }
  const int needed = widget->hasHeightForWidth() ? widget->heightForWidth(rect.width()) : widget->sizeHint().height();
  // The extra height is split about the centre, with the bottom taking the odd pixel: 5 px more
  // moves the top up 2 and the bottom down 3.
  if (needed > rect.height()) rect.adjust(0, -(needed - rect.height()) / 2, 0, (needed - rect.height() + 1) / 2);
  widget->setGeometry(rect);
}

void PlaceCombo(const DialogUnits& units, QComboBox* combo, int x, int y, int width, int roomRight) {
  // A height of 1 serves only to map x and y; the closed box's height comes from its size hint.
  QRect rect = units.Map(x, y, width, 1);
  const int widest = units.MapX(roomRight) - rect.x();
  // The box is never narrower than the template width, and it widens toward its size hint only as
  // far as roomRight allows.
  rect.setWidth(std::max(rect.width(), std::min(combo->sizeHint().width(), widest)));
  combo->setGeometry(rect.x(), rect.y(), rect.width(), combo->sizeHint().height());
}

}  // namespace qm4::ui
