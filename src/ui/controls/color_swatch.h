// CKivStatic: a label that paints itself (placeholder until the control is built).
#pragma once

#include <QWidget>

namespace qm4::ui {

// A self-painted label: a solid fill and an optional centred text.
class CKivStatic : public QWidget {
  Q_OBJECT

 public:
  explicit CKivStatic(QWidget* parent = nullptr);
  ~CKivStatic() override;
};

}  // namespace qm4::ui
