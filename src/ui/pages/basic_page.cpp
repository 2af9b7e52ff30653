// The Basic page: the CPI level editor, the active-level switch that writes at once, and the basic sensor options.
#include "ui/pages/basic_page.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "ui/controls/accessibility.h"
#include "ui/controls/color_swatch.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/number_text.h"
#include "ui/controls/utf16_view.h"
#include "ui/pages/page_host.h"

namespace qm4::ui {
namespace {

constexpr std::uint32_t kInitialCpi[kCpiLevelCount] = {400, 800, 1600, 3200};

// Polling list items and the divisor each stores.
struct PollingItem {
  const char* text;
  std::uint8_t divisor;
};
constexpr PollingItem kPollingItems[] = {{"125Hz", 64}, {"250Hz", 32}, {"500Hz", 16}, {"1000Hz", 8},
                                         {"2000Hz", 4}, {"4000Hz", 2}, {"8000Hz", 1}};
constexpr int kPollingItemCount = static_cast<int>(std::size(kPollingItems));
constexpr int kPolling1000Index = 3;
constexpr std::uint8_t kPollingOutOfRangeDivisor = 2;

constexpr const char* kLodNormalItems[] = {"0.7mm", "1.0mm", "1.2mm", "1.5mm", "1.7mm"};
constexpr const char* kLodGlassItems[] = {"1.0mm", "2.0mm"};
// A picked LOD item is held as a marker until "APPLY" stores its code; a marker never equals a code.
constexpr std::uint8_t kLodMarkers[] = {0xC2, 0xC7, 0xCE, 0xD2, 0xD9};
constexpr std::uint8_t kLodDefaultMarker = 0xC7;

// Swatch colours of levels 1..4 as 0x00BBGGRR: blue, green, yellow, red.
constexpr std::uint32_t kSwatchColors[kCpiLevelCount] = {0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF};

// Resource numbers and template positions (dialog units) of one level row.
struct RowTemplate {
  const char* radio;
  const char* label;
  const char* swatch;
  const char* xCaption;
  const char* xSlider;
  const char* xBox;
  const char* yCaption;
  const char* ySlider;
  const char* yBox;
  int radioY, labelY, swatchY, xCaptionY, xSliderY, xBoxY, yCaptionY, ySliderY, yBoxY;
  int boxX, boxWidth, ySliderHeight;
};
constexpr RowTemplate kRows[kCpiLevelCount] = {
    {"1062", "1033", "1039", "1044", "1029", "1020", "1045", "1037", "1025", 80, 72,
     84,     70,     66,     65,     93,     89,     86,     376,    35,     17},
    {"1067", "1034", "1043", "1046", "1030", "1021", "1047", "1038", "1026", 132, 124,
     137,    122,    119,    119,    146,    143,    144,    375,    36,     15},
    {"1068", "1035", "1052", "1048", "1031", "1022", "1049", "1040", "1027", 186, 179,
     190,    177,    172,    172,    199,    196,    197,    375,    36,     15},
    {"1069", "1036", "1053", "1050", "1032", "1023", "1051", "1041", "1042", 241, 234,
     245,    232,    226,    226,    253,    250,    251,    375,    36,     15},
};

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// A radio that a click always checks, as an automatic radio button does; the page unchecks the others itself. Its
// whole rectangle takes clicks.
class LevelRadio : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override { setChecked(true); }
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A level radio as a screen reader meets it: a radio button that says whether it is checked and can be pressed. Qt
// would call a radio that is not auto-exclusive a check box.
class LevelRadioAccessible final : public QAccessibleWidget {
 public:
  explicit LevelRadioAccessible(LevelRadio* radio) : QAccessibleWidget(radio, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = radio()->isChecked();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == pressAction() && radio()->isEnabled()) {
      radio()->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  LevelRadio* radio() const { return static_cast<LevelRadio*>(widget()); }
};

QAccessibleInterface* LevelRadioAccessibleFactory(const QString&, QObject* object) {
  if (auto* radio = dynamic_cast<LevelRadio*>(object)) return new LevelRadioAccessible(radio);
  return nullptr;
}

// A check box whose whole rectangle takes clicks, not only its indicator and text.
class PageCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

CSensorDlg::CSensorDlg(QWidget* parent) : QWidget(parent) {
  // Installed before the first radio can be asked for; Qt owns the interfaces the factory makes.
  static const bool factoryInstalled = (QAccessible::installFactory(&LevelRadioAccessibleFactory), true);
  Q_UNUSED(factoryInstalled);
  setFont(DialogFont());
  CreateControls();
  SetTabOrder();
  SetInitialState();
}

CSensorDlg::~CSensorDlg() {
  // The children outlive this object's own members; no focus change while they go may reach the filter.
  for (const LevelRow& row : rows_) {
    for (QObject* watched : std::initializer_list<QObject*>{row.label, row.xSlider, row.ySlider, row.xBox, row.yBox}) {
      watched->removeEventFilter(this);
    }
  }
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

  QLabel* pollingCaption = makeLabel(QStringLiteral("Polling Rate"), nullptr, 29, 18, 39, 11);
  pollingList_ = makeList("1085", 73, 16, 57);
  angleSnapping_ = makeCheck(QStringLiteral("Angle Snapping"), "1064", 186, 15, 65, 10);
  ledOff_ = makeCheck(QStringLiteral("Disable LED on Lift-Off"), "1066", 271, 16, 87, 10);
  QLabel* lodCaption = makeLabel(QStringLiteral("LOD"), nullptr, 29, 40, 18, 8);
  lodList_ = makeList("1024", 73, 39, 56);
  QLabel* levelCountCaption = makeLabel(QStringLiteral("CPI Levels"), nullptr, 144, 41, 42, 8);
  levelCountList_ = makeList("1019", 186, 39, 66);
  xySettings_ = makeCheck(QStringLiteral("X/Y Settings"), "1063", 271, 39, 54, 10);
  rippleControl_ = makeCheck(QStringLiteral("Ripple Control"), "1065", 337, 39, 60, 10);

  for (int level = 0; level < kCpiLevelCount; ++level) {
    const RowTemplate& t = kRows[level];
    LevelRow& row = rows_[level];

    row.radio = new LevelRadio(this);
    row.radio->setObjectName(QString::fromLatin1(t.radio));
    row.radio->setAutoExclusive(false);
    // A tab stop, so the active level can be chosen with Space as well as with a click.
    row.radio->setFocusPolicy(Qt::StrongFocus);
    du.Place(row.radio, 8, t.radioY, 16, 10);

    row.label = makeLabel(QStringLiteral("CPI %1").arg(level + 1), t.label, 29, t.labelY, 24, 8);
    row.label->installEventFilter(this);

    row.swatch = new CKivStatic(this);
    row.swatch->setObjectName(QString::fromLatin1(t.swatch));
    du.Place(row.swatch, 29, t.swatchY, 15, 8);

    row.xCaption = makeLabel(QStringLiteral("X:"), t.xCaption, 56, t.xCaptionY, 12, 8);
    row.yCaption = makeLabel(QStringLiteral("Y:"), t.yCaption, 56, t.yCaptionY, 12, 8);

    for (const bool isY : {false, true}) {
      auto* slider = new QSlider(Qt::Horizontal, this);
      slider->setObjectName(QString::fromLatin1(isY ? t.ySlider : t.xSlider));
      slider->setTickPosition(QSlider::NoTicks);
      slider->setFocusPolicy(Qt::StrongFocus);
      du.Place(slider, 69, isY ? t.ySliderY : t.xSliderY, 300, isY ? t.ySliderHeight : 15);
      slider->installEventFilter(this);
      connect(slider, &QSlider::valueChanged, this, [this, level, isY] { OnSliderMoved(level, isY); });
      // The end of a drag is a scroll notice too, even when the position did not change.
      connect(slider, &QSlider::sliderReleased, this, [this, level, isY] { OnSliderMoved(level, isY); });

      auto* box = new QLineEdit(this);
      box->setObjectName(QString::fromLatin1(isY ? t.yBox : t.xBox));
      du.Place(box, t.boxX, isY ? t.yBoxY : t.xBoxY, t.boxWidth, 14);
      box->installEventFilter(this);
      connect(box, &QLineEdit::textChanged, this, [this, box] { OnBoxTextChanged(box); });

      (isY ? row.ySlider : row.xSlider) = slider;
      (isY ? row.yBox : row.xBox) = box;
    }

    connect(row.radio, &QRadioButton::clicked, this, [this, level] { OnLevelRadioClicked(level); });
    connect(row.swatch, &CKivStatic::clicked, this, [this, level] { OnLevelLabelClicked(level); });
  }

  // Screen-reader names come from the captions beside the controls. Qt names a drop-down list by its current item and
  // hands the desktop's screen readers its caption through the buddy, so each caption is its list's buddy. None of
  // this changes what is shown.
  pollingCaption->setBuddy(pollingList_);
  lodCaption->setBuddy(lodList_);
  levelCountCaption->setBuddy(levelCountList_);
  SetAccessibleText(pollingList_, pollingCaption->text());
  SetAccessibleText(lodList_, lodCaption->text(), QStringLiteral("Lift-off distance"));
  SetAccessibleText(levelCountList_, levelCountCaption->text(), QStringLiteral("Number of CPI levels in use"));
  SetAccessibleText(xySettings_, xySettings_->text(), QStringLiteral("Unticked, X and Y of a level change together"));
  for (int level = 0; level < kCpiLevelCount; ++level) {
    const LevelRow& row = rows_[level];
    const QString levelName = row.label->text();
    SetAccessibleText(row.radio, levelName,
                      QStringLiteral("Active CPI level; choosing it writes to the mouse at once"));
    SetAccessibleText(row.swatch, QStringLiteral("%1 colour").arg(levelName));
    for (const bool isY : {false, true}) {
      const QString axisName = levelName + (isY ? QStringLiteral(" Y") : QStringLiteral(" X"));
      const QString range = QStringLiteral("CPI, %1 to %2").arg(kMinCpi).arg(kMaxCpi);
      SetAccessibleText(Slider(level, isY), axisName, range);
      SetAccessibleText(Box(level, isY), axisName, range);
    }
  }

  connect(pollingList_, &QComboBox::activated, this, &CSensorDlg::OnPollingChanged);
  connect(lodList_, &QComboBox::activated, this, &CSensorDlg::OnLodChanged);
  connect(levelCountList_, &QComboBox::activated, this, &CSensorDlg::OnLevelCountChanged);
  connect(angleSnapping_, &QCheckBox::clicked, this, &CSensorDlg::OnAngleSnappingClicked);
  connect(ledOff_, &QCheckBox::clicked, this, &CSensorDlg::OnLedClicked);
  connect(xySettings_, &QCheckBox::clicked, this, &CSensorDlg::OnXySettingsClicked);
  // "Ripple Control" has no behaviour.
}

void CSensorDlg::SetTabOrder() {
  // Reading order: the options row by row, then each level's radio, X slider and box, Y slider and box.
  std::vector<QWidget*> order = {pollingList_,    angleSnapping_, ledOff_,       lodList_,
                                 levelCountList_, xySettings_,    rippleControl_};
  for (const LevelRow& row : rows_)
    order.insert(order.end(), {row.radio, row.xSlider, row.xBox, row.ySlider, row.yBox});
  ChainTabOrder(order);
}

void CSensorDlg::SetInitialState() {
  for (const char* item : {"1", "2", "3", "4"})
    levelCountList_->addItem(QString::fromLatin1(item));
  rippleControl_->hide();
  levelCountList_->setCurrentIndex(3);
  for (const PollingItem& item : kPollingItems)
    pollingList_->addItem(QString::fromLatin1(item.text));
  pollingList_->setCurrentIndex(kPollingItemCount - 1);
  for (const char* item : kLodNormalItems)
    lodList_->addItem(QString::fromLatin1(item));
  lodList_->setCurrentIndex(3);
  for (LevelRow& row : rows_)
    row.radio->show();
  for (int level = 0; level < kCpiLevelCount; ++level)
    rows_[level].swatch->backColor = kSwatchColors[level];
  for (int level = 0; level < kCpiLevelCount; ++level) {
    for (QSlider* slider : {rows_[level].xSlider, rows_[level].ySlider}) {
      const QSignalBlocker blocker(slider);
      slider->setRange(static_cast<int>(kMinCpi), static_cast<int>(kMaxCpi));
      slider->setTickInterval(1);
      slider->setSingleStep(1);
      slider->setPageStep(static_cast<int>(kMaxCpi / 5));
      slider->setValue(static_cast<int>(kInitialCpi[level]));
    }
  }
  for (int level = 0; level < kCpiLevelCount; ++level) {
    xValue_[level] = yValue_[level] = kInitialCpi[level];
    MoveSlider(rows_[level].xSlider, static_cast<int>(kInitialCpi[level]));
    MoveSlider(rows_[level].ySlider, static_cast<int>(kInitialCpi[level]));
  }
  PushPageValues();
}

// ---- small helpers ----

CSensorDlg::BoxRef CSensorDlg::FindBox(const QObject* box) const {
  for (int level = 0; level < kCpiLevelCount; ++level) {
    if (box == rows_[level].xBox) return {level, false};
    if (box == rows_[level].yBox) return {level, true};
  }
  return {};
}

QLineEdit* CSensorDlg::Box(int level, bool isY) const {
  return isY ? rows_[level].yBox : rows_[level].xBox;
}
QSlider* CSensorDlg::Slider(int level, bool isY) const {
  return isY ? rows_[level].ySlider : rows_[level].xSlider;
}
std::uint32_t& CSensorDlg::Value(int level, bool isY) {
  return isY ? yValue_[level] : xValue_[level];
}

void CSensorDlg::MoveSlider(QSlider* slider, int position) {
  // Only the user's scrolling is a scroll notice; the page moving a slider is not.
  const QSignalBlocker blocker(slider);
  slider->setValue(position);
}

void CSensorDlg::SetRowVisible(int level, bool visible) {
  const LevelRow& row = rows_[level];
  for (QWidget* w : std::initializer_list<QWidget*>{row.radio, row.label, row.swatch, row.xCaption, row.xSlider,
                                                    row.xBox, row.yCaption, row.ySlider, row.yBox}) {
    w->setVisible(visible);
  }
}

void CSensorDlg::CheckOnlyRadio(int level) {
  for (int i = 0; i < kCpiLevelCount; ++i)
    rows_[i].radio->setChecked(i == level);
}

void CSensorDlg::SetBoxText(QLineEdit* box, const QString& text) {
  // Setting the same text again would drop the selection and the cursor, such as the whole-text selection that a box
  // without a number gets after its message, when the window's reactivation commits the box once more.
  if (box->text() != text) {
    const QSignalBlocker blocker(box);
    box->setText(text);
  }
  OnBoxTextChanged(box);
}

QLineEdit* CSensorDlg::FocusedBox() const {
  QWidget* focus = QApplication::focusWidget();
  const BoxRef ref = FindBox(focus);
  return ref.level >= 0 ? Box(ref.level, ref.isY) : nullptr;
}

static std::uint16_t Low16(std::uint32_t value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

static void StoreAxis(int level, bool isY, std::uint32_t value) {
  (isY ? g_config.cpi[level].y : g_config.cpi[level].x) = Low16(value);
}

// ---- page data exchange ----

void CSensorDlg::PushPageValues() {
  ++exchanging_;
  for (const bool isY : {false, true}) {
    for (int level = 0; level < kCpiLevelCount; ++level) {
      const QString text = QString::number(Value(level, isY));
      QLineEdit* box = Box(level, isY);
      if (box->text() != text) box->setText(text);
    }
  }
  xySettings_->setChecked(xyMode_ == 1);
  --exchanging_;
}

bool CSensorDlg::PullPageValues() {
  ++exchanging_;
  for (const bool isY : {false, true}) {
    for (int level = 0; level < kCpiLevelCount; ++level) {
      QLineEdit* box = Box(level, isY);
      const std::optional<std::uint32_t> value = ReadCpiExchange(Utf16View(box->text()));
      if (!value) {
        QMessageBox message(QMessageBox::Warning, QApplication::applicationDisplayName(),
                            QStringLiteral("Enter a positive integer."), QMessageBox::Ok, this);
        message.exec();
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        --exchanging_;
        return false;
      }
      Value(level, isY) = *value;
    }
  }
  xyMode_ = xySettings_->isChecked() ? 1 : 0;
  --exchanging_;
  return true;
}

// ---- CPI editing ----

void CSensorDlg::OnSliderMoved(int level, bool isY) {
  const int position = Slider(level, isY)->value();
  const auto value = static_cast<std::uint32_t>(position);
  if (xySettings_->isChecked()) {
    Value(level, isY) = value;
    StoreAxis(level, isY, value);
  } else {
    xValue_[level] = yValue_[level] = value;
    MoveSlider(Slider(level, !isY), position);
    StoreAxis(level, false, value);
    StoreAxis(level, true, value);
  }
  PushPageValues();
  UpdateApplyState();
}

void CSensorDlg::OnBoxTextChanged(QLineEdit* box) {
  if (exchanging_ > 0) return;
  const BoxRef ref = FindBox(box);
  if (ref.level < 0) return;
  PullPageValues();  // a box without a number has been reported; the values read so far stand
  std::uint32_t& value = Value(ref.level, ref.isY);
  value = ClampCpi(value);
  StoreAxis(ref.level, ref.isY, value);
  UpdateApplyState();
}

void CSensorDlg::CommitCpiEdit(QLineEdit* box) {
  const BoxRef ref = FindBox(box);
  if (ref.level < 0) return;
  const std::uint32_t value = ReadCpiCommit(Utf16View(box->text()));
  MoveSlider(Slider(ref.level, ref.isY), static_cast<int>(value));
  SetBoxText(box, QString::number(value));
  if (!xySettings_->isChecked()) {
    Value(ref.level, !ref.isY) = value;
    MoveSlider(Slider(ref.level, !ref.isY), static_cast<int>(value));
  }
}

void CSensorDlg::CommitOnFocusChange(QLineEdit* box) {
  CommitCpiEdit(box);
  if (!xySettings_->isChecked()) {
    const BoxRef ref = FindBox(box);
    SetBoxText(Box(ref.level, !ref.isY), box->text());
  }
}

bool CSensorDlg::HandleWheel(QWheelEvent* event) {
  // Only the vertical wheel steps a box.
  if (event->angleDelta().y() == 0 && event->angleDelta().x() != 0) return false;
  const QPoint global = event->globalPosition().toPoint();
  for (int level = 0; level < kCpiLevelCount; ++level) {
    for (const bool isY : {false, true}) {
      QLineEdit* box = Box(level, isY);
      if (!box->isVisible() || !box->isEnabled() || !box->rect().contains(box->mapFromGlobal(global))) continue;

      // Away from the user lowers the value; each wheel event is one step whatever its size.
      const int step = event->angleDelta().y() > 0 ? -1 : 1;
      const std::int64_t raw = static_cast<std::int32_t>(Value(level, isY)) + static_cast<std::int64_t>(step);
      const auto value = static_cast<std::uint32_t>(std::clamp<std::int64_t>(raw, kMinCpi, kMaxCpi));
      const bool linked = !xySettings_->isChecked();
      for (const bool axis : {isY, !isY}) {
        if (axis != isY && !linked) break;
        SetBoxText(Box(level, axis), QString::number(value));
        MoveSlider(Slider(level, axis), static_cast<int>(value));
        Value(level, axis) = value;
        StoreAxis(level, axis, value);
      }
      UpdateApplyState();
      event->accept();
      return true;
    }
  }
  return false;
}

void CSensorDlg::OnXySettingsClicked() {
  PullPageValues();
  if (xySettings_->isChecked()) return;
  // Back to linked mode: the X axis wins.
  for (int level = 0; level < kCpiLevelCount; ++level) {
    MoveSlider(rows_[level].ySlider, rows_[level].xSlider->value());
    yValue_[level] = xValue_[level];
    g_config.cpi[level].y = Low16(xValue_[level]);
  }
  PushPageValues();
  UpdateApplyState();
}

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
  g_config.pollingDivisor =
      index >= 0 && index < kPollingItemCount ? kPollingItems[index].divisor : kPollingOutOfRangeDivisor;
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

void CSensorDlg::SelectPollingIndex(int index) {
  const QSignalBlocker blocker(pollingList_);
  pollingList_->setCurrentIndex(index);
}

// ---- page operations ----

void CSensorDlg::LoadFromConfig() {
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

  int pollingIndex = kPolling1000Index;
  for (int i = 0; i < kPollingItemCount; ++i) {
    if (kPollingItems[i].divisor == g_config.pollingDivisor) pollingIndex = i;
  }
  pollingList_->setCurrentIndex(pollingIndex);
  if (g_config.glassMode == 1) {
    // Glass mode fixes the rate at 125 Hz on screen; the stored divisor is left alone.
    pollingList_->setCurrentIndex(0);
    pollingList_->setEnabled(false);
  } else {
    pollingList_->setEnabled(true);
  }

  xyMode_ = g_config.cpi[0].flag != 0 ? 1 : 0;
  for (int level = 0; level < kCpiLevelCount; ++level) {
    xValue_[level] = ClampCpi(g_config.cpi[level].x);
    yValue_[level] = ClampCpi(g_config.cpi[level].y);
    MoveSlider(rows_[level].xSlider, static_cast<int>(xValue_[level]));
    MoveSlider(rows_[level].ySlider, static_cast<int>(yValue_[level]));
  }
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
  for (int level = 0; level < kCpiLevelCount; ++level) {
    config.cpi[level].x = Low16(xValue_[level]);
    config.cpi[level].y = Low16(yValue_[level]);
    config.cpi[level].flag = xValue_[level] != yValue_[level] ? 1 : 0;
  }
  for (int level = 0; level < kCpiLevelCount; ++level) {
    if (rows_[level].radio->isChecked()) {
      config.activeCpiLevel = static_cast<std::uint8_t>(level);
      break;
    }
  }
}

void CSensorDlg::EnableControls(bool enable) {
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
  xySettings_->setEnabled(enable);
  for (LevelRow& row : rows_) {
    row.xSlider->setEnabled(enable);
    row.ySlider->setEnabled(enable);
    row.xBox->setEnabled(enable);
    row.yBox->setEnabled(enable);
  }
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
  g_config.cpi[level].x = Low16(xValue_[level]);
  g_config.cpi[level].y = Low16(yValue_[level]);
  g_config.cpi[level].flag = xValue_[level] != yValue_[level] ? 1 : 0;
  SwitchActiveLevel();
}

void CSensorDlg::SwitchActiveLevel() {
  PageHost* host = g_mainWindow;
  if (host == nullptr || !host->BeginDeviceWrite()) return;

  // Pending changes of these four options are dropped: the mouse gets the applied values.
  g_config.angleSnapping = g_appliedConfig.angleSnapping;
  g_config.liftOffDistance = g_appliedConfig.liftOffDistance;
  g_config.liftOffLed = g_appliedConfig.liftOffLed;
  g_config.sensorTuning = g_appliedConfig.sensorTuning;

  const MouseConfig appliedBefore = g_appliedConfig;
  g_appliedConfig.activeCpiLevel = g_config.activeCpiLevel;
  g_appliedConfig.cpiLevelCount = g_config.cpiLevelCount;
  const std::uint8_t active = g_config.activeCpiLevel;
  if (active < kCpiLevelCount) {
    g_appliedConfig.cpi[active] = g_config.cpi[active];
    // Pending edits of the other levels are dropped from the working copy.
    for (int level = 0; level < kCpiLevelCount; ++level) {
      if (level != active) g_config.cpi[level] = g_appliedConfig.cpi[level];
    }
  }

  host->WriteConfigWithAttempts([host, appliedBefore](bool written) {
    if (!written) {
      // Nothing reached the mouse, so the applied copy must not claim the new level.
      g_appliedConfig = appliedBefore;
      UpdateApplyState();
    }
    host->EndDeviceWrite(written);
  });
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

  if (auto* box = qobject_cast<QLineEdit*>(watched); box != nullptr && FindBox(box).level >= 0) {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        // A context menu opening over the box does not take the focus away from it.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) CommitOnFocusChange(box);
        break;
      case QEvent::KeyPress: {
        // Only digits can be typed; pasted text is taken as it is and read by the parse rules.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
          const QString text = key->text();
          if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() && !IsDigit(c); })) return true;
        }
        break;
      }
      case QEvent::InputMethod: {
        const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return !IsDigit(c); })) return true;
        break;
      }
      case QEvent::Wheel:
        return HandleWheel(static_cast<QWheelEvent*>(event));
      default:
        break;
    }
    return false;
  }

  if (auto* slider = qobject_cast<QSlider*>(watched); slider != nullptr && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (HandleWheel(wheel)) return true;
    if (slider->hasFocus()) return false;
    // An unfocused slider under the pointer does not scroll; the focused slider, if any, takes the wheel.
    wheelEvent(wheel);
    wheel->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CSensorDlg::wheelEvent(QWheelEvent* event) {
  if (HandleWheel(event)) return;
  QWidget* focus = QApplication::focusWidget();
  for (const LevelRow& row : rows_) {
    if (focus == row.xSlider || focus == row.ySlider) {
      QApplication::sendEvent(focus, event);
      return;
    }
  }
  event->ignore();
}

void CSensorDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (QLineEdit* box = FocusedBox()) CommitCpiEdit(box);
      PushPageValues();
      event->accept();  // Enter closes nothing and presses nothing here
      return;
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void CSensorDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (QLineEdit* box = FocusedBox()) {
    CommitCpiEdit(box);
    // Only level 1's X box mirrors its text into the other box on this occasion.
    if (!xySettings_->isChecked() && box == rows_[0].xBox) SetBoxText(rows_[0].yBox, box->text());
  }
  PushPageValues();
  event->accept();
}

}  // namespace qm4::ui
