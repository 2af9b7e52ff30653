// Dialog-unit conversion for the tool's fixed layouts.
#include "ui/controls/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace qm4::ui {

QFont DialogFont() {
  QFont font = QApplication::font();
  font.setPointSize(8);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  // The average width comes from the 52 letters, rounded as the dialog manager rounds it.
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX_ = (letters / 26 + 1) / 2;
  baseY_ = metrics.height();
}

QRect DialogUnits::Map(int x, int y, int width, int height) const {
  const int left = MapX(x);
  const int top = MapY(y);
  return QRect(left, top, MapX(x + width) - left, MapY(y + height) - top);
}

QSize DialogUnits::MapSize(int width, int height) const {
  return QSize(MapX(width), MapY(height));
}

void DialogUnits::Place(QWidget* widget, int x, int y, int width, int height) const {
  widget->setGeometry(Map(x, y, width, height));
}

}  // namespace qm4::ui
