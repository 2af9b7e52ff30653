// The main window: its controls, the pages, and the widgets' side of the mouse session.
#include "app/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "app/agent_panel.h"
#include "app/dispatch_pump.h"
#include "app/profile_files.h"
#include "app/profiles_dialog.h"
#include "build_config.h"
#include "config/mouse_config.h"
#include "device/commands.h"
#include "device/event_listener.h"
#include "session/session_texts.h"
#include "session/translation.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/dialog_units.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::app {

namespace {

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

}  // namespace

QString AccessDeniedText() {
  return QString::fromStdString(session::Translate(session::AccessDeniedText()));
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
    : QDialog(parent),
      channel_(std::move(channel)),
      executor_(channel_->worker(), channel_->queue()),
      session_(executor_, *this) {
  ui::g_mainWindow = this;

  // The listener's events and the worker's results come back through one queue, in order.
  channel_->onEvent = [this](std::uint8_t code, std::uint8_t payload) { HandleDeviceEvent(code, payload); };
  // The mouse is being read while the window is built; the result is taken only once the constructor has returned.
  channel_->onStartUpRead = [this](const device::MouseReading& reading) {
    session_.OnStartUpRead(reading);
    firstShow_.Ready();
  };
  // A job that waits long for another program's hold on the mouse says whose; the status it covered comes back when
  // the job goes on.
  channel_->onLockWait = [this, shown = QString(), covered = QString()](const device::LockWaitNotice& notice) mutable {
    if (notice.waiting) {
      covered = StatusText();
      shown = QCoreApplication::translate("qm4::app::CUpdaterDlg", "Waiting for %1, which is using the mouse…")
                  .arg(QString::fromStdString(notice.holder));
      SetStatus(shown);
    } else if (StatusText() == shown) {
      SetStatus(covered);
    }
  };

  CreateControls();
  // "APPLY" follows the pages' edits only while the controls are on: switching them off commits nothing and enables
  // nothing.
  SetApplyStateHook([this](bool enable) { SetApplyEnabled(enable); });
  qApp->installEventFilter(this);

  setWindowIcon(ApplicationIcon());

  const bool hotplugAvailable = hotplug != nullptr && RegisterHidArrival(*hotplug);
  if (!hotplugAvailable)
    ShowMessage(QCoreApplication::translate("qm4::app::CUpdaterDlg", "RegisterDeviceNotification Failed!"));

  SetUpTabsAndPages();

  // Another program's write (qm4ctl, the agent, another user's window) moves the mouse's change stamp: the window
  // reads the mouse again and shows it, keeping the pending edits on top.
  changeWatch_ = device::MakeInotifyChangeWatch();
  if (changeWatch_->fd() >= 0) {
    session_.WatchChanges(changeWatch_.get());
    changeNotifier_ = new QSocketNotifier(static_cast<qintptr>(changeWatch_->fd()), QSocketNotifier::Read, this);
    connect(changeNotifier_, &QSocketNotifier::activated, this, [this] { session_.OnChangeNotice(); });
  }

  // The start-up read began with the channel; the session takes its result.
  session_.Start(hotplugAvailable, true);
  // A mouse pulled out before the notices were watched sent none: ask once, after the start-up read.
  if (hotplugAvailable) session_.CheckPresence();

  // Results are taken from here on, once every control they touch exists; what came meanwhile is taken at once.
  pump_ = new DispatchPump(channel_->queue(), this);
}

CUpdaterDlg::~CUpdaterDlg() {
  pump_->Stop();
  // The worker finishes the transfer in flight and drops the rest, and the listener stops: no thread posts any more.
  channel_.reset();
  SetApplyStateHook({});
  if (ui::g_mainWindow == this) ui::g_mainWindow = nullptr;
}

void CUpdaterDlg::WaitForStartUp(int capMs) {
  firstShow_.Wait(capMs);
}

bool CUpdaterDlg::Idle() const {
  return !session_.Busy() && channel_->worker().Idle() && channel_->queue().Empty();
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

bool CUpdaterDlg::RegisterHidArrival(device::HotplugSource& source) {
  if (!source.Start() || source.fd() < 0) return false;
  hotplug_ = &source;
  hotplugNotifier_ = new QSocketNotifier(static_cast<qintptr>(source.fd()), QSocketNotifier::Read, this);
  connect(hotplugNotifier_, &QSocketNotifier::activated, this, &CUpdaterDlg::OnDeviceNotices);
  return true;
}

void CUpdaterDlg::ShowStatus(session::Status status, bool busy, bool readAgain) {
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
  SetStatus(QString::fromStdString(session::Translate(session::StatusText(status))));
  // Offered whenever the window cannot show the mouse's settings and reading again might help.
  readAgain_->setVisible(readAgain);
}

void CUpdaterDlg::ShowFirmware(std::optional<std::uint16_t> version) {
  if (version) {
    firmwareVersion_->setText(FormatFirmwareVersion(*version));
  } else {
    firmwareVersion_->clear();
  }
}

void CUpdaterDlg::LoadSettings() {
  sensor_->LoadFromConfig();
  basic_->LoadFromConfig();
  buttons_->LoadFromConfig();
  mapping_->LoadFromConfig();
}

void CUpdaterDlg::StorePages() {
  sensor_->StoreToConfig(g_config);
  basic_->StoreToConfig(g_config);
  buttons_->StoreToConfig(g_config);
}

void CUpdaterDlg::SetApplyEnabled(bool enabled) {
  // "APPLY" switched off under the keyboard focus (its write has begun, or nothing is left to apply) hands the focus
  // to the status line, so that a screen reader speaks how the write went instead of whatever control Qt would pick.
  const bool on = enabled && controlsEnabled_;
  if (!on && apply_->hasFocus()) status_->setFocus(Qt::OtherFocusReason);
  apply_->setEnabled(on);
}

void CUpdaterDlg::ShowDeviceEvent(std::uint8_t code, std::uint8_t payload) {
  if (code == device::kEventActiveLevel) {
    basic_->SetActiveLevelFromDevice(payload);
  } else if (code == device::kEventPollingRate) {
    basic_->SetPollingFromDevice(payload);
  }
}

void CUpdaterDlg::ShowProblem(session::Problem problem) {
  switch (problem) {
    case session::Problem::accessDenied:
      ShowMessage(AccessDeniedText());
      break;
    case session::Problem::overtaken:
      ShowMessage(QString::fromStdString(session::Translate(session::OvertakenText())));
      break;
    case session::Problem::notHeld:
      ShowMessage(QString::fromStdString(session::Translate(session::NotHeldText())));
      break;
  }
}

void CUpdaterDlg::WriteHeld(const MouseConfig& written) {
  if (written.multiclickAck == 1) buttons_->ackCheck()->hide();
}

void CUpdaterDlg::OnTabSelectionChanged() {
  for (QWidget* page : pages_)
    page->hide();
  const int index = tabs_->currentIndex();
  if (index >= 0 && index < static_cast<int>(pages_.size())) pages_[static_cast<std::size_t>(index)]->show();
}

QString CUpdaterDlg::FormatFirmwareVersion(std::uint16_t version) {
  return QStringLiteral("V") + QString::fromStdString(session::FirmwareVersionText(version));
}

bool CUpdaterDlg::PathMatchesMouse(std::string_view path) {
  return device::PathNamesMouse(path);
}

void CUpdaterDlg::SetEditable(bool editable) {
  // The focus comes back to the control that had it before the lock, so the keyboard keeps its place; when that
  // control stays off, the status line takes it, as it does from "APPLY".
  if (!editable && controlsEnabled_) {
    QWidget* focus = QApplication::focusWidget();
    focusBeforeLock_ = focus != nullptr && isAncestorOf(focus) ? focus : nullptr;
  }
  EnableAllControls(editable);
  if (!editable || focusBeforeLock_.isNull()) return;
  QWidget* back = focusBeforeLock_;
  focusBeforeLock_ = nullptr;
  if (back->isEnabled() && back->isVisible()) {
    back->setFocus(Qt::OtherFocusReason);
  } else {
    status_->setFocus(Qt::OtherFocusReason);
  }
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

void CUpdaterDlg::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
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
  // Loaded as pending edits: nothing reaches the mouse before "APPLY". Nothing a file holds ends the program: a
  // failure keeps the pages and their pending edits as they are.
  std::optional<MouseConfig> imported;
  try {
    imported = ImportProfileFile(this, g_config);
  } catch (...) {
    imported.reset();
  }
  if (imported) LoadAsPendingEdits(*imported);
}

void CUpdaterDlg::LoadAsPendingEdits(const MouseConfig& loaded) {
  if (!controlsEnabled_) return;
  g_config = loaded;
  LoadSettings();
  UpdateApplyState();
}

void CUpdaterDlg::OnProfiles() {
  ProfilesDialog::Host host;
  host.shown = [this] { return ShownConfig(); };
  host.base = [] { return g_config; };
  // Loaded as Import loads a file: pending edits, nothing reaches the mouse before "APPLY".
  host.load = [this](const MouseConfig& loaded) { LoadAsPendingEdits(loaded); };
  host.canLoad = [this] { return controlsEnabled_; };
  ProfilesDialog dialog(std::move(host), session::ProfileLibrary(), session::FocusRulesPath(), this);
  // Switching by application: qm4-agent's status, and the check box that starts it with the session.
  dialog.AddBottomPanel(new AgentPanel(MakeSessionAgentLauncher(), QDBusConnection::sessionBus(), &dialog));
  dialog.exec();
}

void CUpdaterDlg::OnDeviceNotices() {
  if (hotplug_ == nullptr) return;
  // Handled through the dispatch queue: never inside another handler or a dialog's loop, always in order.
  for (const device::DeviceNotice& notice : hotplug_->TakeNotices())
    channel_->queue().Post([this, notice] { HandleDeviceNotice(notice); });
}

void CUpdaterDlg::HandleDeviceNotice(const device::DeviceNotice& notice) {
  session_.OnNotice(notice);
}

void CUpdaterDlg::HandleDeviceEvent(std::uint8_t code, std::uint8_t payload) {
  session_.OnDeviceEvent(code, payload);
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
