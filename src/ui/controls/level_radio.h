// LevelRadio: the radio button of a Basic page level row.
#pragma once

#include <QRadioButton>

namespace qm4::ui {

// A radio button that a click (or Space) always checks, as an automatic radio button does, while its owner unchecks
// the others itself. Its whole rectangle takes clicks. Screen readers meet it as a radio button that can be pressed.
class LevelRadio : public QRadioButton {
  Q_OBJECT

 public:
  explicit LevelRadio(QWidget* parent = nullptr);
  ~LevelRadio() override;

 protected:
  void nextCheckState() override;
  bool hitButton(const QPoint& pos) const override;
};

}  // namespace qm4::ui
