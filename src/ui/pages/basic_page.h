// The "  Basic  " page: CPI levels, active level, polling rate, lift-off distance, angle snapping, LED.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "config/mouse_config.h"
#include "ui/pages/tab_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QRadioButton;
class QWheelEvent;

namespace qm4::ui {

class CKivStatic;
class CpiLevelEditor;

// The Basic tab page. The CPI values themselves are edited by its CpiLevelEditor; the page holds the options, the
// level rows' radios, labels and swatches, and the level switch that writes at once.
class CSensorDlg : public TabPage {
  Q_OBJECT

 public:
  explicit CSensorDlg(QWidget* parent = nullptr);
  ~CSensorDlg() override;

  void LoadFromConfig();
  void StoreToConfig(MouseConfig& config);
  void EnableControls(bool enable);
  // The mouse reported another active level (event 2).
  void SetActiveLevelFromDevice(std::uint8_t level);
  // The mouse reported another polling rate (event 6): selects its item without the page's selection handling and
  // sets both copies' divisor. A divisor no item uses changes nothing.
  void SetPollingFromDevice(std::uint8_t divisor);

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
  void OnEnterKey() override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The page's own controls of one CPI level row; the editor has the rest.
  struct LevelRow {
    QRadioButton* radio = nullptr;
    QLabel* label = nullptr;
    CKivStatic* swatch = nullptr;
  };

  void CreateControls();
  void SetInitialState();
  void SetTabOrder();

  void SetRowVisible(int level, bool visible);
  void CheckOnlyRadio(int level);

  void OnLevelCountChanged();
  void OnPollingChanged();
  void OnLodChanged();
  void OnAngleSnappingClicked();
  void OnLedClicked();
  void OnLevelRadioClicked(int level);
  void OnLevelLabelClicked(int level);
  void SelectLevel(int level);

  std::array<LevelRow, kCpiLevelCount> rows_{};
  // Destroyed before the controls it watches, which the page's base deletes.
  std::unique_ptr<CpiLevelEditor> editor_;

  QComboBox* pollingList_ = nullptr;
  QComboBox* lodList_ = nullptr;
  QComboBox* levelCountList_ = nullptr;
  QCheckBox* angleSnapping_ = nullptr;
  QCheckBox* ledOff_ = nullptr;
  QCheckBox* xySettings_ = nullptr;
  QCheckBox* rippleControl_ = nullptr;
};

}  // namespace qm4::ui
