// The Basic page's CPI level editor: each level's X and Y sliders and boxes, the page values they show, linked or
// separate axes, and how a box is read, committed and stepped by the wheel.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>

#include "config/mouse_config.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWheelEvent;
class QWidget;

namespace qm4::ui {

// Edits the page values of the four CPI levels through controls it places on the Basic page, writing each edit into
// g_config and re-evaluating "APPLY". The page keeps the level radios, labels and swatches and the other options, and
// hands the editor the Enter key, background presses and the wheel. User-interface thread only.
class CpiLevelEditor final : public QObject {
 public:
  // Creates the rows' "X:" and "Y:" captions, sliders and boxes as children of page; xySettings is the page's
  // "X/Y Settings" check box, whose clicks the editor handles.
  CpiLevelEditor(QWidget* page, QCheckBox* xySettings);
  // Stops watching the controls, which outlive the editor.
  ~CpiLevelEditor() override;

  QSlider* Slider(int level, bool isY) const;
  QLineEdit* Box(int level, bool isY) const;

  // Slider ranges, the initial values 400, 800, 1600 and 3200 on both axes, shown.
  void SetInitialState();
  // The CPI steps of loading: the mode from level 1's flag, each value clamped and its slider moved. The boxes show
  // them at the next PushPageValues.
  void Load(const MouseConfig& config);
  // One level's values into a record: x and y (low 16 bits), flag 1 when they differ.
  void StoreLevel(int level, MouseConfig& config) const;
  // Enables or disables "X/Y Settings", the sliders and the boxes.
  void EnableControls(bool enable);
  // Shows or hides one level's captions, sliders and boxes.
  void SetRowVisible(int level, bool visible);

  // Page values -> boxes and "X/Y Settings".
  void PushPageValues();
  // Boxes and "X/Y Settings" -> page values. False when a box held no number (the user has been told).
  bool PullPageValues();
  // Normalises one CPI box's text and carries it to its slider, g_config and, in linked mode, the other axis.
  void CommitCpiEdit(QLineEdit* box);

  // Enter on the page: commits the focused box, if any, then PushPageValues.
  void OnEnterKey();
  // A left press on the page's background: commits the focused box, if any, then PushPageValues.
  void OnBackgroundPress();
  // The wheel over the page: steps the box under the pointer or goes to the focused slider. False when neither took it.
  bool OnPageWheel(QWheelEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The editor's controls of one level.
  struct Row {
    QLabel* xCaption = nullptr;
    QSlider* xSlider = nullptr;
    QLineEdit* xBox = nullptr;
    QLabel* yCaption = nullptr;
    QSlider* ySlider = nullptr;
    QLineEdit* yBox = nullptr;
  };
  // Where a box sits: its level and axis.
  struct BoxRef {
    int level = -1;
    bool isY = false;
  };

  BoxRef FindBox(const QObject* box) const;
  std::uint32_t& Value(int level, bool isY);
  static void MoveSlider(QSlider* slider, int position);
  // Replaces a box's text as a text change: the text-change handling runs once, whether or not the text differs.
  void SetBoxText(QLineEdit* box, const QString& text);
  QLineEdit* FocusedBox() const;

  void OnSliderMoved(int level, bool isY);
  void OnBoxTextChanged(QLineEdit* box);
  void CommitOnFocusChange(QLineEdit* box);
  bool HandleWheel(QWheelEvent* event);
  void OnXySettingsClicked();

  QWidget* page_;
  QCheckBox* xySettings_;
  std::array<Row, kCpiLevelCount> rows_{};
  std::array<std::uint32_t, kCpiLevelCount> xValue_{};
  std::array<std::uint32_t, kCpiLevelCount> yValue_{};
  int xyMode_ = 0;
  // Depth of PushPageValues / PullPageValues in progress: box text changes are not handled meanwhile.
  int exchanging_ = 0;
  // Off while the controls are off: the focus that leaves a box being disabled, or lands on one about to be, commits
  // nothing.
  bool focusCommits_ = true;
};

}  // namespace qm4::ui
