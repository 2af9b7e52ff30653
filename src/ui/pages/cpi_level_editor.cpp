// The CPI level editor: the rows' sliders and boxes, the page data exchange, commits, the wheel and linked mode.
#include "ui/pages/cpi_level_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "ui/controls/accessibility.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/number_text.h"
#include "ui/controls/utf16_view.h"

namespace qm4::ui {
namespace {

constexpr std::uint32_t kInitialCpi[kCpiLevelCount] = {400, 800, 1600, 3200};

// Resource numbers and template positions (dialog units) of one level's editor controls.
struct RowTemplate {
  const char* xCaption;
  const char* xSlider;
  const char* xBox;
  const char* yCaption;
  const char* ySlider;
  const char* yBox;
  int xCaptionY, xSliderY, xBoxY, yCaptionY, ySliderY, yBoxY;
  int boxX, boxWidth, ySliderHeight;
};
constexpr RowTemplate kRows[kCpiLevelCount] = {
    {"1044", "1029", "1020", "1045", "1037", "1025", 70, 66, 65, 93, 89, 86, 376, 35, 17},
    {"1046", "1030", "1021", "1047", "1038", "1026", 122, 119, 119, 146, 143, 144, 375, 36, 15},
    {"1048", "1031", "1022", "1049", "1040", "1027", 177, 172, 172, 199, 196, 197, 375, 36, 15},
    {"1050", "1032", "1023", "1051", "1041", "1042", 232, 226, 226, 253, 250, 251, 375, 36, 15},
};

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

std::uint16_t Low16(std::uint32_t value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

void StoreAxis(int level, bool isY, std::uint32_t value) {
  (isY ? g_config.cpi[level].y : g_config.cpi[level].x) = Low16(value);
}

}  // namespace

CpiLevelEditor::CpiLevelEditor(QWidget* page, QCheckBox* xySettings) : page_(page), xySettings_(xySettings) {
  const DialogUnits du(page->font());
  auto makeCaption = [page, &du](const QString& text, const char* id, int y) {
    auto* caption = new QLabel(text, page);
    caption->setObjectName(QString::fromLatin1(id));
    du.Place(caption, 56, y, 12, 8);
    return caption;
  };

  for (int level = 0; level < kCpiLevelCount; ++level) {
    const RowTemplate& t = kRows[level];
    Row& row = rows_[level];
    row.xCaption = makeCaption(QCoreApplication::translate("qm4::ui::CpiLevelEditor", "X:"), t.xCaption, t.xCaptionY);
    row.yCaption = makeCaption(QCoreApplication::translate("qm4::ui::CpiLevelEditor", "Y:"), t.yCaption, t.yCaptionY);

    for (const bool isY : {false, true}) {
      auto* slider = new QSlider(Qt::Horizontal, page);
      slider->setObjectName(QString::fromLatin1(isY ? t.ySlider : t.xSlider));
      slider->setTickPosition(QSlider::NoTicks);
      slider->setFocusPolicy(Qt::StrongFocus);
      du.Place(slider, 69, isY ? t.ySliderY : t.xSliderY, 300, isY ? t.ySliderHeight : 15);
      slider->installEventFilter(this);
      connect(slider, &QSlider::valueChanged, this, [this, level, isY] { OnSliderMoved(level, isY); });
      // The end of a drag is a scroll notice too, even when the position did not change.
      connect(slider, &QSlider::sliderReleased, this, [this, level, isY] { OnSliderMoved(level, isY); });

      auto* box = new QLineEdit(page);
      box->setObjectName(QString::fromLatin1(isY ? t.yBox : t.xBox));
      du.Place(box, t.boxX, isY ? t.yBoxY : t.xBoxY, t.boxWidth, 14);
      box->installEventFilter(this);
      connect(box, &QLineEdit::textChanged, this, [this, box] { OnBoxTextChanged(box); });

      (isY ? row.ySlider : row.xSlider) = slider;
      (isY ? row.yBox : row.xBox) = box;

      // Spoken as the level and axis a sighted user reads beside them ("CPI 2 X"); the range is not in the name.
      const QString name = QCoreApplication::translate("qm4::ui::CpiLevelEditor", "CPI %1 %2")
                               .arg(level + 1)
                               .arg(isY ? QStringLiteral("Y") : QStringLiteral("X"));
      const QString range =
          QCoreApplication::translate("qm4::ui::CpiLevelEditor", "CPI, %1 to %2").arg(kMinCpi).arg(kMaxCpi);
      SetAccessibleText(slider, name, range);
      SetAccessibleText(box, name, range);
    }
  }
  SetAccessibleText(
      xySettings_, xySettings_->text(),
      QCoreApplication::translate("qm4::ui::CpiLevelEditor", "Unticked, X and Y of a level change together"));
  // Ticked or unticked by the mouse, the keyboard or an accessible action alike; PushPageValues blocks it.
  connect(xySettings_, &QCheckBox::toggled, this, &CpiLevelEditor::OnXySettingsClicked);
}

CpiLevelEditor::~CpiLevelEditor() {
  // The controls outlive the editor; no focus change while they go may reach the filter.
  for (const Row& row : rows_) {
    for (QObject* watched : std::initializer_list<QObject*>{row.xSlider, row.ySlider, row.xBox, row.yBox})
      watched->removeEventFilter(this);
  }
}

void CpiLevelEditor::SetInitialState() {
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

void CpiLevelEditor::Load(const MouseConfig& config) {
  xyMode_ = config.cpi[0].flag != 0 ? 1 : 0;
  for (int level = 0; level < kCpiLevelCount; ++level) {
    xValue_[level] = ClampCpi(config.cpi[level].x);
    yValue_[level] = ClampCpi(config.cpi[level].y);
    MoveSlider(rows_[level].xSlider, static_cast<int>(xValue_[level]));
    MoveSlider(rows_[level].ySlider, static_cast<int>(yValue_[level]));
  }
}

void CpiLevelEditor::StoreLevel(int level, MouseConfig& config) const {
  config.cpi[level].x = Low16(xValue_[level]);
  config.cpi[level].y = Low16(yValue_[level]);
  config.cpi[level].flag = xValue_[level] != yValue_[level] ? 1 : 0;
}

void CpiLevelEditor::EnableControls(bool enable) {
  focusCommits_ = enable;
  xySettings_->setEnabled(enable);
  for (const Row& row : rows_) {
    row.xSlider->setEnabled(enable);
    row.ySlider->setEnabled(enable);
    row.xBox->setEnabled(enable);
    row.yBox->setEnabled(enable);
  }
}

void CpiLevelEditor::SetRowVisible(int level, bool visible) {
  const Row& row = rows_[level];
  for (QWidget* w :
       std::initializer_list<QWidget*>{row.xCaption, row.xSlider, row.xBox, row.yCaption, row.ySlider, row.yBox}) {
    w->setVisible(visible);
  }
}

// ---- small helpers ----

CpiLevelEditor::BoxRef CpiLevelEditor::FindBox(const QObject* box) const {
  for (int level = 0; level < kCpiLevelCount; ++level) {
    if (box == rows_[level].xBox) return {level, false};
    if (box == rows_[level].yBox) return {level, true};
  }
  return {};
}

QLineEdit* CpiLevelEditor::Box(int level, bool isY) const {
  return isY ? rows_[level].yBox : rows_[level].xBox;
}
QSlider* CpiLevelEditor::Slider(int level, bool isY) const {
  return isY ? rows_[level].ySlider : rows_[level].xSlider;
}
std::uint32_t& CpiLevelEditor::Value(int level, bool isY) {
  return isY ? yValue_[level] : xValue_[level];
}

void CpiLevelEditor::MoveSlider(QSlider* slider, int position) {
  // Only the user's scrolling is a scroll notice; the page moving a slider is not.
  const QSignalBlocker blocker(slider);
  slider->setValue(position);
}

void CpiLevelEditor::SetBoxText(QLineEdit* box, const QString& text) {
  // Setting the same text again would drop the selection and the cursor, such as the whole-text selection that a box
  // without a number gets after its message, when the window's reactivation commits the box once more.
  if (box->text() != text) {
    const QSignalBlocker blocker(box);
    box->setText(text);
  }
  OnBoxTextChanged(box);
}

QLineEdit* CpiLevelEditor::FocusedBox() const {
  const BoxRef ref = FindBox(QApplication::focusWidget());
  return ref.level >= 0 ? Box(ref.level, ref.isY) : nullptr;
}

// ---- page data exchange ----

void CpiLevelEditor::PushPageValues() {
  ++exchanging_;
  for (const bool isY : {false, true}) {
    for (int level = 0; level < kCpiLevelCount; ++level) {
      const QString text = QString::number(Value(level, isY));
      QLineEdit* box = Box(level, isY);
      if (box->text() != text) box->setText(text);
    }
  }
  {
    const QSignalBlocker blocker(xySettings_);
    xySettings_->setChecked(xyMode_ == 1);
  }
  --exchanging_;
}

bool CpiLevelEditor::PullPageValues() {
  ++exchanging_;
  for (const bool isY : {false, true}) {
    for (int level = 0; level < kCpiLevelCount; ++level) {
      QLineEdit* box = Box(level, isY);
      const std::optional<std::uint32_t> value = ReadCpiExchange(Utf16View(box->text()));
      if (!value) {
        QMessageBox message(QMessageBox::Warning, QApplication::applicationDisplayName(),
                            QCoreApplication::translate("qm4::ui::CpiLevelEditor", "Enter a positive integer."),
                            QMessageBox::Ok, page_);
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

void CpiLevelEditor::OnSliderMoved(int level, bool isY) {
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

void CpiLevelEditor::OnBoxTextChanged(QLineEdit* box) {
  if (exchanging_ > 0) return;
  const BoxRef ref = FindBox(box);
  if (ref.level < 0) return;
  PullPageValues();  // a box without a number has been reported; the values read so far stand
  std::uint32_t& value = Value(ref.level, ref.isY);
  value = ClampCpi(value);
  StoreAxis(ref.level, ref.isY, value);
  UpdateApplyState();
}

void CpiLevelEditor::CommitCpiEdit(QLineEdit* box) {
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

void CpiLevelEditor::CommitOnFocusChange(QLineEdit* box) {
  if (!focusCommits_) return;
  CommitCpiEdit(box);
  if (!xySettings_->isChecked()) {
    const BoxRef ref = FindBox(box);
    SetBoxText(Box(ref.level, !ref.isY), box->text());
  }
}

bool CpiLevelEditor::HandleWheel(QWheelEvent* event) {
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

void CpiLevelEditor::OnXySettingsClicked() {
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

// ---- what the page hands over ----

void CpiLevelEditor::OnEnterKey() {
  if (QLineEdit* box = FocusedBox()) CommitCpiEdit(box);
  PushPageValues();
}

void CpiLevelEditor::OnBackgroundPress() {
  if (QLineEdit* box = FocusedBox()) {
    CommitCpiEdit(box);
    // Only level 1's X box mirrors its text into the other box on this occasion.
    if (!xySettings_->isChecked() && box == rows_[0].xBox) SetBoxText(rows_[0].yBox, box->text());
  }
  PushPageValues();
}

bool CpiLevelEditor::OnPageWheel(QWheelEvent* event) {
  if (HandleWheel(event)) return true;
  QWidget* focus = QApplication::focusWidget();
  for (const Row& row : rows_) {
    if (focus == row.xSlider || focus == row.ySlider) {
      QApplication::sendEvent(focus, event);
      return true;
    }
  }
  return false;
}

bool CpiLevelEditor::eventFilter(QObject* watched, QEvent* event) {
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
    OnPageWheel(wheel);
    wheel->accept();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qm4::ui
