// The self-painted label: solid fill plus an optional centred text in its own font.
#include "ui/controls/color_swatch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace qm4::ui {

namespace {

struct NamedColor {
  std::uint32_t bgr;
  const char* name;
};
constexpr NamedColor kNamedColors[] = {
    {0x000000, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "black")},
    {0xFFFFFF, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "white")},
    {0x0000FF, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "red")},
    {0x00FF00, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "green")},
    {0xFF0000, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "blue")},
    {0x00FFFF, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "yellow")},
    {0xFFFF00, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "cyan")},
    {0xFF00FF, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "magenta")},
    {0x808080, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "grey")},
    {0xF0F0F0, QT_TRANSLATE_NOOP("qm4::ui::CKivStatic", "light grey")},
};

// The label as a screen reader sees it: a graphic whose name is computed on every query, so it follows the fields the
// owner sets directly.
class SwatchAccessible final : public QAccessibleWidget {
 public:
  explicit SwatchAccessible(CKivStatic* label) : QAccessibleWidget(label, QAccessible::Graphic) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return static_cast<const CKivStatic*>(widget())->SpokenText();
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* SwatchAccessibleFactory(const QString&, QObject* object) {
  if (auto* label = qobject_cast<CKivStatic*>(object)) return new SwatchAccessible(label);
  return nullptr;
}

}  // namespace

CKivStatic::CKivStatic(QWidget* parent) : QWidget(parent) {
  // Installed before the first label can be asked for; Qt owns the interfaces the factory makes.
  static const bool factoryInstalled = (QAccessible::installFactory(&SwatchAccessibleFactory), true);
  Q_UNUSED(factoryInstalled);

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

QString CKivStatic::ColorName(std::uint32_t bgr) {
  bgr &= 0xFFFFFF;
  for (const NamedColor& color : kNamedColors) {
    if (color.bgr == bgr) return QCoreApplication::translate("qm4::ui::CKivStatic", color.name);
  }
  return ToQColor(bgr).name(QColor::HexRgb).toUpper();
}

QString CKivStatic::SpokenText() const {
  QString looks = ColorName(backColor);
  if (currentIndex >= 0 && currentIndex < texts.size() && !texts.at(currentIndex).isEmpty())
    looks = QCoreApplication::translate("qm4::ui::CKivStatic", "%1 on %2").arg(texts.at(currentIndex), looks);
  return accessibleName().isEmpty()
             ? looks
             : QCoreApplication::translate("qm4::ui::CKivStatic", "%1: %2").arg(accessibleName(), looks);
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
