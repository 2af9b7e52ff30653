// "FIXED CPI": a modal pop-up that picks an X and a Y CPI value, together or separately, for a fixed-CPI button.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QSlider;

namespace qm4::ui {

// The X and Y values of the last "OK", read by the Button Mapping page right after the dialog ends with OK.
// Both 0 until the first "OK".
extern std::int32_t fixedCpiX;
extern std::int32_t fixedCpiY;

// The FIXED CPI dialog; opens at 400 x 400 every time and ends with OK only through its "OK" button.
class CFixedCPI : public QDialog {
  Q_OBJECT

 public:
  explicit CFixedCPI(QWidget* parent = nullptr);
  ~CFixedCPI() override;

  // Reads one edit box, clamps its value to 1..40000, shows it back in that box and on its slider, and in linked
  // mode carries it to the other axis.
  void CommitFixedCpiEdit(QLineEdit* edit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnSliderMoved(QSlider* slider, int position);
  void OnXySettingsClicked();
  void OnOk();
  // Checkbox and both edit boxes into xySeparate_ and the two values.
  void ReadControls();
  // Both edit boxes from the two values.
  void RefreshEdits();
  static void SetSliderQuietly(QSlider* slider, int value);

  QCheckBox* xySettings_ = nullptr;
  std::int32_t xySeparate_ = 0;
  QSlider* xSlider_ = nullptr;
  QSlider* ySlider_ = nullptr;
  QLineEdit* xEdit_ = nullptr;
  QLineEdit* yEdit_ = nullptr;
  std::int32_t xValue_ = 400;
  std::int32_t yValue_ = 400;
};

}  // namespace qm4::ui
