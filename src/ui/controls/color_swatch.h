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

// A self-painted label: fills its whole area with backColor and draws texts[currentIndex] centred, no border. A screen
// reader hears its accessibleName, then the text it draws and the colour it fills with, as they are when asked.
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
  // The name a person gives a 0x00BBGGRR colour ("blue"); "#RRGGBB" for a colour without a plain name.
  static QString ColorName(std::uint32_t bgr);
  // What a screen reader says for the label: "accessibleName: text on colour", the parts it has.
  QString SpokenText() const;

 signals:
  // A left-button press on the label; its page decides what that means.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace qm4::ui
