// The "  Basic  " page: CPI levels, active level, polling rate, lift-off distance, angle snapping, LED.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "config/mouse_config.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace qm4::ui {

class CKivStatic;

// The Basic tab page.
class CSensorDlg : public QWidget {
  Q_OBJECT

 public:
  explicit CSensorDlg(QWidget* parent = nullptr);
  ~CSensorDlg() override;

  void LoadFromConfig();
  void StoreToConfig(MouseConfig& config);
  void EnableControls(bool enable);
  // The mouse reported another active level (event 2).
  void SetActiveLevelFromDevice(std::uint8_t level);
  // Selects a polling-rate item (0 "125Hz" .. 6 "8000Hz") without running the page's selection handling.
  void SelectPollingIndex(int index);

  // Shows the rows of the levels in use and checks the active level's radio.
  void ShowLevelRows(std::uint8_t count, std::uint8_t active);
  // Page values -> boxes and "X/Y Settings".
  void PushPageValues();
  // Boxes and "X/Y Settings" -> page values. False when a box held no number (the user has been told).
  bool PullPageValues();
  // Normalises one CPI box's text and carries it to its slider, g_config and, in linked mode, the other axis.
  void CommitCpiEdit(QLineEdit* box);
  // Writes g_config, with the newly chosen active level, to the mouse at once.
  void SwitchActiveLevel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The controls of one CPI level row.
  struct LevelRow {
    QRadioButton* radio = nullptr;
    QLabel* label = nullptr;
    CKivStatic* swatch = nullptr;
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

  void CreateControls();
  void SetInitialState();
  void SetTabOrder();

  BoxRef FindBox(const QObject* box) const;
  QLineEdit* Box(int level, bool isY) const;
  QSlider* Slider(int level, bool isY) const;
  std::uint32_t& Value(int level, bool isY);
  bool LinkedMode() const { return xyMode_ == 0; }
  void SetRowVisible(int level, bool visible);
  void CheckOnlyRadio(int level);
  static void MoveSlider(QSlider* slider, int position);
  // Replaces a box's text as a text change: the text-change handling runs once, whether or not the text differs.
  void SetBoxText(QLineEdit* box, const QString& text);
  QLineEdit* FocusedBox() const;

  void OnSliderMoved(int level, bool isY);
  void OnBoxTextChanged(QLineEdit* box);
  void CommitOnFocusChange(QLineEdit* box);
  bool HandleWheel(QWheelEvent* event);
  void OnXySettingsClicked();
  void OnLevelCountChanged();
  void OnPollingChanged();
  void OnLodChanged();
  void OnAngleSnappingClicked();
  void OnLedClicked();
  void OnLevelRadioClicked(int level);
  void OnLevelLabelClicked(int level);
  void SelectLevel(int level);

  std::array<LevelRow, kCpiLevelCount> rows_{};
  std::array<std::uint32_t, kCpiLevelCount> xValue_{};
  std::array<std::uint32_t, kCpiLevelCount> yValue_{};
  int xyMode_ = 0;
  // Depth of PushPageValues / PullPageValues in progress: box text changes are not handled meanwhile.
  int exchanging_ = 0;

  QComboBox* pollingList_ = nullptr;
  QComboBox* lodList_ = nullptr;
  QComboBox* levelCountList_ = nullptr;
  QCheckBox* angleSnapping_ = nullptr;
  QCheckBox* ledOff_ = nullptr;
  QCheckBox* xySettings_ = nullptr;
  QCheckBox* rippleControl_ = nullptr;
};

}  // namespace qm4::ui
