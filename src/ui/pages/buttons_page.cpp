// The Buttons page: five multiclick rows, the two switch-mode combos, the slam-click filter and the acknowledgement
// that unlocks the rows. Every edit goes straight into g_config and re-evaluates "APPLY".
#include "ui/pages/buttons_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <optional>
#include <vector>

#include "ui/controls/accessibility.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/number_text.h"
#include "ui/controls/utf16_view.h"

namespace qm4::ui {

namespace {

// The top of every slider's range and the ceiling that LoadFromConfig clamps a stored filter byte
// to for display.
constexpr int kMaxFilterValue = kMaxMulticlickFilter;
// What a row shows while its switch mode is on. It matches the initial multiclickValue entries.
constexpr std::uint8_t kDefaultFilterValue = 8;
// The filter byte a left or right row stores when its "SPDT:" combo is on Velo Speed Mode.
// LoadFromConfig maps it back to that combo item.
constexpr std::uint8_t kVeloSpeedByte = 0xF1;
// The filter byte for Velo Safe Mode, handled the same way as kVeloSpeedByte.
constexpr std::uint8_t kVeloSafeByte = 0xF0;

// Page template, in dialog units.
constexpr int kPageWidth = 424;
constexpr int kPageHeight = 316;
// The slider's left edge, which is also the right limit PlaceFitting gives each row caption.
constexpr int kSliderX = 122;
// The combo's left edge. The "SPDT:" caption is fitted to end one unit before it.
constexpr int kComboX = 342;

// Template of one multiclick row, in dialog units.
struct RowTemplate {
  const char* labelId;
  const char* labelText;
  int labelY, labelWidth;
  const char* sliderId;
  const char* editId;
  // One Y for both the slider and the edit box of the row.
  int controlY;
  const char* comboId;  // null: the row has no "SPDT:" combo
  // Read only when comboId is set.
  int spdtLabelY, comboY;
  // Untranslated row name. It goes into the combo's spoken name as "%1 SPDT".
  const char* buttonName;
};

// Indexed by row, which is also the g_config.button slot. Only the first two entries carry a
// combo.
constexpr RowTemplate kRowTemplates[CDlgDeb::kRowCount] = {
    {"1044", QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Left Button Multiclick Filter"), 62, 87, "1066", "1068", 58, "1062",
     62, 60, QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Left Button")},
    {"1045", QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Right Button Multiclick Filter"), 94, 93, "1067", "1069", 89,
     "1063", 93, 91, QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Right Button")},
    {"1046", QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Middle Button Multiclick Filter"), 125, 99, "1033", "1070", 120,
     nullptr, 0, 0, QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Middle Button")},
    {"1047", QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Forward Button Multiclick Filter"), 156, 99, "1035", "1071", 151,
     nullptr, 0, 0, QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Forward Button")},
    {"1048", QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Back Button Multiclick Filter"), 187, 93, "1037", "1024", 182,
     nullptr, 0, 0, QT_TRANSLATE_NOOP("qm4::ui::CDlgDeb", "Back Button")},
};

// QT_TRANSLATE_NOOP only marks the text for extraction; the constructor translates it when it
// builds the checkbox.
const char* const kAckText = QT_TRANSLATE_NOOP(
    "qm4::ui::CDlgDeb",
    "I understand that the Multiclick Filter is not a traditional debounce slider, lower values don't affect click "
    "latency.");

// A checkbox whose long caption wraps onto further lines within the control's width; a click anywhere on it
// toggles it.
class WrappingCheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    QStyleOptionButton option;
    initStyleOption(&option);
    // A tall rectangle of the offered width, so the style reports the indicator and contents rects
    // for that width without limiting the height.
    option.rect = QRect(0, 0, width, 1000);
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // The wrapped text is measured in the contents width, kept at least 1 so a zero-width layout
    // still measures. The large height keeps the bound from cutting lines off.
    const QRect text =
        fontMetrics().boundingRect(QRect(0, 0, std::max(1, contents.width()), 100000), Qt::TextWordWrap, this->text());
    // The taller of the indicator and the wrapped text, plus 2 pixels of margin.
    return std::max(indicator.height(), text.height()) + 2;
  }

 protected:
  // The indicator, the text and the focus frame are drawn by hand so the caption wraps inside the
  // contents rect. A plain QCheckBox does not wrap its text.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.drawItemText(contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, option.palette, isEnabled(),
                         text(), QPalette::WindowText);
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      // The focus frame hugs the wrapped text, grown by one pixel on each side and clipped to the
      // widget.
      focus.rect = painter.boundingRect(contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text())
                       .adjusted(-1, -1, 1, 1)
                       .intersected(rect());
      painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }
  // Without this override, a click on a wrapped second line of text could fall outside the area
  // that toggles the box.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A null id leaves the label without an object name, as the "SPDT:" captions are.
QLabel* MakeLabel(QWidget* parent, const char* id, const QString& text) {
  auto* label = new QLabel(text, parent);
  if (id != nullptr) label->setObjectName(QString::fromLatin1(id));
  return label;
}

}  // namespace

CDlgDeb::CDlgDeb(QWidget* parent) : TabPage(parent) {
  const DialogUnits units(font());
  // The page size in dialog units becomes pixels through the page font.
  resize(units.MapSize(kPageWidth, kPageHeight));

  slamclick_ = new QCheckBox(QCoreApplication::translate("qm4::ui::CDlgDeb", "Slamclick Filter"), this);
  slamclick_->setObjectName(QStringLiteral("1029"));
  PlaceFitting(units, slamclick_, 21, 23, 63, 10, kPageWidth - 4);

  const QStringList spdtItems = {QCoreApplication::translate("qm4::ui::CDlgDeb", "OFF"),
                                 QCoreApplication::translate("qm4::ui::CDlgDeb", "Velo Speed Mode"),
                                 QCoreApplication::translate("qm4::ui::CDlgDeb", "Velo Safe Mode")};
  for (int i = 0; i < kRowCount; ++i) {
    const RowTemplate& t = kRowTemplates[i];
    Row& row = rows_[static_cast<std::size_t>(i)];
    QLabel* caption = MakeLabel(this, t.labelId, QCoreApplication::translate("qm4::ui::CDlgDeb", t.labelText));
    PlaceFitting(units, caption, 21, t.labelY, t.labelWidth, 8, kSliderX - 2);

    row.slider = new QSlider(Qt::Horizontal, this);
    row.slider->setObjectName(QString::fromLatin1(t.sliderId));
    // Both ends are inclusive, so the slider and the box cover 0 through kMaxFilterValue.
    row.slider->setRange(0, kMaxFilterValue);
    row.slider->setValue(kDefaultFilterValue);
    units.Place(row.slider, kSliderX, t.controlY, 138, 15);

    row.edit = new QLineEdit(this);
    row.edit->setObjectName(QString::fromLatin1(t.editId));
    // Only digits can be typed; the page's own writes are never validated.
    row.edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), row.edit));
    units.Place(row.edit, 268, t.controlY, 41, 14);

    // Screen-reader names from the row's caption; the range is not in it.
    const QString range = QCoreApplication::translate("qm4::ui::CDlgDeb", "%1 to %2").arg(0).arg(kMaxFilterValue);
    SetAccessibleText(row.slider, caption->text(), range);
    SetAccessibleText(row.edit, caption->text(), range);

    if (t.comboId != nullptr) {
      QLabel* spdtCaption = MakeLabel(this, nullptr, QCoreApplication::translate("qm4::ui::CDlgDeb", "SPDT:"));
      PlaceFitting(units, spdtCaption, 318, t.spdtLabelY, 20, 8, kComboX - 1);
      row.spdt = new QComboBox(this);
      row.spdt->setObjectName(QString::fromLatin1(t.comboId));
      row.spdt->addItems(spdtItems);
      row.spdt->setCurrentIndex(kSpdtOff);
      PlaceCombo(units, row.spdt, kComboX, t.comboY, 66, kPageWidth - 4);
      // "SPDT:" stands beside both combos; the row's button tells them apart. A screen reader on this desktop names a
      // combo box by the caption it is the buddy of, so the caption carries the spoken name too.
      const QString spdtName = QCoreApplication::translate("qm4::ui::CDlgDeb", "%1 SPDT")
                                   .arg(QCoreApplication::translate("qm4::ui::CDlgDeb", t.buttonName));
      spdtCaption->setBuddy(row.spdt);
      spdtCaption->setAccessibleName(spdtName);
      SetAccessibleText(row.spdt, spdtName,
                        QCoreApplication::translate("qm4::ui::CDlgDeb", "Switch mode of the button"));
      // The lambda keeps the row index, so one handler serves both combos.
      connect(row.spdt, &QComboBox::currentIndexChanged, this, [this, i] { OnSpdtChanged(i); });
    }

    // valueChanged fires only when the value really changes. The two connections below cover moves
    // that leave it unchanged.
    connect(row.slider, &QSlider::valueChanged, this, [this, i] { OnSliderMoved(i); });
    // A key, wheel, click or release that leaves the position where it was still counts as the user moving it.
    connect(row.slider, &QSlider::actionTriggered, this, [this, i] {
      const QSlider* slider = rows_[static_cast<std::size_t>(i)].slider;
      // When actionTriggered is emitted, the position already reflects the action but the value
      // does not. Equal values mean the action moved nothing, so valueChanged will not follow.
      if (slider->sliderPosition() == slider->value()) OnSliderMoved(i);
    });
    // A drag released at its starting point changes no value but is still handled as a move.
    // OnSliderMoved may run twice for one move; it only rewrites the same values.
    connect(row.slider, &QSlider::sliderReleased, this, [this, i] { OnSliderMoved(i); });
    connect(row.edit, &QLineEdit::textChanged, this, [this, i] { OnEditChanged(i); });
  }

  ack_ = new WrappingCheckBox(QCoreApplication::translate("qm4::ui::CDlgDeb", kAckText), this);
  ack_->setObjectName(QStringLiteral("1064"));
  PlaceFitting(units, ack_, 21, 230, 368, 18, 21 + 368);

  // Reading order: the filter at the top, each row's slider, box and switch mode, the acknowledgement last.
  std::vector<QWidget*> order = {slamclick_};
  for (const Row& row : rows_) {
    order.insert(order.end(), {row.slider, row.edit});
    if (row.spdt != nullptr) order.push_back(row.spdt);
  }
  order.push_back(ack_);
  // Tab order follows the vector: the filter, then for each row its slider, box and combo if
  // present, then the acknowledgement.
  ChainTabOrder(order);

  // The default is set before the handlers are connected, so building the page does not touch
  // g_config.
  slamclick_->setChecked(true);
  // A change made with the mouse, the keyboard or an accessible action (which toggles a box or steps a list without a
  // click or an activation) is an edit; LoadFromConfig blocks these signals.
  connect(slamclick_, &QCheckBox::toggled, this, &CDlgDeb::OnSlamclickClicked);
  connect(ack_, &QCheckBox::toggled, this, &CDlgDeb::OnAckClicked);

  // Locked until the acknowledgement is ticked.
  EnableMulticlickControls(false);
}

CDlgDeb::~CDlgDeb() = default;

QCheckBox* CDlgDeb::slamclickCheck() const {
  return slamclick_;
}
QCheckBox* CDlgDeb::ackCheck() const {
  return ack_;
}

void CDlgDeb::EnableMulticlickControls(bool enable) {
  for (const Row& row : rows_) {
    // A row is free when it has no combo or its combo is OFF. For example, a right row in Velo
    // Safe Mode with enable true gets a disabled slider and box but an enabled combo.
    const bool free = row.spdt == nullptr || row.spdt->currentIndex() == kSpdtOff;
    row.slider->setEnabled(enable && free);
    row.edit->setEnabled(enable && free);
    if (row.spdt != nullptr) row.spdt->setEnabled(enable);
  }
}

void CDlgDeb::LoadFromConfig() {
  // The flag makes OnEditChanged ignore the setText calls below. The blockers keep the checkbox
  // handlers from writing g_config back.
  updatingControls = 1;
  const QSignalBlocker slamclickBlocker(slamclick_);
  const QSignalBlocker ackBlocker(ack_);
  slamclick_->setChecked((g_config.filterFlags & kSlamclickFilterBit) != 0);
  // Only the value 1 counts as acknowledged; any other stored byte reads as 0. Once acknowledged,
  // the checkbox is hidden.
  acknowledgementFlag = g_config.multiclickAck == 1 ? 1 : 0;
  ack_->setChecked(acknowledgementFlag == 1);
  ack_->setVisible(acknowledgementFlag != 1);

  for (int i = 0; i < kRowCount; ++i) {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    const std::uint8_t filter = g_config.button[static_cast<std::size_t>(i)].filter;
    // For example, a stored byte above kMaxFilterValue is shown as kMaxFilterValue, while g_config
    // keeps the byte unchanged.
    std::uint8_t shown = std::min<std::uint8_t>(filter, kMaxFilterValue);
    if (row.spdt != nullptr) {
      // A row without a combo that holds a switch-mode byte is only clamped, in the line above.
      const int mode = filter == kVeloSpeedByte ? kSpdtVeloSpeed : filter == kVeloSafeByte ? kSpdtVeloSafe : kSpdtOff;
      // The blocker stops OnSpdtChanged from rewriting the filter byte and resetting the row while
      // loading.
      const QSignalBlocker spdtBlocker(row.spdt);
      row.spdt->setCurrentIndex(mode);
      if (mode != kSpdtOff) shown = kDefaultFilterValue;
    }
    multiclickValue[static_cast<std::size_t>(i)] = shown;
  }
  // Sliders and boxes are filled only after every combo is set, from the values settled in the
  // first loop.
  for (int i = 0; i < kRowCount; ++i) {
    SetSliderPosition(i, multiclickValue[static_cast<std::size_t>(i)]);
    rows_[static_cast<std::size_t>(i)].edit->setText(QString::number(multiclickValue[static_cast<std::size_t>(i)]));
  }
  EnableMulticlickControls(acknowledgementFlag == 1);
  updatingControls = 0;
}

// Reads the controls, not multiclickValue, so each combo's mode wins over its slider.
void CDlgDeb::StoreToConfig(MouseConfig& config) {
  if (slamclick_->isChecked()) {
    config.filterFlags |= kSlamclickFilterBit;
  } else {
    // The inverted mask is narrowed to a byte before the AND, which clears only the slam-click
    // bit.
    config.filterFlags &= static_cast<std::uint8_t>(~kSlamclickFilterBit);
  }
  config.multiclickAck = ack_->isChecked() ? 1 : 0;
  for (int i = 0; i < kRowCount; ++i)
    config.button[static_cast<std::size_t>(i)].filter = RowFilter(i);
}

std::uint8_t CDlgDeb::RowFilter(int row) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (r.spdt != nullptr) {
    if (r.spdt->currentIndex() == kSpdtVeloSpeed) return kVeloSpeedByte;
    if (r.spdt->currentIndex() == kSpdtVeloSafe) return kVeloSafeByte;
  }
  // Rows without a combo, and combo rows on OFF, store the slider position itself.
  return static_cast<std::uint8_t>(r.slider->value());
}

void CDlgDeb::SetSliderPosition(int row, int value) {
  QSlider* slider = rows_[static_cast<std::size_t>(row)].slider;
  // setValue would otherwise emit valueChanged and run OnSliderMoved, writing g_config again.
  const QSignalBlocker blocker(slider);
  slider->setValue(value);
}

void CDlgDeb::WriteEditValue(int row, int value) {
  // Restores the previous state rather than clearing it, so a write during LoadFromConfig stays guarded.
  const int previous = updatingControls;
  updatingControls = 1;
  rows_[static_cast<std::size_t>(row)].edit->setText(QString::number(value));
  updatingControls = previous;
}

void CDlgDeb::OnSliderMoved(int row) {
  const auto i = static_cast<std::size_t>(row);
  // The slider is the source here. The cache, g_config and the box all follow it.
  const auto value = static_cast<std::uint8_t>(rows_[i].slider->value());
  multiclickValue[i] = value;
  g_config.button[i].filter = value;
  WriteEditValue(row, value);
  UpdateApplyState();
}

void CDlgDeb::OnEditChanged(int row) {
  if (updatingControls != 0) return;
  const auto i = static_cast<std::size_t>(row);
  // The parse rules live in ReadMulticlickFilter. A rejected text leaves the slider, the cache and
  // g_config as they were.
  const std::optional<std::uint8_t> read = ReadMulticlickFilter(Utf16View(rows_[i].edit->text()));
  if (!read) return;  // an emptied box keeps the old value
  const std::uint8_t value = *read;
  multiclickValue[i] = value;
  SetSliderPosition(row, value);
  g_config.button[i].filter = value;
  // Rewrites the box with the number as read, so it matches the slider and g_config. The guard
  // keeps this write from coming back here.
  WriteEditValue(row, value);
  UpdateApplyState();
}

void CDlgDeb::OnSpdtChanged(int row) {
  const auto i = static_cast<std::size_t>(row);
  // Entering a switch mode parks the row at the default value. Going back to OFF keeps whatever
  // the slider shows, which is 8 if the row was in a mode; RowFilter then stores that.
  if (rows_[i].spdt->currentIndex() != kSpdtOff) {
    multiclickValue[i] = kDefaultFilterValue;
    SetSliderPosition(row, kDefaultFilterValue);
    WriteEditValue(row, kDefaultFilterValue);
  }
  g_config.button[i].filter = RowFilter(row);
  // Recomputes whether the row's slider and box are free under the current acknowledgement, since
  // the mode just changed.
  EnableMulticlickControls(ack_->isChecked());
  UpdateApplyState();
}

void CDlgDeb::OnSlamclickClicked() {
  if (slamclick_->isChecked()) {
    // The same bit logic as StoreToConfig, applied straight to g_config.
    g_config.filterFlags |= kSlamclickFilterBit;
  } else {
    g_config.filterFlags &= static_cast<std::uint8_t>(~kSlamclickFilterBit);
  }
  UpdateApplyState();
}

void CDlgDeb::OnAckClicked() {
  // Unticking the box locks the rows again and stores 0, which makes LoadFromConfig show the
  // checkbox again.
  acknowledgementFlag = ack_->isChecked() ? 1 : 0;
  g_config.multiclickAck = acknowledgementFlag == 1 ? 1 : 0;
  EnableMulticlickControls(acknowledgementFlag == 1);
  UpdateApplyState();
}

}  // namespace qm4::ui
