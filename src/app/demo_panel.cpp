// The demo's virtual-mouse panel.
#include "app/demo_panel.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "config/polling_rates.h"

namespace qm4::app {

namespace {

// The panel is one part of the demo's window, but Qt describes a plain widget to assistive technology as a filler,
// which screen readers pass over: it is a named panel. Qt's accessibility cache owns the interfaces a factory makes.
QAccessibleInterface* PanelAccessible(const QString& className, QObject* object) {
  // Returning null for any other class leaves those objects to Qt's usual accessibility handling.
  if (className != QLatin1String("qm4::app::DemoPanel") || !object->isWidgetType()) return nullptr;
  // The Pane role makes screen readers announce the panel and its accessible name instead of
  // skipping it.
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
}

QString Line(const char* name, long long value) {
  // The negative field width left-aligns the name in 18 characters. Line("glassMode", 1) gives
  // "glassMode" padded to 18, a space, then "1".
  return QStringLiteral("%1 %2\n").arg(QLatin1String(name), -18).arg(value);
}

}  // namespace

QString DescribeConfig(const MouseConfig& c) {
  QString text;
  text += Line("pollingDivisor", c.pollingDivisor);
  // Guarded so a divisor of 0 never divides; a divisor of 8 shows 8000 / 8 = 1000 Hz.
  if (c.pollingDivisor != 0)
    text += QStringLiteral("%1 %2 Hz\n").arg(QStringLiteral("  polling rate"), -18).arg(8000 / c.pollingDivisor);
  text += Line("activeCpiLevel", c.activeCpiLevel);
  text += Line("cpiLevelCount", c.cpiLevelCount);
  for (std::size_t i = 0; i < c.cpi.size(); ++i) {
    text += QStringLiteral("%1 x %2  y %3  flag %4\n")
                .arg(QStringLiteral("cpi[%1]").arg(i), -18)
                .arg(c.cpi[i].x)
                .arg(c.cpi[i].y)
                .arg(c.cpi[i].flag);
  }
  text += Line("liftOffDistance", c.liftOffDistance);
  text += Line("liftOffLed", c.liftOffLed);
  text += Line("angleSnapping", c.angleSnapping);
  text += Line("sensorTuning", c.sensorTuning);
  text += Line("motionSync", c.motionSync);
  text += Line("glassMode", c.glassMode);
  text += Line("angleTuning", c.angleTuning);
  text += Line("forceMaxFps", c.forceMaxFps);
  text +=
      QStringLiteral("%1 0x%2\n").arg(QStringLiteral("filterFlags"), -18).arg(c.filterFlags, 2, 16, QLatin1Char('0'));
  text += Line("multiclickAck", c.multiclickAck);
  for (std::size_t i = 0; i < c.button.size(); ++i) {
    const ButtonSlot& b = c.button[i];
    text += QStringLiteral("%1 kind %2 code 0x%3 p1 %4 p2 %5 filter %6\n")
                .arg(QStringLiteral("button[%1]").arg(i), -18)
                .arg(b.kind)
                .arg(b.code, 2, 16, QLatin1Char('0'))
                .arg(b.param1)
                .arg(b.param2)
                .arg(b.filter);
  }
  return text;
}

DemoPanel::DemoPanel(device::VirtualMouse& mouse, QWidget* parent) : QWidget(parent), mouse_(mouse) {
  // A function-local static runs once per process, so the factory is installed once however many
  // panels are built.
  static const bool accessibleAsWindow = (QAccessible::installFactory(PanelAccessible), true);
  (void)accessibleAsWindow;
  setWindowTitle(QCoreApplication::translate("qm4::app::DemoPanel", "QM4 virtual mouse"));
  // The accessible name is the title, which the Pane interface above reports.
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);

  auto* cable = new QGroupBox(QCoreApplication::translate("qm4::app::DemoPanel", "Cable and buttons"), this);
  auto* cableLayout = new QFormLayout(cable);
  plugState_ = new QLabel(cable);
  plugButton_ = new QPushButton(cable);
  connect(plugButton_, &QPushButton::clicked, this, &DemoPanel::TogglePlug);
  cableLayout->addRow(plugState_, plugButton_);
  auto* cpiButton = new QPushButton(QCoreApplication::translate("qm4::app::DemoPanel", "Press the CPI button"), cable);
  connect(cpiButton, &QPushButton::clicked, this, [this] {
    mouse_.PressCpiButton();
    Refresh();
  });
  cableLayout->addRow(QCoreApplication::translate("qm4::app::DemoPanel", "CPI level:"), cpiButton);
  pollingRate_ = new QComboBox(cable);
  for (const PollingRate& rate : kPollingRates)
    pollingRate_->addItem(QString::fromLatin1(rate.label));
  // The combo starts on the rate whose divisor is 8. Refresh then moves it to the divisor the
  // mouse actually stores.
  pollingRate_->setCurrentIndex(*PollingIndexOf(8));
  // Any change of the item is the user's (a click, a key or an accessible action); Refresh blocks the signal.
  connect(pollingRate_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Rejects -1, which the combo reports when it has no current item, and any index outside the
    // rate table.
    if (index < 0 || index >= static_cast<int>(kPollingRates.size())) return;
    mouse_.SetPollingDivisor(kPollingRates[static_cast<std::size_t>(index)].divisor);
    Refresh();
  });
  cableLayout->addRow(QCoreApplication::translate("qm4::app::DemoPanel", "Polling rate:"), pollingRate_);
  layout->addWidget(cable);

  auto* faults = new QGroupBox(QCoreApplication::translate("qm4::app::DemoPanel", "Faults"), this);
  auto* faultLayout = new QFormLayout(faults);
  auto* busyRow = new QHBoxLayout;
  busyPolls_ = new QSpinBox(faults);
  busyPolls_->setRange(1, 20);
  busyPolls_->setValue(3);
  auto* busyButton = new QPushButton(QCoreApplication::translate("qm4::app::DemoPanel", "Busy next command"), faults);
  // The mouse is set up only when the button is pressed, with the spin box's value (1 to 20) at
  // that moment.
  connect(busyButton, &QPushButton::clicked, this, [this] { mouse_.SetBusyPolls(busyPolls_->value()); });
  busyRow->addWidget(busyPolls_);
  busyRow->addWidget(busyButton);
  // A row's field that is a layout gets no buddy from the form: the label names its spin box itself, or screen
  // readers would call the spin box after the group.
  const auto rowLabel = [faults](const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, faults);
    // The buddy ties the label to the spin box, so the spin box gets the label's text as its name.
    label->setBuddy(buddy);
    return label;
  };
  faultLayout->addRow(rowLabel(QCoreApplication::translate("qm4::app::DemoPanel", "Busy polls:"), busyPolls_), busyRow);
  auto* stuck = new QCheckBox(QCoreApplication::translate("qm4::app::DemoPanel", "Stuck busy"), faults);
  connect(stuck, &QCheckBox::toggled, this, [this](bool on) { mouse_.SetStuckBusy(on); });
  faultLayout->addRow(stuck);
  auto* failRow = new QHBoxLayout;
  failCalls_ = new QSpinBox(faults);
  failCalls_->setRange(1, 50);
  failCalls_->setValue(3);
  failKind_ = new QComboBox(faults);
  failKind_->addItems({QCoreApplication::translate("qm4::app::DemoPanel", "transient"),
                       QCoreApplication::translate("qm4::app::DemoPanel", "failed")});
  auto* failButton = new QPushButton(QCoreApplication::translate("qm4::app::DemoPanel", "Fail next calls"), faults);
  connect(failButton, &QPushButton::clicked, this, [this] {
    // Index 0 is "transient"; any other index means "failed".
    mouse_.FailNextCalls(failCalls_->value(),
                         failKind_->currentIndex() == 0 ? device::HidResult::transient : device::HidResult::failed);
  });
  failRow->addWidget(failCalls_);
  failRow->addWidget(failButton);
  faultLayout->addRow(rowLabel(QCoreApplication::translate("qm4::app::DemoPanel", "Failing calls:"), failCalls_),
                      failRow);
  faultLayout->addRow(QCoreApplication::translate("qm4::app::DemoPanel", "Kind of failure:"), failKind_);
  auto* refuse = new QCheckBox(QCoreApplication::translate("qm4::app::DemoPanel", "Refuse writes"), faults);
  connect(refuse, &QCheckBox::toggled, this, [this](bool on) { mouse_.SetRefuseWrite(on); });
  faultLayout->addRow(refuse);
  layout->addWidget(faults);

  auto* stored = new QGroupBox(QCoreApplication::translate("qm4::app::DemoPanel", "Block the mouse holds"), this);
  auto* storedLayout = new QVBoxLayout(stored);
  blockView_ = new QPlainTextEdit(stored);
  blockView_->setReadOnly(true);
  blockView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  blockView_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The fixed minimum keeps the monospaced columns readable without wrapping.
  blockView_->setMinimumSize(440, 300);
  // Screen readers name a scroll bar only by what it is given.
  blockView_->verticalScrollBar()->setAccessibleName(
      QCoreApplication::translate("qm4::app::DemoPanel", "Scroll the block up and down"));
  blockView_->horizontalScrollBar()->setAccessibleName(
      QCoreApplication::translate("qm4::app::DemoPanel", "Scroll the block sideways"));
  storedLayout->addWidget(blockView_);
  auto* refresh = new QPushButton(QCoreApplication::translate("qm4::app::DemoPanel", "Refresh"), stored);
  connect(refresh, &QPushButton::clicked, this, &DemoPanel::Refresh);
  storedLayout->addWidget(refresh, 0, Qt::AlignRight);
  layout->addWidget(stored, 1);

  refreshTimer_ = new QTimer(this);
  // Polls once a second, so changes the tool writes to the mouse show up without pressing Refresh.
  refreshTimer_->setInterval(1000);
  connect(refreshTimer_, &QTimer::timeout, this, &DemoPanel::Refresh);
  refreshTimer_->start();
  Refresh();
}

DemoPanel::~DemoPanel() = default;

void DemoPanel::Refresh() {
  const bool plugged = mouse_.Plugged();
  plugState_->setText(plugged ? QCoreApplication::translate("qm4::app::DemoPanel", "Plugged in")
                              : QCoreApplication::translate("qm4::app::DemoPanel", "Unplugged"));
  plugButton_->setText(plugged ? QCoreApplication::translate("qm4::app::DemoPanel", "Unplug")
                               : QCoreApplication::translate("qm4::app::DemoPanel", "Plug in"));
  MouseConfig config;
  // A fresh config is decoded from the block the mouse holds each time, so the view shows the
  // stored state, not the panel's.
  DecodeConfigFrom(mouse_.StoredBlock(), config);
  // The combo moves only when the stored divisor is one of the listed rates. Otherwise it keeps
  // its last entry.
  if (const std::optional<int> index = PollingIndexOf(config.pollingDivisor)) {
    // Without the blocker, this programmatic change would send the divisor back to the mouse as if
    // the user had chosen it.
    const QSignalBlocker blocker(pollingRate_);
    pollingRate_->setCurrentIndex(*index);
  }
  const QString text = DescribeConfig(config);
  // The text is replaced only when it differs, so the once-a-second refresh does not reset the
  // view's scroll position or selection.
  if (blockView_->toPlainText() != text) blockView_->setPlainText(text);
}

void DemoPanel::TogglePlug() {
  if (mouse_.Plugged()) {
    mouse_.Unplug();
  } else {
    mouse_.Plug();
  }
  // The labels are updated right away, not on the next timer tick.
  Refresh();
}

}  // namespace qm4::app
