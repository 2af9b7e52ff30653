// The Advanced Sensor page. Each control writes its field of g_config as the user changes it and re-evaluates
// "APPLY"; the two hidden checkboxes only carry their bits through loading and storing.
#include "ui/pages/advanced_sensor_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <array>
#include <optional>

#include "ui/controls/accessibility.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/number_text.h"
#include "ui/controls/utf16_view.h"

namespace qm4::ui {

namespace {

// Page template, in dialog units.
constexpr int kPageWidth = 424;
constexpr int kPageHeight = 316;

constexpr int kAngleMin = kMinAngleTuning;
constexpr int kAngleMax = kMaxAngleTuning;

// One combo item and the sensorTuning code it stands for.
struct TuningItem {
  const char* text;
  std::uint8_t code;
};

// CPI downshift tuning, bits 2..3 of sensorTuning; with no selection the code is 0.
constexpr std::array<TuningItem, 4> kDownshiftItems = {{
    {QT_TRANSLATE_NOOP("qm4::ui::CSupportDlg", "Force Off"), 2},
    {QT_TRANSLATE_NOOP("qm4::ui::CSupportDlg", "Light Timer Only"), 3},
    {QT_TRANSLATE_NOOP("qm4::ui::CSupportDlg", "Medium Timer Only"), 1},
    {QT_TRANSLATE_NOOP("qm4::ui::CSupportDlg", "Default"), 0},
}};
constexpr int kDownshiftDefaultIndex = 3;
constexpr std::uint8_t kDownshiftNoSelectionCode = 0;

// Smoothing tuning, bits 0..1 of sensorTuning; code 3 is shown as "Force Off", and no selection stores 2.
constexpr std::array<TuningItem, 3> kSmoothingItems = {{
    {QT_TRANSLATE_NOOP("qm4::ui::CSupportDlg", "Force Off"), 2},
    {QT_TRANSLATE_NOOP("qm4::ui::CSupportDlg", "Ripple Control Off"), 0},
    {QT_TRANSLATE_NOOP("qm4::ui::CSupportDlg", "Ripple Control On"), 1},
}};
constexpr std::uint8_t kSmoothingNoSelectionCode = 2;

template <std::size_t N>
std::uint8_t CodeOf(const std::array<TuningItem, N>& items, int index, std::uint8_t none) {
  return index >= 0 && index < static_cast<int>(N) ? items[static_cast<std::size_t>(index)].code : none;
}

template <std::size_t N>
int IndexOf(const std::array<TuningItem, N>& items, std::uint8_t code, int fallback) {
  for (std::size_t i = 0; i < N; ++i) {
    if (items[i].code == code) return static_cast<int>(i);
  }
  return fallback;
}

QCheckBox* MakeCheck(QWidget* parent, const char* id, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(id));
  return box;
}

QLabel* MakeLabel(QWidget* parent, const char* id, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(id));
  return label;
}

void SetFlagBit(std::uint8_t& flags, std::uint8_t bit, bool on) {
  flags = on ? static_cast<std::uint8_t>(flags | bit) : static_cast<std::uint8_t>(flags & ~bit);
}

}  // namespace

CSupportDlg::CSupportDlg(QWidget* parent) : TabPage(parent) {
  const DialogUnits units(font());
  resize(units.MapSize(kPageWidth, kPageHeight));

  QLabel* downshiftCaption =
      MakeLabel(this, "1081", QCoreApplication::translate("qm4::ui::CSupportDlg", "CPI Downshift Tuning"));
  PlaceFitting(units, downshiftCaption, 21, 25, 84, 8, 104);
  downshiftCombo_ = new QComboBox(this);
  downshiftCombo_->setObjectName(QStringLiteral("1082"));
  PlaceCombo(units, downshiftCombo_, 106, 23, 80, 200);

  QLabel* smoothingCaption =
      MakeLabel(this, "1083", QCoreApplication::translate("qm4::ui::CSupportDlg", "Smoothing Tuning"));
  PlaceFitting(units, smoothingCaption, 21, 46, 84, 8, 104);
  smoothingCombo_ = new QComboBox(this);
  smoothingCombo_->setObjectName(QStringLiteral("1084"));
  for (const TuningItem& item : kSmoothingItems)
    smoothingCombo_->addItem(QCoreApplication::translate("qm4::ui::CSupportDlg", item.text));
  PlaceCombo(units, smoothingCombo_, 106, 44, 81, 200);

  jitterCheck_ = MakeCheck(this, "1030", QCoreApplication::translate("qm4::ui::CSupportDlg", "Motion Jitter Filter"));
  PlaceFitting(units, jitterCheck_, 203, 45, 73, 10, kPageWidth - 4);
  motionSyncCheck_ = MakeCheck(this, "1028", QCoreApplication::translate("qm4::ui::CSupportDlg", "Motion Sync"));
  PlaceFitting(units, motionSyncCheck_, 21, 70, 54, 10, 104);
  forceMaxFpsCheck_ =
      MakeCheck(this, "1032", QCoreApplication::translate("qm4::ui::CSupportDlg", "Force max Sensor fps"));
  PlaceFitting(units, forceMaxFpsCheck_, 106, 70, 84, 10, 200);
  glassModeCheck_ = MakeCheck(this, "1031", QCoreApplication::translate("qm4::ui::CSupportDlg", "Sensor Glass Mode"));
  PlaceFitting(units, glassModeCheck_, 203, 70, 79, 10, kPageWidth - 4);

  QLabel* angleCaption =
      MakeLabel(this, "1049", QCoreApplication::translate("qm4::ui::CSupportDlg", "Sensor Angle Tuning"));
  PlaceFitting(units, angleCaption, 21, 106, 76, 8, 99);
  angleSlider_ = new QSlider(Qt::Horizontal, this);
  angleSlider_->setObjectName(QStringLiteral("1038"));
  units.Place(angleSlider_, 101, 101, 138, 15);
  angleEdit_ = new QLineEdit(this);
  angleEdit_->setObjectName(QStringLiteral("1025"));
  units.Place(angleEdit_, 267, 101, 41, 14);

  // Screen-reader names from the captions beside the controls; the check boxes speak their own texts. A combo box is
  // named by the caption it is the buddy of, as Qt tells the desktop's screen readers.
  downshiftCaption->setBuddy(downshiftCombo_);
  smoothingCaption->setBuddy(smoothingCombo_);
  SetAccessibleText(downshiftCombo_, downshiftCaption->text());
  SetAccessibleText(smoothingCombo_, smoothingCaption->text());
  const QString angleRange =
      QCoreApplication::translate("qm4::ui::CSupportDlg", "%1 to %2").arg(kAngleMin).arg(kAngleMax);
  SetAccessibleText(angleSlider_, angleCaption->text(), angleRange);
  SetAccessibleText(angleEdit_, angleCaption->text(), angleRange);
  ChainTabOrder({downshiftCombo_, smoothingCombo_, jitterCheck_, motionSyncCheck_, forceMaxFpsCheck_, glassModeCheck_,
                 angleSlider_, angleEdit_});

  // Initial state, before any load.
  for (const TuningItem& item : kDownshiftItems)
    downshiftCombo_->addItem(QCoreApplication::translate("qm4::ui::CSupportDlg", item.text));
  downshiftCombo_->setCurrentIndex(kDownshiftDefaultIndex);
  smoothingCombo_->setCurrentIndex(0);
  jitterCheck_->hide();
  glassModeCheck_->hide();
  forceMaxFpsCheck_->show();
  angleSlider_->setRange(kAngleMin, kAngleMax);
  angleSlider_->setValue(0);

  // A change made with the mouse, the keyboard or an accessible action (which toggles a box or steps a list without a
  // click or an activation) is an edit; LoadFromConfig blocks these signals.
  connect(motionSyncCheck_, &QCheckBox::toggled, this, &CSupportDlg::OnMotionSyncClicked);
  connect(forceMaxFpsCheck_, &QCheckBox::toggled, this, &CSupportDlg::OnForceMaxFpsClicked);
  connect(downshiftCombo_, &QComboBox::currentIndexChanged, this, &CSupportDlg::OnTuningComboChanged);
  connect(smoothingCombo_, &QComboBox::currentIndexChanged, this, &CSupportDlg::OnTuningComboChanged);
  connect(angleSlider_, &QSlider::valueChanged, this, &CSupportDlg::OnSliderMoved);
  // A key, wheel, click or release that leaves the position where it was still counts as the user moving it.
  connect(angleSlider_, &QSlider::actionTriggered, this, [this] {
    if (angleSlider_->sliderPosition() == angleSlider_->value()) OnSliderMoved();
  });
  connect(angleSlider_, &QSlider::sliderReleased, this, &CSupportDlg::OnSliderMoved);
  // Raised for the page's own writes as well as for typing; LoadFromConfig relies on that.
  connect(angleEdit_, &QLineEdit::textChanged, this, &CSupportDlg::OnEditChanged);
}

CSupportDlg::~CSupportDlg() = default;

void CSupportDlg::LoadFromConfig() {
  const QSignalBlocker motionSyncBlocker(motionSyncCheck_);
  const QSignalBlocker forceMaxFpsBlocker(forceMaxFpsCheck_);
  const QSignalBlocker smoothingBlocker(smoothingCombo_);
  const QSignalBlocker downshiftBlocker(downshiftCombo_);
  motionSyncCheck_->setChecked(g_config.motionSync == 1);
  motionSyncFlag = motionSyncCheck_->isChecked() ? 1 : 0;
  jitterCheck_->setChecked((g_config.filterFlags & kMotionJitterFilterBit) != 0);
  forceMaxFpsCheck_->setChecked(g_config.forceMaxFps == 1);

  const int angle = g_config.angleTuning;
  angleTuningValue = angle >= kAngleMin && angle <= kAngleMax ? angle : 0;
  SetSliderPosition(angleTuningValue);

  // Smoothing code 3 has no item of its own and shows as "Force Off".
  smoothingCombo_->setCurrentIndex(IndexOf(kSmoothingItems, g_config.sensorTuning & 0x03, 0));
  downshiftCombo_->setCurrentIndex(IndexOf(kDownshiftItems, (g_config.sensorTuning >> 2) & 0x03, 0));

  motionSyncCheck_->setChecked(motionSyncFlag == 1);
  // A change of the text runs the typed-text handling, which puts a replaced -128 into g_config.
  angleEdit_->setText(QString::number(angleTuningValue));
}

void CSupportDlg::StoreToConfig(MouseConfig& config) {
  config.motionSync = motionSyncCheck_->isChecked() ? 1 : 0;
  config.glassMode = glassModeCheck_->isChecked() ? 1 : 0;
  SetFlagBit(config.filterFlags, kMotionJitterFilterBit, jitterCheck_->isChecked());
  config.forceMaxFps = forceMaxFpsCheck_->isChecked() ? 1 : 0;
  config.angleTuning = static_cast<std::int8_t>(angleSlider_->value());
  config.sensorTuning = static_cast<std::uint8_t>((config.sensorTuning & 0xF0) | TuningBits());
}

void CSupportDlg::EnableControls(bool enable) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{motionSyncCheck_, glassModeCheck_, jitterCheck_, forceMaxFpsCheck_, angleSlider_,
                                       angleEdit_, downshiftCombo_, smoothingCombo_}) {
    control->setEnabled(enable);
  }
}

std::uint8_t CSupportDlg::TuningBits() const {
  const std::uint8_t downshift = CodeOf(kDownshiftItems, downshiftCombo_->currentIndex(), kDownshiftNoSelectionCode);
  const std::uint8_t smoothing = CodeOf(kSmoothingItems, smoothingCombo_->currentIndex(), kSmoothingNoSelectionCode);
  return static_cast<std::uint8_t>(4 * downshift + smoothing);
}

void CSupportDlg::SetSliderPosition(int value) {
  const QSignalBlocker blocker(angleSlider_);
  angleSlider_->setValue(value);
}

void CSupportDlg::OnMotionSyncClicked() {
  motionSyncFlag = motionSyncCheck_->isChecked() ? 1 : 0;
  g_config.motionSync = static_cast<std::uint8_t>(motionSyncFlag);
  UpdateApplyState();
}

void CSupportDlg::OnForceMaxFpsClicked() {
  g_config.forceMaxFps = forceMaxFpsCheck_->isChecked() ? 1 : 0;
  UpdateApplyState();
}

void CSupportDlg::OnTuningComboChanged() {
  g_config.sensorTuning = static_cast<std::uint8_t>((g_config.sensorTuning & 0xF0) | TuningBits());
  UpdateApplyState();
}

void CSupportDlg::OnSliderMoved() {
  angleTuningValue = angleSlider_->value();
  g_config.angleTuning = static_cast<std::int8_t>(angleTuningValue);
  angleEdit_->setText(QString::number(angleTuningValue));
  UpdateApplyState();
}

void CSupportDlg::OnEditChanged() {
  const QString text = angleEdit_->text();
  const std::optional<int> value = ReadAngleTuning(Utf16View(text));
  if (!value) return;  // empty or a lone "-": room to type a negative number
  angleTuningValue = *value;
  g_config.angleTuning = static_cast<std::int8_t>(angleTuningValue);
  SetSliderPosition(angleTuningValue);
  const QString shown = QString::number(angleTuningValue);
  if (shown != text) angleEdit_->setText(shown);
  UpdateApplyState();
}

}  // namespace qm4::ui
