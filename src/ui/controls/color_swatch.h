// CKivStatic: a label that paints itself, used for the Basic page's colour swatches.
#pragma once

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QMouseEvent;
class QPaintEvent;

namespace qm4::ui {

// A self-painted label: fills its whole area with backColor and draws texts[currentIndex] centred, no border.
class CKivStatic : public QWidget {
  Q_OBJECT

 public:
  explicit CKivStatic(QWidget* parent = nullptr);
  ~CKivStatic() override;

  // Set directly by the owner; a change shows at the next repaint (the label does not ask for one).
  QStringList texts;
  int currentIndex = 0;
  std::uint32_t textColor = 0;         // 0x00BBGGRR
  std::uint32_t backColor = 0xF0F0F0;  // 0x00BBGGRR

  // Converts a 0x00BBGGRR value to a QColor.
  static QColor ToQColor(std::uint32_t bgr);
  // Top-left corner of a text of the given size centred in rect; integer division rounds toward zero, so a text wider
  // than rect starts left of it.
  static QPoint TextOrigin(const QRect& rect, const QSize& textSize);

 signals:
  // A left-button press on the label; its page decides what that means.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace qm4::ui
