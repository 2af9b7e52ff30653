// The main window: start-up, "APPLY", "Factory Reset", arrival and removal of the mouse, and the mouse's own events.
#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "config/mouse_config.h"
#include "device/commands.h"
#include "device/device_ids.h"
#include "device/event_listener.h"
#include "device/transport.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/dialog_units.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::app {

namespace {

constexpr int kArrivalSettleMs = 900;
constexpr int kArrivalAttempts = 5;
constexpr int kArrivalRetryMs = 100;

// Polling-rate list index for each pollingDivisor the mouse can report (item 0 is "125Hz", item 6 "8000Hz").
struct PollingItem {
  std::uint8_t divisor;
  int index;
};
constexpr std::array<PollingItem, 7> kPollingItems = {{
    {1, 6},
    {2, 5},
    {4, 4},
    {8, 3},
    {16, 2},
    {32, 1},
    {64, 0},
}};

QString HexId(std::uint16_t id) {
  return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString AccessDeniedText() {
  return QStringLiteral(
      "The mouse is plugged in, but this user may not open it.\n\n"
      "Install the tool's udev rule (60-qm4-config.rules, which the tool's package puts in /usr/lib/udev/rules.d), "
      "then unplug the mouse and plug it back in.");
}

QString ToolVersionText() {
  return QString::asprintf("V%.2f", static_cast<double>(QM4_TOOL_VERSION));
}

QIcon ApplicationIcon() {
  // Built once: the application and the window share it.
  static const QIcon icon = [] {
    QIcon sizes;
    for (int size : {16, 32, 48, 64, 128, 256}) {
      sizes.addFile(QStringLiteral(":/qm4/icons/%1/qm4-config.png").arg(size), QSize(size, size));
    }
    return sizes;
  }();
  return icon;
}

CUpdaterDlg::CUpdaterDlg(device::HotplugSource* hotplug, QWidget* parent) : QDialog(parent) {
  ui::g_mainWindow = this;

  CreateControls();
  SetApplyStateHook([this](bool enable) { apply_->setEnabled(enable); });
  // The listener thread hands each event over here; queued calls to one receiver keep their order, and the guard
  // drops events still queued when the window goes away.
  device::SetEventDispatcher([window = QPointer<CUpdaterDlg>(this)](std::uint8_t code, std::uint8_t payload) {
    CUpdaterDlg* target = window.data();
    if (target == nullptr) return;
    QMetaObject::invokeMethod(
        target,
        [window, code, payload] {
          if (window) window->HandleDeviceEvent(code, payload);
        },
        Qt::QueuedConnection);
  });
  qApp->installEventFilter(this);

  setWindowIcon(ApplicationIcon());

  if (hotplug == nullptr || !RegisterHidArrival(*hotplug))
    ShowMessage(QStringLiteral("RegisterDeviceNotification Failed!"));

  SetUpTabsAndPages();

  LoadDefaultConfig(g_config);
  LoadDefaultConfig(g_appliedConfig);
  device::DeviceInfo info{};
  OpenMouse();
  if (device::ReadDeviceInfo(info) == device::kDone) {
    EnableAllControls(true);
    firmwareVersion_->setText(FormatFirmwareVersion(info.firmwareVersion()));
  } else {
    EnableAllControls(false);
  }
  if (device::ReadConfigBlock() == device::kDone) {
    DecodeConfig(g_appliedConfig);
    LoadPagesFromConfig();
  }
  device::StartEventListener();
  apply_->setEnabled(false);
}

CUpdaterDlg::~CUpdaterDlg() {
  device::StopEventListener();
  SetApplyStateHook({});
  if (ui::g_mainWindow == this) ui::g_mainWindow = nullptr;
}

void CUpdaterDlg::CreateControls() {
  setWindowTitle(QStringLiteral("Tarnwell QM4 Configuration Tool"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(ui::DialogFont());
  const ui::DialogUnits du(font());
  resize(du.MapSize(445, 437));

  infoGroup_ = new QGroupBox(QStringLiteral("Info"), this);
  du.Place(infoGroup_, 13, 7, 419, 69);

  firmwareCaption_ = new QLabel(QStringLiteral("Firmware Version :"), this);
  firmwareCaption_->setObjectName(QStringLiteral("1065"));
  du.Place(firmwareCaption_, 22, 25, 62, 12);

  firmwareVersion_ = new QLabel(this);
  firmwareVersion_->setObjectName(QStringLiteral("1027"));
  du.Place(firmwareVersion_, 87, 26, 42, 12);

  softwareCaption_ = new QLabel(QStringLiteral("Software Version :"), this);
  du.Place(softwareCaption_, 22, 46, 62, 12);

  softwareVersion_ = new QLabel(this);
  softwareVersion_->setObjectName(QStringLiteral("1029"));
  du.Place(softwareVersion_, 87, 47, 42, 12);

  factoryReset_ = new QPushButton(QStringLiteral("Factory Reset"), this);
  factoryReset_->setObjectName(QStringLiteral("1039"));
  factoryReset_->setAutoDefault(false);
  du.Place(factoryReset_, 368, 53, 54, 14);
  connect(factoryReset_, &QPushButton::clicked, this, &CUpdaterDlg::OnFactoryReset);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("1060"));
  tabs_->setUsesScrollButtons(false);
  du.Place(tabs_, 12, 88, 420, 308);

  apply_ = new QPushButton(QStringLiteral("APPLY"), this);
  apply_->setObjectName(QStringLiteral("1043"));
  apply_->setAutoDefault(false);
  du.Place(apply_, 372, 410, 50, 14);
  connect(apply_, &QPushButton::clicked, this, &CUpdaterDlg::OnApply);
}

bool CUpdaterDlg::RegisterHidArrival(device::HotplugSource& source) {
  if (!source.Start() || source.fd() < 0) return false;
  hotplug_ = &source;
  hotplugNotifier_ = new QSocketNotifier(static_cast<qintptr>(source.fd()), QSocketNotifier::Read, this);
  connect(hotplugNotifier_, &QSocketNotifier::activated, this, &CUpdaterDlg::OnDeviceNotices);
  return true;
}

void CUpdaterDlg::SetUpTabsAndPages() {
  softwareVersion_->setText(ToolVersionText());

  // The tab control only carries the tab row and its frame; the pages sit on top of it as the window's own
  // children, so disabling the tab control leaves the pages' own enabled states alone.
  for (const char* text : {"  Basic  ", "  Advanced Sensor  ", "  Buttons  ", "  Button Mapping  "}) {
    tabs_->addTab(new QWidget(tabs_), QString::fromLatin1(text));
  }

  basic_ = new ui::CSensorDlg(this);
  basic_->setObjectName(QStringLiteral("135"));
  sensor_ = new ui::CSupportDlg(this);
  sensor_->setObjectName(QStringLiteral("140"));
  buttons_ = new ui::CDlgDeb(this);
  buttons_->setObjectName(QStringLiteral("153"));
  mapping_ = new ui::CMouseSet(this);
  mapping_->setObjectName(QStringLiteral("139"));
  pages_ = {basic_, sensor_, buttons_, mapping_};

  // The tab control's client area less one pixel at the sides and bottom and the 30-pixel tab row at the top.
  const QRect client = tabs_->geometry();
  const QRect pageRect(client.left() + 1, client.top() + 30, client.width() - 2, client.height() - 31);
  basic_->setGeometry(QRect(pageRect.topLeft(), pageRect.size() - QSize(1, 1)));
  basic_->show();
  for (QWidget* page :
       {static_cast<QWidget*>(sensor_), static_cast<QWidget*>(buttons_), static_cast<QWidget*>(mapping_)}) {
    page->setGeometry(pageRect);
    page->hide();
  }
  connect(tabs_, &QTabWidget::currentChanged, this, &CUpdaterDlg::OnTabSelectionChanged);
}

void CUpdaterDlg::LoadPagesFromConfig() {
  sensor_->LoadFromConfig();
  basic_->LoadFromConfig();
  buttons_->LoadFromConfig();
  mapping_->LoadFromConfig();
}

void CUpdaterDlg::OnTabSelectionChanged() {
  for (QWidget* page : pages_)
    page->hide();
  const int index = tabs_->currentIndex();
  if (index >= 0 && index < static_cast<int>(pages_.size())) pages_[static_cast<std::size_t>(index)]->show();
}

QString CUpdaterDlg::FormatFirmwareVersion(std::uint16_t version) {
  // The version carries decimal digits in hex form; a letter ends the number, as a decimal read would.
  char digits[8];
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(version));
  unsigned value = 0;
  for (const char* p = digits; *p >= '0' && *p <= '9'; ++p)
    value = value * 10 + static_cast<unsigned>(*p - '0');
  return QString::asprintf("V%.2f", value / 100.0);
}

bool CUpdaterDlg::PathMatchesMouse(std::string_view path) {
  const QByteArray vendor = HexId(device::kVendorId).toLatin1();
  const QByteArray product = HexId(device::kProductId).toLatin1();
  return path.find(std::string_view(vendor.constData(), 4), 1) != std::string_view::npos &&
         path.find(std::string_view(product.constData(), 4), 1) != std::string_view::npos;
}

void CUpdaterDlg::EnableAllControls(bool enable) {
  tabs_->setEnabled(enable);
  factoryReset_->setEnabled(enable);
  apply_->setEnabled(enable);
  sensor_->EnableControls(enable);
  buttons_->slamclickCheck()->setEnabled(enable);
  buttons_->ackCheck()->setEnabled(enable);
  buttons_->EnableMulticlickControls(enable && buttons_->ackCheck()->isChecked());
  basic_->EnableControls(enable);
  mapping_->EnableMappingControls(enable);
}

bool CUpdaterDlg::BeginDeviceWrite() {
  if (applyBusy_) return false;
  applyBusy_ = true;
  if (device::g_deviceFound == 0 && !OpenMouse()) {
    applyBusy_ = false;
    return false;
  }
  return true;
}

bool CUpdaterDlg::WriteConfigWithAttempts() {
  return device::WriteConfigBlockWithAttempts(g_config);
}

void CUpdaterDlg::EndDeviceWrite(bool written) {
  if (written && g_config.multiclickAck == 1) buttons_->ackCheck()->hide();
  applyBusy_ = false;
}

void CUpdaterDlg::OnApply() {
  if (!BeginDeviceWrite()) return;
  sensor_->StoreToConfig(g_config);
  basic_->StoreToConfig(g_config);
  buttons_->StoreToConfig(g_config);
  const MouseConfig previouslyApplied = g_appliedConfig;
  CopyToApplied(g_config);
  const bool written = WriteConfigWithAttempts();
  if (written) {
    apply_->setEnabled(false);
  } else {
    // Nothing reached the mouse, so the applied copy goes back to what the mouse holds and "APPLY" stays on.
    g_appliedConfig = previouslyApplied;
    UpdateApplyState();
  }
  EndDeviceWrite(written);
}

void CUpdaterDlg::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
}

bool CUpdaterDlg::OpenMouse() {
  bool accessDenied = false;
  const bool opened = device::OpenConfigInterface(device::kProductId, &accessDenied) != 0;
  // Without the udev rule the mouse is there but closed to this user; a silently disabled window would hide that.
  if (!opened && accessDenied && !accessDeniedShown_) {
    accessDeniedShown_ = true;
    ShowMessage(AccessDeniedText());
  }
  return opened;
}

void CUpdaterDlg::OnFactoryReset() {
  if (device::g_deviceFound == 0 && !OpenMouse()) return;
  if (device::FactoryReset() == device::kDone) {
    LoadDefaultConfig(g_config);
    LoadDefaultConfig(g_appliedConfig);
  } else if (device::ReadConfigBlock() == device::kDone) {
    // The reset was not confirmed: show what the mouse actually holds instead of assuming the defaults.
    DecodeConfig(g_appliedConfig);
  } else {
    return;
  }
  LoadPagesFromConfig();
  apply_->setEnabled(false);
}

void CUpdaterDlg::OnDeviceNotices() {
  if (hotplug_ == nullptr) return;
  for (const device::DeviceNotice& notice : hotplug_->TakeNotices())
    HandleDeviceNotice(notice);
}

void CUpdaterDlg::HandleDeviceNotice(const device::DeviceNotice& notice) {
  if (!PathMatchesMouse(notice.path)) return;
  // One mouse brings several nodes and so several notices; the found flag turns them into one arrival and one
  // removal.
  if (notice.kind == device::DeviceNotice::Kind::arrival) {
    if (device::g_deviceFound == 0) OnArrival();
  } else if (device::g_deviceFound != 0) {
    OnRemoval();
  }
}

void CUpdaterDlg::OnArrival() {
  device::Sleeper& sleeper = device::GetSleeper();
  sleeper.Sleep(kArrivalSettleMs);
  EnableAllControls(true);
  apply_->setEnabled(false);
  OpenMouse();

  for (int attempt = 0; attempt < kArrivalAttempts; ++attempt) {
    device::DeviceInfo info{};
    if (device::ReadDeviceInfo(info) == device::kDone) {
      firmwareVersion_->setText(FormatFirmwareVersion(info.firmwareVersion()));
      break;
    }
    sleeper.Sleep(kArrivalRetryMs);
  }
  for (int attempt = 0; attempt < kArrivalAttempts; ++attempt) {
    if (device::ReadConfigBlock() == device::kDone) {
      // Both copies hold the mouse's settings again, as after start-up.
      DecodeConfig(g_appliedConfig);
      LoadPagesFromConfig();
      break;
    }
    sleeper.Sleep(kArrivalRetryMs);
  }
  device::StartEventListener();
}

void CUpdaterDlg::OnRemoval() {
  firmwareVersion_->clear();
  EnableAllControls(false);
  device::g_deviceFound = 0;
}

void CUpdaterDlg::HandleDeviceEvent(std::uint8_t code, std::uint8_t payload) {
  if (code == device::kEventActiveLevel) {
    basic_->SetActiveLevelFromDevice(payload);
  } else if (code == device::kEventPollingRate) {
    for (const PollingItem& item : kPollingItems) {
      if (item.divisor != payload) continue;
      basic_->SelectPollingIndex(item.index);
      g_config.pollingDivisor = payload;
      g_appliedConfig.pollingDivisor = payload;
      break;
    }
  }
  emit deviceEventHandled(code, payload);
}

bool CUpdaterDlg::eventFilter(QObject* watched, QEvent* event) {
  // Esc and Enter can neither close this window nor press a button. A page has them first (the Basic page commits
  // its CPI box on Enter) and takes them itself; anywhere else in the window they stop here.
  const auto insidePage = [this](const QWidget* widget) {
    return std::any_of(pages_.begin(), pages_.end(), [widget](const QWidget* page) {
      return page != nullptr && (page == widget || page->isAncestorOf(widget));
    });
  };
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this && !insidePage(static_cast<QWidget*>(watched))) {
    if (ui::IsEscapeOrEnter(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CUpdaterDlg::mousePressEvent(QMouseEvent* event) {
  // A press on the background (or on the panel's captions, which take no clicks) drags the window.
  QWidget* under = childAt(event->position().toPoint());
  const bool background = under == nullptr || under == infoGroup_ || under == firmwareCaption_ ||
                          under == firmwareVersion_ || under == softwareCaption_ || under == softwareVersion_;
  if (event->button() == Qt::LeftButton && background) {
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
    event->accept();
    return;
  }
  QDialog::mousePressEvent(event);
}

}  // namespace qm4::app
