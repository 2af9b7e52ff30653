// The FIXED CPI dialog: sliders and digit-only boxes for X and Y, linked unless "X/Y Settings" is ticked.
#include "ui/dialogs/fixed_cpi_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

#include "ui/controls/accessibility.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/number_text.h"
#include "ui/controls/utf16_view.h"

namespace qm4::ui {

std::int32_t fixedCpiX = 0;
std::int32_t fixedCpiY = 0;

namespace {

constexpr int kInitialCpi = 400;

QSlider* MakeSlider(QWidget* parent, const char* id) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QLatin1String(id));
  slider->setTickPosition(QSlider::NoTicks);
  slider->setRange(static_cast<int>(kMinCpi), static_cast<int>(kMaxCpi));
  slider->setSingleStep(1);
  // A track bar pages by a fifth of its range.
  slider->setPageStep(static_cast<int>((kMaxCpi - kMinCpi) / 5));
  slider->setValue(kInitialCpi);
  return slider;
}

QLineEdit* MakeEdit(QWidget* parent, const char* id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(id));
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setText(QString::number(kInitialCpi));
  return edit;
}

}  // namespace

CFixedCPI::CFixedCPI(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QCoreApplication::translate("qm4::ui::CFixedCPI", "FIXED CPI"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  const DialogUnits units(font());
  setFixedSize(units.MapSize(397, 137));

  xySettings_ = new QCheckBox(QCoreApplication::translate("qm4::ui::CFixedCPI", "X/Y Settings"), this);
  xySettings_->setObjectName(QStringLiteral("1063"));
  units.Place(xySettings_, 10, 17, 54, 10);

  auto* xLabel = new QLabel(QCoreApplication::translate("qm4::ui::CFixedCPI", "X:"), this);
  xLabel->setObjectName(QStringLiteral("1044"));
  units.Place(xLabel, 11, 55, 12, 8);
  xSlider_ = MakeSlider(this, "1077");
  units.Place(xSlider_, 27, 51, 300, 15);
  xEdit_ = MakeEdit(this, "1078");
  units.Place(xEdit_, 344, 50, 41, 14);

  auto* yLabel = new QLabel(QCoreApplication::translate("qm4::ui::CFixedCPI", "Y:"), this);
  yLabel->setObjectName(QStringLiteral("1045"));
  units.Place(yLabel, 11, 74, 12, 8);
  ySlider_ = MakeSlider(this, "1080");
  units.Place(ySlider_, 27, 70, 300, 15);
  yEdit_ = MakeEdit(this, "1079");
  units.Place(yEdit_, 344, 69, 41, 14);

  auto* ok = new QPushButton(QCoreApplication::translate("qm4::ui::CFixedCPI", "OK"), this);
  ok->setObjectName(QStringLiteral("1039"));
  // Enter never presses "OK": only a click (or Space on the button) confirms.
  ok->setAutoDefault(false);
  ok->setDefault(false);
  units.Place(ok, 336, 108, 50, 14);

  // Screen-reader names from the "X:" and "Y:" captions; the unit and range are not in them.
  const QString range = QCoreApplication::translate("qm4::ui::CFixedCPI", "CPI, %1 to %2").arg(kMinCpi).arg(kMaxCpi);
  for (QWidget* control : std::initializer_list<QWidget*>{xSlider_, xEdit_})
    SetAccessibleText(control, QStringLiteral("X"), range);
  for (QWidget* control : std::initializer_list<QWidget*>{ySlider_, yEdit_})
    SetAccessibleText(control, QStringLiteral("Y"), range);
  ChainTabOrder({xySettings_, xSlider_, xEdit_, ySlider_, yEdit_, ok});

  for (QLineEdit* edit : {xEdit_, yEdit_})
    edit->installEventFilter(this);
  connect(xSlider_, &QSlider::valueChanged, this, [this](int position) { OnSliderMoved(xSlider_, position); });
  connect(ySlider_, &QSlider::valueChanged, this, [this](int position) { OnSliderMoved(ySlider_, position); });
  // Ticked or unticked by the mouse, the keyboard or an accessible action alike.
  connect(xySettings_, &QCheckBox::toggled, this, &CFixedCPI::OnXySettingsClicked);
  connect(ok, &QPushButton::clicked, this, &CFixedCPI::OnOk);
}

CFixedCPI::~CFixedCPI() = default;

void CFixedCPI::CommitFixedCpiEdit(QLineEdit* edit) {
  const bool isX = edit == xEdit_;
  const auto value = static_cast<std::int32_t>(ReadCpiCommit(Utf16View(edit->text())));
  (isX ? xValue_ : yValue_) = value;
  SetSliderQuietly(isX ? xSlider_ : ySlider_, value);
  edit->setText(QString::number(value));
  if (!xySettings_->isChecked()) {
    (isX ? yValue_ : xValue_) = value;
    (isX ? yEdit_ : xEdit_)->setText(QString::number(value));
    SetSliderQuietly(isX ? ySlider_ : xSlider_, value);
  }
}

bool CFixedCPI::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
      (watched == xEdit_ || watched == yEdit_)) {
    CommitFixedCpiEdit(static_cast<QLineEdit*>(watched));
  }
  return QDialog::eventFilter(watched, event);
}

void CFixedCPI::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()); edit == xEdit_ || edit == yEdit_) {
        CommitFixedCpiEdit(edit);
      }
      RefreshEdits();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CFixedCPI::mousePressEvent(QMouseEvent* event) {
  // A click on the background leaves the focus where it is, so commit the box that holds it.
  if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()); edit && (edit == xEdit_ || edit == yEdit_)) {
    if (edit->hasFocus()) CommitFixedCpiEdit(edit);
  }
  QDialog::mousePressEvent(event);
}

void CFixedCPI::OnSliderMoved(QSlider* slider, int position) {
  if (xySettings_->isChecked()) {
    (slider == xSlider_ ? xValue_ : yValue_) = position;
  } else {
    xValue_ = yValue_ = position;
    SetSliderQuietly(slider == xSlider_ ? ySlider_ : xSlider_, position);
  }
  RefreshEdits();
}

void CFixedCPI::OnXySettingsClicked() {
  ReadControls();
  if (xySeparate_ != 0) return;
  // Back to linked mode: X wins.
  SetSliderQuietly(ySlider_, xSlider_->value());
  yValue_ = xValue_;
  RefreshEdits();
}

void CFixedCPI::OnOk() {
  ReadControls();
  fixedCpiX = xValue_;
  fixedCpiY = yValue_;
  done(QDialog::Accepted);
}

void CFixedCPI::ReadControls() {
  xySeparate_ = xySettings_->isChecked() ? 1 : 0;
  // The boxes are committed whenever they lose the focus; reading them clamped as well keeps any text that got
  // there another way out of range of the results.
  xValue_ = static_cast<std::int32_t>(ReadCpiCommit(Utf16View(xEdit_->text())));
  yValue_ = static_cast<std::int32_t>(ReadCpiCommit(Utf16View(yEdit_->text())));
}

void CFixedCPI::RefreshEdits() {
  xEdit_->setText(QString::number(xValue_));
  yEdit_->setText(QString::number(yValue_));
}

void CFixedCPI::SetSliderQuietly(QSlider* slider, int value) {
  const QSignalBlocker blocker(slider);
  slider->setValue(value);
}

}  // namespace qm4::ui
