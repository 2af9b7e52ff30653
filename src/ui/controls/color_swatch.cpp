// The self-painted label: solid fill plus an optional centred text in its own font.
#include "ui/controls/color_swatch.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace qm4::ui {

CKivStatic::CKivStatic(QWidget* parent) : QWidget(parent) {
  // Arial with a cell height of 24 px, normal weight, sans-serif fallback where Arial is not installed.
  constexpr int kCellHeight = 24;
  QFont labelFont(QStringLiteral("Arial"));
  labelFont.setPixelSize(kCellHeight);
  labelFont.setWeight(QFont::Normal);
  labelFont.setItalic(false);
  labelFont.setStyleHint(QFont::SansSerif);
  // A pixel size is the em height; the cell (ascent plus descent) is taller, so scale the em until the cell fits.
  const qreal cell = QFontMetricsF(labelFont).height();
  if (cell > 0) labelFont.setPixelSize(std::max(1, qRound(kCellHeight * kCellHeight / cell)));
  setFont(labelFont);
  // Every pixel is painted in paintEvent; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CKivStatic::~CKivStatic() = default;

QColor CKivStatic::ToQColor(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QPoint CKivStatic::TextOrigin(const QRect& rect, const QSize& textSize) {
  // Right and bottom are exclusive edges here, as in the rectangle the label is asked to draw.
  const int left = rect.x();
  const int top = rect.y();
  const int right = rect.x() + rect.width();
  const int bottom = rect.y() + rect.height();
  return QPoint(left + (right - textSize.width() - left) / 2, top + (bottom - textSize.height() - top) / 2);
}

void CKivStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(backColor));
  if (currentIndex < 0 || currentIndex >= texts.size()) return;

  const QString& text = texts.at(currentIndex);
  const QFontMetrics metrics(font());
  const QSize size(metrics.horizontalAdvance(text), metrics.height());
  const QPoint origin = TextOrigin(rect(), size);
  painter.setFont(font());
  painter.setPen(ToQColor(textColor));
  painter.drawText(origin.x(), origin.y() + metrics.ascent(), text);
}

void CKivStatic::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    event->accept();
    emit clicked();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace qm4::ui
