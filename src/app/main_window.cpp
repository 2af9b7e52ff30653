// The main window: start-up, "APPLY", "Factory Reset", arrival and removal of the mouse, and the mouse's own events.
#include "app/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "app/profile_files.h"
#include "app/profiles_dialog.h"
#include "config/mouse_config.h"
#include "device/commands.h"
#include "device/device_ids.h"
#include "device/event_listener.h"
#include "device/operations.h"
#include "device/transport.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/dialog_units.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::app {

namespace {

// While a modal dialog or a menu runs its own loop, dispatched calls wait; this is how often they look again.
constexpr int kDispatchRetryMs = 20;
// Rows of the backing store filled per turn of the event loop while the start-up read runs: about a millisecond.
constexpr int kPrefillBandRows = 64;
// An event of the mouse's own this soon after a write may have been sent before the write landed.
constexpr int kEventAfterWriteMs = 300;

QString ReadingText() {
  return QStringLiteral("Reading the mouse\u2026");
}

QString WritingText() {
  return QStringLiteral("Writing\u2026");
}

QString ResettingText() {
  return QStringLiteral("Resetting\u2026");
}

// +1 for the keys that go to the next page, -1 for the previous one, 0 for any other key.
int PageStep(const QKeyEvent& key) {
  if ((key.modifiers() & Qt::ControlModifier) == 0) return 0;
  switch (key.key()) {
    case Qt::Key_Tab:
      return (key.modifiers() & Qt::ShiftModifier) != 0 ? -1 : 1;
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
      return -1;
    case Qt::Key_PageDown:
      return 1;
    default:
      return 0;
  }
}

bool SameBlock(const MouseConfig& a, const MouseConfig& b) {
  ConfigBlock left{};
  ConfigBlock right{};
  EncodeConfig(a, left);
  EncodeConfig(b, right);
  return left == right && a.multiclickAck == b.multiclickAck;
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
  // Built once: the application and the window share it. X carries a window's icon as raw pixels of every size in
  // one property, made when the window is; title bars and task bars draw 16 to 64 pixels, and larger views
  // (launchers, switchers) take the installed theme icon through the desktop entry the application names. Adding
  // the 128 and 256 pixel images would cost every start about 7 ms of decoding and copying.
  static const QIcon icon = [] {
    QIcon sizes;
    for (int size : {16, 32, 48, 64}) {
      sizes.addFile(QStringLiteral(":/qm4/icons/%1/qm4-config.png").arg(size), QSize(size, size));
    }
    return sizes;
  }();
  return icon;
}

CUpdaterDlg::CUpdaterDlg(device::HotplugSource* hotplug, QWidget* parent)
    : CUpdaterDlg(hotplug, std::make_unique<DeviceChannel>(), parent) {}

CUpdaterDlg::CUpdaterDlg(device::HotplugSource* hotplug, std::unique_ptr<DeviceChannel> channel, QWidget* parent)
    : QDialog(parent), channel_(std::move(channel)), dispatch_(&channel_->queue()), worker_(&channel_->worker()) {
  ui::g_mainWindow = this;

  // The listener's events and the worker's results come back through one queue, in order.
  channel_->onEvent = [this](std::uint8_t code, std::uint8_t payload) { HandleDeviceEvent(code, payload); };
  // The mouse is being read while the window is built; the result is taken only once the constructor has returned.
  channel_->onStartUpRead = [this](const device::MouseReading& reading) {
    ShowReading(reading);
    startUpShown_ = true;
    EndOperation();
    if (startUpLoop_ != nullptr) startUpLoop_->quit();
  };

  CreateControls();
  // "APPLY" follows the pages' edits only while the controls are on: switching them off commits nothing and enables
  // nothing.
  SetApplyStateHook([this](bool enable) { apply_->setEnabled(enable && controlsEnabled_); });
  qApp->installEventFilter(this);

  setWindowIcon(ApplicationIcon());

  if (hotplug == nullptr || !RegisterHidArrival(*hotplug)) {
    hotplugAvailable_ = false;
    ShowMessage(QStringLiteral("RegisterDeviceNotification Failed!"));
  }

  SetUpTabsAndPages();

  LoadDefaultConfig(g_config);
  LoadDefaultConfig(g_appliedConfig);
  // Nothing can be edited before the mouse's settings are on the pages.
  EnableAllControls(false);
  StartReading();

  // Results are taken from here on, once every control they touch exists; what came meanwhile is taken at once.
  dispatchRetry_ = new QTimer(this);
  dispatchRetry_->setSingleShot(true);
  dispatchRetry_->setInterval(kDispatchRetryMs);
  connect(dispatchRetry_, &QTimer::timeout, this, &CUpdaterDlg::RunDispatched);
  dispatchNotifier_ = new QSocketNotifier(static_cast<qintptr>(dispatch_->fd()), QSocketNotifier::Read, this);
  connect(dispatchNotifier_, &QSocketNotifier::activated, this, &CUpdaterDlg::RunDispatched);
}

CUpdaterDlg::~CUpdaterDlg() {
  delete dispatchNotifier_;
  dispatchNotifier_ = nullptr;
  // The worker finishes the transfer in flight and drops the rest, and the listener stops: no thread posts any more.
  channel_.reset();
  SetApplyStateHook({});
  if (ui::g_mainWindow == this) ui::g_mainWindow = nullptr;
}

template <typename Result>
void CUpdaterDlg::RunOnWorker(std::function<Result()> work, std::function<void(const Result&)> done) {
  worker_->Post([work = std::move(work), done = std::move(done), queue = dispatch_] {
    Result result = work();
    queue->Post([done, result = std::move(result)] { done(result); });
  });
}

void CUpdaterDlg::RunDispatched() {
  dispatch_->Acknowledge();
  if (dispatching_) return;  // the call in progress has opened a loop of its own; the rest waits for it
  if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) {
    if (!dispatch_->Empty()) dispatchRetry_->start();
    return;
  }
  dispatching_ = true;
  while (std::function<void()> call = dispatch_->TakeOne()) {
    call();
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) break;
  }
  dispatching_ = false;
  if (!dispatch_->Empty()) dispatchRetry_->start();
}

void CUpdaterDlg::PrepareToShow() {
  ensurePolished();
  // The native window is made with the arrow and then given its own cursor back (the busy one while the mouse is
  // read), so that both cursors are loaded now rather than when the mouse's settings come.
  const bool ownCursor = testAttribute(Qt::WA_SetCursor);
  const QCursor own = cursor();
  if (ownCursor) unsetCursor();
  static_cast<void>(winId());
  if (ownCursor) setCursor(own);
}

bool CUpdaterDlg::PrefillBackingStoreBand() {
  QBackingStore* store = backingStore();
  if (store == nullptr || isVisible() || prefilledRows_ >= height()) return false;
  if (prefilledRows_ == 0) store->resize(size());
  const QRect band(0, prefilledRows_, width(), std::min(kPrefillBandRows, height() - prefilledRows_));
  store->beginPaint(QRegion(band));
  if (QPaintDevice* device = store->paintDevice()) {
    QPainter painter(device);
    painter.fillRect(band, palette().window());
  }
  store->endPaint();
  prefilledRows_ = band.y() + band.height();
  return prefilledRows_ < height();
}

void CUpdaterDlg::WaitForStartUp(int capMs) {
  PrepareToShow();
  if (startUpShown_) return;
  QEventLoop loop;
  startUpLoop_ = &loop;
  QTimer::singleShot(capMs, &loop, &QEventLoop::quit);
  // Meanwhile the backing store is filled with the background, a band per turn of the loop: the first paint would
  // otherwise fault its memory in page by page between the show and the first frame. A band is short, so the
  // mouse's answer waits for one at most. The first frame repaints it all.
  QTimer prefill;
  prefill.setInterval(0);
  connect(&prefill, &QTimer::timeout, this, [this, &prefill] {
    if (!PrefillBackingStoreBand()) prefill.stop();
  });
  prefill.start();
  loop.exec();
  startUpLoop_ = nullptr;
}

bool CUpdaterDlg::Idle() const {
  return operations_ == 0 && worker_->Idle() && dispatch_->Empty();
}

QString CUpdaterDlg::StatusText() const {
  return status_->text();
}

void CUpdaterDlg::SetStatus(const QString& text) {
  if (status_->text() == text) return;
  status_->setText(text);
  // The label's spoken name is its text; a screen reader hears the change without moving the focus there.
  QAccessibleEvent changed(status_, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

void CUpdaterDlg::BeginOperation(const QString& status) {
  if (operations_++ == 0) setCursor(Qt::BusyCursor);
  SetStatus(status);
  readAgain_->hide();
}

void CUpdaterDlg::EndOperation() {
  if (operations_ > 0 && --operations_ == 0) {
    unsetCursor();
    ShowIdleStatus();
  }
}

void CUpdaterDlg::ShowIdleStatus() {
  QString text;
  if (mouseState_ == MouseState::absent) {
    text = hotplugAvailable_ ? QStringLiteral("No mouse connected.")
                             : QStringLiteral(
                                   "No mouse connected. Plug-in detection is unavailable: plug the mouse "
                                   "in, then press \u201cRead Again\u201d.");
  } else if (settingsUncertain_) {
    text = QStringLiteral("The reset was not confirmed and the mouse's settings could not be read back.");
  } else if (!settingsRead_) {
    text = QStringLiteral("The mouse's settings could not be read.");
  } else {
    text = QStringLiteral("Mouse connected.");
  }
  SetStatus(text);
  // Offered whenever the window cannot show the mouse's settings and reading again might help.
  readAgain_->setVisible(
      operations_ == 0 &&
      (mouseState_ == MouseState::absent ? !hotplugAvailable_ : !settingsRead_ || settingsUncertain_));
}

void CUpdaterDlg::StartReading() {
  readInFlight_ = true;
  eventDuringRead_ = false;
  BeginOperation(ReadingText());
}

void CUpdaterDlg::ShowReading(const device::MouseReading& reading) {
  readInFlight_ = false;
  ReportAccessDenied(reading.opened, reading.accessDenied);
  mouseState_ = reading.opened ? MouseState::present : MouseState::absent;
  if (reading.infoRead) {
    firmwareVersion_->setText(FormatFirmwareVersion(reading.info.firmwareVersion()));
  } else if (!reading.opened) {
    firmwareVersion_->clear();
  }
  // The controls are on only while the mouse is open and its settings are on the pages.
  const bool usable = reading.opened && reading.blockRead;
  if (reading.blockRead) {
    // Both copies hold the mouse's settings.
    g_receivedBlock = reading.block;
    DecodeConfig(g_config);
    DecodeConfig(g_appliedConfig);
    // Switched on before the pages load: switching unchecks the level radios, and loading checks the active one.
    if (usable) EnableAllControls(true);
    LoadPagesFromConfig();
    settingsRead_ = true;
    settingsUncertain_ = false;
  } else {
    // Never offered as the mouse's settings: whatever the pages hold stays as it was, out of reach.
    settingsRead_ = false;
  }
  if (!usable) EnableAllControls(false);
  apply_->setEnabled(false);
  // The block was read before an event of the mouse's own that came meanwhile, and may not show it.
  if (usable && eventDuringRead_) ReadBack();
  eventDuringRead_ = false;
}

void CUpdaterDlg::OnReadAgain() {
  if (applyBusy()) return;
  StartReading();
  RunOnWorker<device::MouseReading>(device::ReadMouseAtStartUp, [this](const device::MouseReading& reading) {
    ShowReading(reading);
    EndOperation();
  });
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

  // A push button that Enter never presses, at its place in dialog units, calling slot when clicked.
  const auto button = [this, &du](const QString& text, const QString& name, QRect place, void (CUpdaterDlg::*slot)()) {
    auto* created = new QPushButton(text, this);
    created->setObjectName(name);
    created->setAutoDefault(false);
    du.Place(created, place.x(), place.y(), place.width(), place.height());
    connect(created, &QPushButton::clicked, this, slot);
    return created;
  };
  factoryReset_ = button(QStringLiteral("Factory Reset"), QStringLiteral("1039"), QRect(368, 53, 54, 14),
                         &CUpdaterDlg::OnFactoryReset);

  // What the window is doing with the mouse, or whether one is connected.
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);
  du.Place(status_, 140, 20, 224, 26);

  // The profile library and the rules; it stays on without the mouse, whose settings only its Load needs.
  profiles_ = button(QStringLiteral("Profiles\u2026"), QStringLiteral("profiles"), QRect(200, 53, 52, 14),
                     &CUpdaterDlg::OnProfiles);

  // Profiles: what the pages show, to a file and back as pending edits.
  export_ =
      button(QStringLiteral("Export\u2026"), QStringLiteral("export"), QRect(256, 53, 52, 14), &CUpdaterDlg::OnExport);
  import_ =
      button(QStringLiteral("Import\u2026"), QStringLiteral("import"), QRect(312, 53, 52, 14), &CUpdaterDlg::OnImport);

  readAgain_ = button(QStringLiteral("Read Again"), QStringLiteral("readAgain"), QRect(368, 24, 54, 14),
                      &CUpdaterDlg::OnReadAgain);
  readAgain_->hide();

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("1060"));
  tabs_->setUsesScrollButtons(false);
  du.Place(tabs_, 12, 88, 420, 308);

  apply_ = button(QStringLiteral("APPLY"), QStringLiteral("1043"), QRect(372, 410, 50, 14), &CUpdaterDlg::OnApply);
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
  return device::PathNamesMouse(path);
}

void CUpdaterDlg::EnableAllControls(bool enable) {
  controlsEnabled_ = enable;
  // Switching off starts with the Basic page, so that the focus leaving any control cannot land in one of its CPI
  // boxes and commit what the box merely shows.
  if (!enable) basic_->EnableControls(false);
  tabs_->setEnabled(enable);
  factoryReset_->setEnabled(enable);
  export_->setEnabled(enable);
  import_->setEnabled(enable);
  apply_->setEnabled(enable);
  sensor_->EnableControls(enable);
  buttons_->slamclickCheck()->setEnabled(enable);
  buttons_->ackCheck()->setEnabled(enable);
  buttons_->EnableMulticlickControls(enable && buttons_->ackCheck()->isChecked());
  if (enable) basic_->EnableControls(true);
  mapping_->EnableMappingControls(enable);
}

bool CUpdaterDlg::BeginDeviceWrite() {
  if (applyBusy()) return false;
  BeginOperation(WritingText());
  return true;
}

void CUpdaterDlg::WriteConfigWithAttempts(std::function<void(bool written)> done) {
  // The write carries the settings as they stand now; edits made while it runs stay pending.
  lastWritten_ = g_config;
  writeInFlight_ = true;
  eventDuringWrite_ = false;
  const MouseConfig block = g_config;
  RunOnWorker<device::WriteOutcome>([block] { return device::WriteMouse(block); },
                                    [this, done = std::move(done)](const device::WriteOutcome& outcome) {
                                      writeInFlight_ = false;
                                      writeEnded_.start();
                                      ReportAccessDenied(outcome.opened, outcome.accessDenied);
                                      if (outcome.written) settingsUncertain_ = false;
                                      done(outcome.written);
                                      if (outcome.gone) {
                                        OnRemoval();
                                      } else if (outcome.written && eventDuringWrite_) {
                                        ReadBack();
                                      }
                                    });
}

void CUpdaterDlg::ReadBack() {
  // The mouse's own buttons acted while it was written: the write may have put back what they changed, so the window
  // shows what the mouse holds now.
  BeginOperation(ReadingText());
  RunOnWorker<device::MouseReading>(device::ReadBlockBack, [this](const device::MouseReading& reading) {
    if (reading.blockRead) {
      const bool edited = ConfigsDiffer();
      g_receivedBlock = reading.block;
      DecodeConfig(g_appliedConfig);
      if (edited) {
        // Edits made meanwhile stay pending; only what the mouse's buttons change follows the mouse.
        g_config.activeCpiLevel = g_appliedConfig.activeCpiLevel;
        g_config.pollingDivisor = g_appliedConfig.pollingDivisor;
      } else {
        DecodeConfig(g_config);
      }
      LoadPagesFromConfig();
      UpdateApplyState();
    }
    EndOperation();
  });
}

void CUpdaterDlg::EndDeviceWrite(bool written) {
  if (written && lastWritten_.multiclickAck == 1) buttons_->ackCheck()->hide();
  EndOperation();
}

void CUpdaterDlg::OnApply() {
  if (!BeginDeviceWrite()) return;
  sensor_->StoreToConfig(g_config);
  basic_->StoreToConfig(g_config);
  buttons_->StoreToConfig(g_config);
  const MouseConfig previouslyApplied = g_appliedConfig;
  CopyToApplied(g_config);
  WriteConfigWithAttempts([this, previouslyApplied](bool written) {
    if (!written) {
      // Nothing reached the mouse, so the applied copy goes back to what the mouse holds and "APPLY" stays on.
      g_appliedConfig = previouslyApplied;
      UpdateApplyState();
    } else if (SameBlock(g_config, lastWritten_)) {
      apply_->setEnabled(false);
    } else {
      UpdateApplyState();  // edits made during the write are still pending
    }
    EndDeviceWrite(written);
  });
}

void CUpdaterDlg::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
}

void CUpdaterDlg::ReportAccessDenied(bool opened, bool accessDenied) {
  // Without the udev rule the mouse is there but closed to this user; a silently disabled window would hide that.
  if (!opened && accessDenied && !accessDeniedShown_) {
    accessDeniedShown_ = true;
    ShowMessage(AccessDeniedText());
  }
}

void CUpdaterDlg::OnFactoryReset() {
  if (applyBusy()) return;
  BeginOperation(ResettingText());
  RunOnWorker<device::ResetOutcome>(device::ResetMouse, [this](const device::ResetOutcome& outcome) {
    ReportAccessDenied(outcome.opened, outcome.accessDenied);
    if (outcome.blockRead) {
      // What the mouse holds now, confirmed or not, rather than the defaults assumed: its factory block keeps bytes
      // of the mouse's own that the next write must carry back.
      g_receivedBlock = outcome.block;
      DecodeConfig(g_config);
      DecodeConfig(g_appliedConfig);
    } else if (outcome.confirmed) {
      LoadDefaultConfig(g_config);
      LoadDefaultConfig(g_appliedConfig);
    }
    if (outcome.confirmed || outcome.blockRead) {
      settingsUncertain_ = false;
      LoadPagesFromConfig();
      apply_->setEnabled(false);
    } else if (outcome.gone) {
      OnRemoval();
    } else if (outcome.opened) {
      // The mouse may hold its factory settings or the old ones: the window cannot know. It says so, and "APPLY"
      // stays on so the user can write what the window shows.
      settingsUncertain_ = true;
      apply_->setEnabled(controlsEnabled_);
    }
    EndOperation();
  });
}

MouseConfig CUpdaterDlg::ShownConfig() const {
  MouseConfig shown = g_config;
  sensor_->StoreToConfig(shown);
  basic_->StoreToConfig(shown);
  buttons_->StoreToConfig(shown);
  return shown;
}

void CUpdaterDlg::OnExport() {
  ExportProfileFile(this, ShownConfig());
}

void CUpdaterDlg::OnImport() {
  // Loaded as pending edits: nothing reaches the mouse before "APPLY".
  const std::optional<MouseConfig> imported = ImportProfileFile(this, g_config);
  if (!imported || !controlsEnabled_) return;
  g_config = *imported;
  LoadPagesFromConfig();
  UpdateApplyState();
}

void CUpdaterDlg::OnProfiles() {
  ProfilesDialog::Host host;
  host.shown = [this] { return ShownConfig(); };
  host.base = [] { return g_config; };
  // Loaded as Import loads a file: pending edits, nothing reaches the mouse before "APPLY".
  host.load = [this](const MouseConfig& loaded) {
    if (!controlsEnabled_) return;
    g_config = loaded;
    LoadPagesFromConfig();
    UpdateApplyState();
  };
  host.canLoad = [this] { return controlsEnabled_; };
  ProfilesDialog dialog(std::move(host), session::ProfileLibrary(), session::FocusRulesPath(), this);
  dialog.exec();
}

void CUpdaterDlg::OnDeviceNotices() {
  if (hotplug_ == nullptr) return;
  // Handled through the dispatch queue: never inside another handler or a dialog's loop, always in order.
  for (const device::DeviceNotice& notice : hotplug_->TakeNotices())
    dispatch_->Post([this, notice] { HandleDeviceNotice(notice); });
}

void CUpdaterDlg::HandleDeviceNotice(const device::DeviceNotice& notice) {
  if (notice.kind == device::DeviceNotice::Kind::rescan) {
    OnRescan();
    return;
  }
  if (!PathMatchesMouse(notice.path)) return;
  // One mouse brings several nodes and so several notices; they make one arrival and one removal.
  if (notice.kind == device::DeviceNotice::Kind::arrival) {
    if (mouseState_ == MouseState::absent) OnArrival();
  } else if (mouseState_ != MouseState::absent) {
    OnRemoval();
  }
}

void CUpdaterDlg::OnArrival() {
  mouseState_ = MouseState::arriving;
  StartReading();
  const int generation = plugGeneration_;
  RunOnWorker<device::MouseReading>(device::ReadMouseOnArrival,
                                    [this, generation](const device::MouseReading& reading) {
                                      if (generation == plugGeneration_) ShowReading(reading);
                                      EndOperation();
                                    });
}

void CUpdaterDlg::OnRemoval() {
  mouseState_ = MouseState::absent;
  readInFlight_ = false;
  settingsRead_ = false;
  settingsUncertain_ = false;
  ++plugGeneration_;
  // What is still running or queued for the mouse stops waiting for it; the worker then closes it.
  worker_->CancelPosted();
  worker_->Post(device::ForgetMouse);
  firmwareVersion_->clear();
  EnableAllControls(false);
  device::g_deviceFound = 0;
  if (operations_ == 0) ShowIdleStatus();
}

void CUpdaterDlg::OnRescan() {
  // Notices may have been lost: ask the system whether the mouse is there, and follow that.
  RunOnWorker<bool>(device::MousePresent, [this](const bool& present) {
    if (present && mouseState_ == MouseState::absent) {
      OnArrival();
    } else if (!present && mouseState_ != MouseState::absent) {
      OnRemoval();
    }
  });
}

void CUpdaterDlg::HandleDeviceEvent(std::uint8_t code, std::uint8_t payload) {
  // An event that overlaps a write may report a change the write then undid: the block is read back after the
  // write. One that comes just after a write is as ambiguous (its report may have been on its way), so it is read
  // back too.
  if (code == device::kEventActiveLevel || code == device::kEventPollingRate) {
    if (readInFlight_) eventDuringRead_ = true;
    if (writeInFlight_) {
      eventDuringWrite_ = true;
    } else if (writeEnded_.isValid() && writeEnded_.elapsed() < kEventAfterWriteMs &&
               mouseState_ == MouseState::present) {
      ReadBack();
    }
  }
  if (code == device::kEventActiveLevel) {
    basic_->SetActiveLevelFromDevice(payload);
  } else if (code == device::kEventPollingRate) {
    basic_->SetPollingFromDevice(payload);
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
      static_cast<QWidget*>(watched)->window() == this) {
    // Ctrl+Tab and Ctrl+PageDown go to the next page, with Shift or PageUp to the previous one, wherever the focus is
    // (the pages lie over the tab control, which would see these keys only on its tab row).
    if (const int step = PageStep(*static_cast<QKeyEvent*>(event)); step != 0) {
      const int count = tabs_->count();
      if (tabs_->isEnabled() && count > 0) tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
      return true;
    }
    if (!insidePage(static_cast<QWidget*>(watched)) && ui::IsEscapeOrEnter(static_cast<QKeyEvent*>(event)->key()))
      return true;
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
