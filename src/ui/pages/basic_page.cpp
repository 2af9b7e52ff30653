// The Basic page: the basic sensor options, the level rows' radios, labels and swatches, and the active-level switch
// that writes at once. The CPI values are the CpiLevelEditor's.
#include "ui/pages/basic_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "config/polling_rates.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/color_swatch.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/level_radio.h"
#include "ui/pages/cpi_level_editor.h"
#include "ui/pages/page_host.h"

namespace qm4::ui {
namespace {

// A divisor no item uses shows "1000Hz"; a selection outside the items stores 2.
constexpr int kPollingFallbackIndex = *PollingIndexOf(8);
constexpr std::uint8_t kPollingOutOfRangeDivisor = 2;

constexpr const char* kLodNormalItems[] = {"0.7mm", "1.0mm", "1.2mm", "1.5mm", "1.7mm"};
constexpr const char* kLodGlassItems[] = {"1.0mm", "2.0mm"};
// A picked LOD item is held as a marker until "APPLY" stores its code; a marker never equals a code.
constexpr std::uint8_t kLodMarkers[] = {0xC2, 0xC7, 0xCE, 0xD2, 0xD9};
constexpr std::uint8_t kLodDefaultMarker = 0xC7;

// Swatch colours of levels 1..4 as 0x00BBGGRR: blue, green, yellow, red.
constexpr std::uint32_t kSwatchColors[kCpiLevelCount] = {0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF};

// Resource numbers and template positions (dialog units) of the page's own controls of one level row.
struct RowTemplate {
  const char* radio;
  const char* label;
  const char* swatch;
  int radioY, labelY, swatchY;
};
constexpr RowTemplate kRows[kCpiLevelCount] = {
    {"1062", "1033", "1039", 80, 72, 84},
    {"1067", "1034", "1043", 132, 124, 137},
    {"1068", "1035", "1052", 186, 179, 190},
    {"1069", "1036", "1053", 241, 234, 245},
};

// A check box whose whole rectangle takes clicks, not only its indicator and text.
class PageCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

CSensorDlg::CSensorDlg(QWidget* parent) : TabPage(parent) {
  CreateControls();
  SetTabOrder();
  SetInitialState();
}

CSensorDlg::~CSensorDlg() {
  // The children outlive this object's own members; no focus change while they go may reach the filter.
  for (const LevelRow& row : rows_)
    row.label->removeEventFilter(this);
}

void CSensorDlg::CreateControls() {
  const DialogUnits du(font());
  resize(du.MapSize(418, 334));

  auto makeLabel = [this, &du](const QString& text, const char* id, int x, int y, int w, int h) {
    auto* label = new QLabel(text, this);
    if (id != nullptr) label->setObjectName(QString::fromLatin1(id));
    du.Place(label, x, y, w, h);
    return label;
  };
  auto makeCheck = [this, &du](const QString& text, const char* id, int x, int y, int w, int h) {
    QCheckBox* check = new PageCheckBox(text, this);
    check->setObjectName(QString::fromLatin1(id));
    check->setFocusPolicy(Qt::StrongFocus);
    du.Place(check, x, y, w, h);
    return check;
  };
  auto makeList = [this, &du](const char* id, int x, int y, int w) {
    auto* list = new QComboBox(this);
    list->setObjectName(QString::fromLatin1(id));
    list->setFocusPolicy(Qt::StrongFocus);
    // A drop-down list is as tall as its font needs; the template gives only its place and width.
    const QRect r = du.Map(x, y, w, 12);
    list->setGeometry(r.x(), r.y(), r.width(), std::max(r.height(), list->sizeHint().height()));
    return list;
  };

  QLabel* pollingCaption =
      makeLabel(QCoreApplication::translate("qm4::ui::CSensorDlg", "Polling Rate"), nullptr, 29, 18, 39, 11);
  pollingList_ = makeList("1085", 73, 16, 57);
  angleSnapping_ =
      makeCheck(QCoreApplication::translate("qm4::ui::CSensorDlg", "Angle Snapping"), "1064", 186, 15, 65, 10);
  ledOff_ =
      makeCheck(QCoreApplication::translate("qm4::ui::CSensorDlg", "Disable LED on Lift-Off"), "1066", 271, 16, 87, 10);
  QLabel* lodCaption = makeLabel(QCoreApplication::translate("qm4::ui::CSensorDlg", "LOD"), nullptr, 29, 40, 18, 8);
  lodList_ = makeList("1024", 73, 39, 56);
  QLabel* levelCountCaption =
      makeLabel(QCoreApplication::translate("qm4::ui::CSensorDlg", "CPI Levels"), nullptr, 144, 41, 42, 8);
  levelCountList_ = makeList("1019", 186, 39, 66);
  xySettings_ = makeCheck(QCoreApplication::translate("qm4::ui::CSensorDlg", "X/Y Settings"), "1063", 271, 39, 54, 10);
  rippleControl_ =
      makeCheck(QCoreApplication::translate("qm4::ui::CSensorDlg", "Ripple Control"), "1065", 337, 39, 60, 10);

  for (int level = 0; level < kCpiLevelCount; ++level) {
    const RowTemplate& t = kRows[level];
    LevelRow& row = rows_[level];

    row.radio = new LevelRadio(this);
    row.radio->setObjectName(QString::fromLatin1(t.radio));
    // A tab stop, so the active level can be chosen with Space as well as with a click.
    row.radio->setFocusPolicy(Qt::StrongFocus);
    du.Place(row.radio, 8, t.radioY, 16, 10);

    row.label = makeLabel(QCoreApplication::translate("qm4::ui::CSensorDlg", "CPI %1").arg(level + 1), t.label, 29,
                          t.labelY, 24, 8);
    row.label->installEventFilter(this);

    row.swatch = new CKivStatic(this);
    row.swatch->setObjectName(QString::fromLatin1(t.swatch));
    du.Place(row.swatch, 29, t.swatchY, 15, 8);

    connect(row.radio, &QRadioButton::clicked, this, [this, level] { OnLevelRadioClicked(level); });
    connect(row.swatch, &CKivStatic::clicked, this, [this, level] { OnLevelLabelClicked(level); });
  }
  editor_ = std::make_unique<CpiLevelEditor>(this, xySettings_);

  // Screen-reader names come from the captions beside the controls. Qt names a drop-down list by its current item and
  // hands the desktop's screen readers its caption through the buddy, so each caption is its list's buddy. None of
  // this changes what is shown.
  pollingCaption->setBuddy(pollingList_);
  lodCaption->setBuddy(lodList_);
  levelCountCaption->setBuddy(levelCountList_);
  SetAccessibleText(pollingList_, pollingCaption->text());
  SetAccessibleText(lodList_, lodCaption->text(),
                    QCoreApplication::translate("qm4::ui::CSensorDlg", "Lift-off distance"));
  SetAccessibleText(levelCountList_, levelCountCaption->text(),
                    QCoreApplication::translate("qm4::ui::CSensorDlg", "Number of CPI levels in use"));
  for (int level = 0; level < kCpiLevelCount; ++level) {
    const LevelRow& row = rows_[level];
    const QString levelName = row.label->text();
    SetAccessibleText(row.radio, levelName,
                      QCoreApplication::translate("qm4::ui::CSensorDlg",
                                                  "Active CPI level; choosing it writes to the mouse at once"));
    SetAccessibleText(row.swatch, QCoreApplication::translate("qm4::ui::CSensorDlg", "%1 colour").arg(levelName));
  }

  // A change made with the mouse, the keyboard or an accessible action (which toggles a box or steps a list without a
  // click or an activation) is an edit; the page's own loads block these signals.
  connect(pollingList_, &QComboBox::currentIndexChanged, this, &CSensorDlg::OnPollingChanged);
  connect(lodList_, &QComboBox::currentIndexChanged, this, &CSensorDlg::OnLodChanged);
  // Picking the LOD item already shown is an edit too: it holds the item's marker until "APPLY".
  connect(lodList_, &QComboBox::activated, this, &CSensorDlg::OnLodChanged);
  connect(levelCountList_, &QComboBox::currentIndexChanged, this, &CSensorDlg::OnLevelCountChanged);
  connect(angleSnapping_, &QCheckBox::toggled, this, &CSensorDlg::OnAngleSnappingClicked);
  connect(ledOff_, &QCheckBox::toggled, this, &CSensorDlg::OnLedClicked);
  // "X/Y Settings" is the editor's; "Ripple Control" has no behaviour.
}

void CSensorDlg::SetTabOrder() {
  // Reading order: the options row by row, then each level's radio, X slider and box, Y slider and box.
  std::vector<QWidget*> order = {pollingList_,    angleSnapping_, ledOff_,       lodList_,
                                 levelCountList_, xySettings_,    rippleControl_};
  for (int level = 0; level < kCpiLevelCount; ++level) {
    order.insert(order.end(), std::initializer_list<QWidget*>{rows_[level].radio, editor_->Slider(level, false),
                                                              editor_->Box(level, false), editor_->Slider(level, true),
                                                              editor_->Box(level, true)});
  }
  ChainTabOrder(order);
}

void CSensorDlg::SetInitialState() {
  const QSignalBlocker levelCountBlocker(levelCountList_);
  const QSignalBlocker pollingBlocker(pollingList_);
  const QSignalBlocker lodBlocker(lodList_);
  for (const char* item : {"1", "2", "3", "4"})
    levelCountList_->addItem(QString::fromLatin1(item));
  rippleControl_->hide();
  levelCountList_->setCurrentIndex(3);
  for (const PollingRate& rate : kPollingRates)
    pollingList_->addItem(QString::fromLatin1(rate.label));
  pollingList_->setCurrentIndex(static_cast<int>(kPollingRates.size()) - 1);
  for (const char* item : kLodNormalItems)
    lodList_->addItem(QString::fromLatin1(item));
  lodList_->setCurrentIndex(3);
  for (LevelRow& row : rows_)
    row.radio->show();
  for (int level = 0; level < kCpiLevelCount; ++level)
    rows_[level].swatch->backColor = kSwatchColors[level];
  editor_->SetInitialState();
}

// ---- level rows ----

void CSensorDlg::SetRowVisible(int level, bool visible) {
  const LevelRow& row = rows_[level];
  for (QWidget* w : std::initializer_list<QWidget*>{row.radio, row.label, row.swatch})
    w->setVisible(visible);
  editor_->SetRowVisible(level, visible);
}

void CSensorDlg::CheckOnlyRadio(int level) {
  for (int i = 0; i < kCpiLevelCount; ++i)
    rows_[i].radio->setChecked(i == level);
}

// ---- page data exchange, kept by the editor ----

void CSensorDlg::PushPageValues() {
  editor_->PushPageValues();
}

bool CSensorDlg::PullPageValues() {
  return editor_->PullPageValues();
}

void CSensorDlg::CommitCpiEdit(QLineEdit* box) {
  editor_->CommitCpiEdit(box);
}

// ---- levels in use ----

void CSensorDlg::OnLevelCountChanged() {
  const int count = levelCountList_->currentIndex() + 1;
  ShowLevelRows(static_cast<std::uint8_t>(count), g_config.activeCpiLevel);
  g_config.cpiLevelCount = static_cast<std::uint8_t>(count);
  UpdateApplyState();
}

void CSensorDlg::ShowLevelRows(std::uint8_t count, std::uint8_t active) {
  if (count >= 1 && count <= kCpiLevelCount) {
    if (count == 1) {
      rows_[0].radio->setChecked(true);
      rows_[0].radio->show();
    }
    for (int level = 1; level < kCpiLevelCount; ++level)
      SetRowVisible(level, level < count);
    if (active < kCpiLevelCount) CheckOnlyRadio(active);
  } else {
    for (int level = 0; level < kCpiLevelCount; ++level)
      SetRowVisible(level, true);
    CheckOnlyRadio(1);
  }
  PushPageValues();
}

// ---- basic options ----

void CSensorDlg::OnPollingChanged() {
  const int index = pollingList_->currentIndex();
  g_config.pollingDivisor = index >= 0 && index < static_cast<int>(kPollingRates.size())
                                ? kPollingRates[static_cast<std::size_t>(index)].divisor
                                : kPollingOutOfRangeDivisor;
  UpdateApplyState();
}

void CSensorDlg::OnLodChanged() {
  const auto index = static_cast<std::uint8_t>(lodList_->currentIndex());
  g_config.liftOffDistance = index < std::size(kLodMarkers) ? kLodMarkers[index] : kLodDefaultMarker;
  UpdateApplyState();
}

void CSensorDlg::OnAngleSnappingClicked() {
  g_config.angleSnapping = angleSnapping_->isChecked() ? 1 : 0;
  UpdateApplyState();
}

void CSensorDlg::OnLedClicked() {
  g_config.liftOffLed = ledOff_->isChecked() ? 0 : 1;
  UpdateApplyState();
}

void CSensorDlg::SetPollingFromDevice(std::uint8_t divisor) {
  // A divisor the list does not offer changes nothing.
  const std::optional<int> index = PollingIndexOf(divisor);
  if (!index) return;
  const QSignalBlocker blocker(pollingList_);
  pollingList_->setCurrentIndex(*index);
  g_config.pollingDivisor = divisor;
  g_appliedConfig.pollingDivisor = divisor;
}

// ---- page operations ----

void CSensorDlg::LoadFromConfig() {
  const QSignalBlocker ledBlocker(ledOff_);
  const QSignalBlocker lodBlocker(lodList_);
  const QSignalBlocker angleBlocker(angleSnapping_);
  const QSignalBlocker levelCountBlocker(levelCountList_);
  const QSignalBlocker pollingBlocker(pollingList_);
  ledOff_->setChecked(g_config.liftOffLed != 1);

  lodList_->clear();
  const std::uint8_t lod = g_config.liftOffDistance;
  if (g_config.glassMode == 1) {
    for (const char* item : kLodGlassItems)
      lodList_->addItem(QString::fromLatin1(item));
    lodList_->setCurrentIndex(lod == 1 ? 0 : 1);
  } else {
    for (const char* item : kLodNormalItems)
      lodList_->addItem(QString::fromLatin1(item));
    lodList_->setCurrentIndex(lod <= 4 ? lod : 1);
  }

  angleSnapping_->setChecked(g_config.angleSnapping == 1);

  const std::uint8_t count = g_config.cpiLevelCount;
  levelCountList_->setCurrentIndex(count >= 1 && count <= 3 ? count - 1 : 3);

  pollingList_->setCurrentIndex(PollingIndexOf(g_config.pollingDivisor).value_or(kPollingFallbackIndex));
  if (g_config.glassMode == 1) {
    // Glass mode fixes the rate at 125 Hz on screen; the stored divisor is left alone.
    pollingList_->setCurrentIndex(0);
    pollingList_->setEnabled(false);
  } else {
    pollingList_->setEnabled(true);
  }

  editor_->Load(g_config);
  ShowLevelRows(g_config.cpiLevelCount, g_config.activeCpiLevel);
  PushPageValues();
}

void CSensorDlg::StoreToConfig(MouseConfig& config) {
  PullPageValues();

  // The selection is read against the list that g_config's glass mode selects, which "APPLY" may just have changed.
  const int lodIndex = lodList_->currentIndex();
  if (g_config.glassMode != 1) {
    config.liftOffDistance =
        lodIndex == 0 || (lodIndex >= 2 && lodIndex <= 4) ? static_cast<std::uint8_t>(lodIndex) : 1;
  } else {
    config.liftOffDistance = lodIndex == 1 ? 2 : 1;
  }
  config.angleSnapping = angleSnapping_->isChecked() ? 1 : 0;
  config.liftOffLed = ledOff_->isChecked() ? 0 : 1;

  const int countIndex = levelCountList_->currentIndex();
  if (countIndex >= 0 && countIndex <= 3) config.cpiLevelCount = static_cast<std::uint8_t>(countIndex + 1);
  for (int level = 0; level < kCpiLevelCount; ++level)
    editor_->StoreLevel(level, config);
  for (int level = 0; level < kCpiLevelCount; ++level) {
    if (rows_[level].radio->isChecked()) {
      config.activeCpiLevel = static_cast<std::uint8_t>(level);
      break;
    }
  }
}

void CSensorDlg::EnableControls(bool enable) {
  // The editor first, so that no focus moved by what follows commits a box.
  editor_->EnableControls(enable);
  for (LevelRow& row : rows_) {
    row.radio->setChecked(false);
    row.radio->setEnabled(enable);
  }
  lodList_->setEnabled(enable);
  levelCountList_->setEnabled(enable);
  angleSnapping_->setEnabled(enable);
  ledOff_->setEnabled(enable);
  rippleControl_->setEnabled(enable);
  // Enabling never re-enables a polling list that glass mode or a removal disabled; LoadFromConfig does that.
  if (pollingList_->isEnabledTo(this)) pollingList_->setEnabled(enable);
  PushPageValues();
}

// ---- active level ----

void CSensorDlg::OnLevelRadioClicked(int level) {
  if (rows_[level].radio->isChecked()) SelectLevel(level);
}

void CSensorDlg::OnLevelLabelClicked(int level) {
  if (rows_[level].radio->isChecked()) return;
  rows_[level].radio->setChecked(true);
  SelectLevel(level);
}

void CSensorDlg::SelectLevel(int level) {
  // While the mouse is being written, a level click is refused and the level the mouse holds stays selected.
  if (g_mainWindow != nullptr && g_mainWindow->DeviceBusy()) {
    CheckOnlyRadio(g_config.activeCpiLevel < kCpiLevelCount ? g_config.activeCpiLevel : 1);
    return;
  }
  PullPageValues();
  for (int i = 0; i < kCpiLevelCount; ++i) {
    if (i != level) rows_[i].radio->setChecked(false);
  }
  g_config.activeCpiLevel = static_cast<std::uint8_t>(level);
  const int countIndex = levelCountList_->currentIndex();
  if (countIndex >= 0 && countIndex <= 3) g_config.cpiLevelCount = static_cast<std::uint8_t>(countIndex + 1);
  editor_->StoreLevel(level, g_config);
  SwitchActiveLevel();
}

void CSensorDlg::SwitchActiveLevel() {
  // What goes to the mouse with the level, and what the copies claim while it is written, is the session's rule.
  if (g_mainWindow != nullptr) g_mainWindow->SwitchActiveLevel();
}

void CSensorDlg::SetActiveLevelFromDevice(std::uint8_t level) {
  g_config.activeCpiLevel = level;
  g_appliedConfig.activeCpiLevel = level;
  int radio = 1;
  if (level == 0) radio = 0;
  if (level == 2) radio = 2;
  if (level == 3) radio = 3;
  CheckOnlyRadio(radio);
}

// ---- events ----

bool CSensorDlg::eventFilter(QObject* watched, QEvent* event) {
  for (int level = 0; level < kCpiLevelCount; ++level) {
    if (watched == rows_[level].label && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      OnLevelLabelClicked(level);
      return true;
    }
  }
  return TabPage::eventFilter(watched, event);
}

void CSensorDlg::OnEnterKey() {
  // Enter commits the focused CPI box; it closes nothing and presses nothing here.
  editor_->OnEnterKey();
}

void CSensorDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    TabPage::mousePressEvent(event);
    return;
  }
  editor_->OnBackgroundPress();
  event->accept();
}

void CSensorDlg::wheelEvent(QWheelEvent* event) {
  if (!editor_->OnPageWheel(event)) event->ignore();
}

}  // namespace qm4::ui
