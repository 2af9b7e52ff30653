// The application picker: the choices from the index and the agent, the dialog with its list, search field and
// window pick (a click on X11, the agent's focus source elsewhere), and the rules table's Application cell.
#include "app/app_picker.h"

#include <QCompleter>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/window_pick.h"
#include "session/focus_rules.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/dialog_units.h"

namespace qm4::app {

namespace {

// The service name, object path and interface name are used together by both agent calls in this
// file: RecentApplications in Load and PickApplication in OnPick.
const QString kService = QStringLiteral("com.tarnwell.Qm4Agent");
const QString kPath = QStringLiteral("/com/tarnwell/Qm4Agent");
const QString kInterface = QStringLiteral("com.tarnwell.Qm4Agent");

// The agent answers from memory: a short wait, and the dialog never blocks on it.
constexpr int kRecentWaitMs = 1000;
// The agent waits 5 s for the focus to move; the call waits a little longer for its answer.
constexpr int kPickSeconds = 5;
// (5 + 2) * 1000 = 7000 ms. This lets the agent's own 5 s wait end and its reply arrive before the
// call itself gives up with NoReply.
constexpr int kPickCallMs = (kPickSeconds + 2) * 1000;
// The same text serves two cases: there is no session bus, and the agent answers with an error
// that has no other text of its own.
QString NeedsAgentText() {
  return QCoreApplication::translate(
      "qm4::app::AppPickerDialog",
      "Picking needs automatic switching: turn it on, or choose the application from the list.");
}
// The most applications taken from the agent's answer.
constexpr int kRecentMax = 64;

// Converts to QString, as the session structures hold std::string.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The ID as a rule holds it, from outside text: a valid application name or nothing.
QString ValidId(const QString& text) {
  // The text is trimmed first, so " app " and "app" give the same ID.
  const QString id = text.trimmed();
  // A true result from ValidateAppName empties the ID. So the trimmed text comes back only when
  // ValidateAppName returns a false value, and callers treat an empty result as "no usable ID".
  return session::ValidateAppName(id.toStdString()) ? QString() : id;
}

}  // namespace

AppChoices::AppChoices(QObject* parent) : QObject(parent) {}

void AppChoices::Load() {
  // The installed list is read synchronously.
  installed_ = session::InstalledApps(session::SessionAppIndexPlaces(), session::SessionWindowSystem());
  // Combine runs once here so the installed applications show at once. It runs again when the
  // agent answers, so changed() can fire twice for one Load.
  Combine();
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("RecentApplications"));
  // The watcher is parented to this, so it goes away with the choices if no answer ever comes.
  // Otherwise the handler frees it with deleteLater.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kRecentWaitMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusMessage reply = done->reply();
    // An error, a timeout or an empty reply leaves recent_ as it was. The installed list already
    // combined stays in effect.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // a(ss), demarshalled by hand: the agent's own type, bounded here.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    std::vector<session::KnownApp> recent;
    list.beginArray();
    // At most kRecentMax (64) entries are read. Each loop turn reads one (ss) structure, even when
    // its ID is then dropped.
    while (!list.atEnd() && static_cast<int>(recent.size()) < kRecentMax) {
      QString app;
      QString instance;
      list.beginStructure();
      list >> app >> instance;
      list.endStructure();
      const QString id = ValidId(app);
      // An entry whose application name is unusable is skipped. Its structure has already been
      // consumed, so the stream stays aligned.
      if (id.isEmpty()) continue;
      session::KnownApp seen;
      seen.id = id.toStdString();
      seen.name = seen.id;
      seen.recent = true;
      const QString other = ValidId(instance);
      // The instance is kept as another ID only when it is usable and differs from the application
      // ID ignoring case. For "App" with instance "app", nothing is added.
      if (!other.isEmpty() && other.compare(id, Qt::CaseInsensitive) != 0) seen.otherIds.push_back(other.toStdString());
      recent.push_back(std::move(seen));
    }
    list.endArray();
    // The whole list is replaced, never merged, so an application missing from a later answer
    // drops out of the recent section.
    recent_ = std::move(recent);
    Combine();
  });
}

void AppChoices::Set(std::vector<session::KnownApp> recent, std::vector<session::KnownApp> installed) {
  recent_ = std::move(recent);
  installed_ = std::move(installed);
  Combine();
}

// Rebuilds apps_ from scratch: recent entries first, then installed ones. Each ID appears once,
// and the first occurrence wins.
void AppChoices::Combine() {
  apps_.clear();
  for (const session::KnownApp& seen : recent_) {
    session::KnownApp app = seen;
    // A recent entry that is also installed takes the installed name, icon and desktop ID, but
    // keeps its own otherIds and recent flag.
    if (const session::KnownApp* known = session::FindKnownApp(installed_, seen.id)) {
      app.name = known->name;
      app.icon = known->icon;
      app.desktopId = known->desktopId;
    }
    app.recent = true;
    // Duplicates among the recent entries are dropped. For recent [a, a, b] the list gets a, b.
    if (session::FindKnownApp(apps_, app.id) == nullptr) apps_.push_back(std::move(app));
  }
  for (const session::KnownApp& app : installed_) {
    // An installed application already listed as recent is not added again. With recent [a] and
    // installed [a, c], apps_ is a (recent, installed name), then c.
    if (session::FindKnownApp(apps_, app.id) == nullptr) apps_.push_back(app);
  }
  emit changed();
}

const session::KnownApp* AppChoices::Find(const QString& id) const {
  return session::FindKnownApp(apps_, id.toStdString());
}

QString AppChoices::NameOf(const QString& id) const {
  const session::KnownApp* app = Find(id);
  // An unknown ID is shown as itself, so a rule naming an application that is not installed still
  // reads sensibly.
  return app != nullptr ? Q(app->name) : id;
}

QIcon AppChoices::IconOf(const session::KnownApp& app) const {
  const QString icon = Q(app.icon);
  if (icon.isEmpty()) return {};
  // An absolute path is used only when it names an existing file, and gives an empty icon
  // otherwise. Any other text is looked up as a theme icon name.
  if (icon.startsWith(QLatin1Char('/'))) return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
  return QIcon::fromTheme(icon);
}

QIcon AppChoices::IconOf(const QString& id) const {
  const session::KnownApp* app = Find(id);
  return app != nullptr ? IconOf(*app) : QIcon();
}

AppPickerDialog::AppPickerDialog(AppChoices& choices, QWidget* parent)
    : QDialog(parent),
      choices_(choices),
      pickWay_(QGuiApplication::platformName() == QLatin1String("xcb") ? PickWay::x11Click : PickWay::agentFocus) {
  setObjectName(QStringLiteral("appPicker"));
  setWindowTitle(QCoreApplication::translate("qm4::app::AppPickerDialog", "Choose an Application"));
  setFont(ui::DialogFont());
  auto* layout = new QVBoxLayout(this);
  auto* intro =
      new QLabel(QCoreApplication::translate(
                     "qm4::app::AppPickerDialog",
                     "Choose the application for this rule, pick its window, or type the name its window reports."),
                 this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("appSearch"));
  search_->setPlaceholderText(
      QCoreApplication::translate("qm4::app::AppPickerDialog", "Search, or type the application's ID"));
  search_->setClearButtonEnabled(true);
  ui::SetAccessibleText(
      search_, QCoreApplication::translate("qm4::app::AppPickerDialog", "Application"),
      QCoreApplication::translate("qm4::app::AppPickerDialog",
                                  "Narrows the list; what is typed can be used as the application's ID"));
  layout->addWidget(search_);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("appList"));
  list_->setIconSize(QSize(24, 24));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  ui::SetAccessibleText(list_, QCoreApplication::translate("qm4::app::AppPickerDialog", "Applications"),
                        QCoreApplication::translate("qm4::app::AppPickerDialog",
                                                    "Recently focused applications first, then the installed ones"));
  layout->addWidget(list_, 1);

  auto* pickRow = new QHBoxLayout;
  pick_ = new QPushButton(QCoreApplication::translate("qm4::app::AppPickerDialog", "Pick a Window"), this);
  pick_->setObjectName(QStringLiteral("pickWindow"));
  pick_->setAutoDefault(false);
  ui::SetAccessibleText(
      pick_, QCoreApplication::translate("qm4::app::AppPickerDialog", "Pick a Window"),
      pickWay_ == PickWay::x11Click
          ? QCoreApplication::translate("qm4::app::AppPickerDialog", "Then click the application's window")
          : QCoreApplication::translate("qm4::app::AppPickerDialog", "Then focus the application within %1 seconds")
                .arg(kPickSeconds));
  pickRow->addWidget(pick_);
  pickState_ = new QLabel(this);
  pickState_->setObjectName(QStringLiteral("pickState"));
  pickState_->setWordWrap(true);
  ui::SetAccessibleText(pickState_, QCoreApplication::translate("qm4::app::AppPickerDialog", "Pick state"));
  pickRow->addWidget(pickState_, 1);
  layout->addLayout(pickRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setText(QCoreApplication::translate("qm4::app::AppPickerDialog", "Use"));
  ui::SetAccessibleText(ok_, QCoreApplication::translate("qm4::app::AppPickerDialog", "Use"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  countdown_ = new QTimer(this);
  countdown_->setInterval(1000);
  connect(countdown_, &QTimer::timeout, this, [this] {
    // The countdown starts at 5 and shows 4, 3, 2, 1, 0. It stays at 0 if the answer takes up to
    // the call's 7 s.
    secondsLeft_ = std::max(0, secondsLeft_ - 1);
    pickState_->setText(
        QCoreApplication::translate("qm4::app::AppPickerDialog", "Focus the application within %1 seconds.")
            .arg(secondsLeft_));
  });

  // Every keystroke rebuilds the list, and with it the selection and the Use button's state.
  connect(search_, &QLineEdit::textChanged, this, &AppPickerDialog::Fill);
  connect(list_, &QListWidget::currentRowChanged, this, &AppPickerDialog::UpdateOk);
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // Headings and the placeholder row carry no ID, so activating them does nothing.
    if (!item->data(Qt::UserRole).toString().isEmpty()) accept();
  });
  connect(pick_, &QPushButton::clicked, this, &AppPickerDialog::OnPick);
  // When the agent's recent list arrives while the dialog is open, the list is rebuilt in place.
  connect(&choices_, &AppChoices::changed, this, &AppPickerDialog::Fill);

  const ui::DialogUnits du(font());
  resize(du.MapSize(240, 260));
  Fill();
}

AppPickerDialog::~AppPickerDialog() = default;

void AppPickerDialog::Fill() {
  // Taken before the list is cleared, so the chosen row can be selected again after the rebuild.
  const QString keep = chosen();
  const QString text = search_->text().trimmed();
  // Blocks currentRowChanged while rows are cleared and added; UpdateOk is called once at the end
  // instead.
  const QSignalBlocker quiet(list_);
  list_->clear();
  QListWidgetItem* select = nullptr;
  const auto heading = [&](const QString& title) {
    auto* item = new QListWidgetItem(title, list_);
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    // Only enabled, not selectable: a click on a heading cannot make it the chosen row.
    item->setFlags(Qt::ItemIsEnabled);
  };
  // What is typed, when it is a usable ID that no application in the list reports.
  const QString typed = ValidId(text);
  QListWidgetItem* typedItem = nullptr;
  // The "as typed" row is offered only for a usable ID that Find does not already know, and it
  // always goes first.
  if (!typed.isEmpty() && choices_.Find(typed) == nullptr) {
    typedItem = new QListWidgetItem(
        QCoreApplication::translate("qm4::app::AppPickerDialog", "Use “%1” as typed").arg(typed), list_);
    typedItem->setData(Qt::UserRole, typed);
    typedItem->setToolTip(typed);
  }
  bool recentHeading = false;
  bool installedHeading = false;
  for (const session::KnownApp& app : choices_.apps()) {
    const QString id = Q(app.id);
    const QString name = Q(app.name);
    // A row matches when the search text is part of its name or its ID, ignoring case.
    if (!text.isEmpty() && !name.contains(text, Qt::CaseInsensitive) && !id.contains(text, Qt::CaseInsensitive)) {
      continue;
    }
    if (app.recent && !recentHeading) {
      heading(QCoreApplication::translate("qm4::app::AppPickerDialog", "Recently focused"));
      recentHeading = true;
    }
    if (!app.recent && !installedHeading) {
      heading(QCoreApplication::translate("qm4::app::AppPickerDialog", "Installed"));
      installedHeading = true;
    }
    auto* item = new QListWidgetItem(choices_.IconOf(app), name, list_);
    item->setData(Qt::UserRole, id);
    item->setToolTip(id);
    // With an empty search, the row kept from before is selected again. Otherwise the first row
    // whose ID equals the search text ignoring case wins.
    if ((text.isEmpty() && id == keep) || (select == nullptr && id.compare(text, Qt::CaseInsensitive) == 0)) {
      select = item;
    }
  }
  // Searching chooses the first application found; what is typed only when nothing matches.
  if (select == nullptr && !text.isEmpty()) {
    for (int row = 0; row < list_->count(); ++row) {
      // Headings and the placeholder have no ID. So the first application row is taken, passing
      // over the "as typed" row at row 0.
      if (list_->item(row) != typedItem && !list_->item(row)->data(Qt::UserRole).toString().isEmpty()) {
        select = list_->item(row);
        break;
      }
    }
    // The typed ID is chosen only when no application row matched the search.
    if (select == nullptr) select = typedItem;
  }
  // The placeholder appears only when the choices are empty and nothing is typed. A search that
  // matches nothing shows just the typed row, or no rows at all.
  if (!recentHeading && !installedHeading && text.isEmpty()) {
    auto* item =
        new QListWidgetItem(QCoreApplication::translate("qm4::app::AppPickerDialog",
                                                        "No applications are known: type the ID, or pick a window."),
                            list_);
    item->setFlags(Qt::ItemIsEnabled);
  }
  // A null select clears the current row, which disables Use through UpdateOk.
  list_->setCurrentItem(select);
  UpdateOk();
}

QString AppPickerDialog::chosen() const {
  // The null check guards calls made before list_ exists.
  const QListWidgetItem* item = list_ != nullptr ? list_->currentItem() : nullptr;
  return item != nullptr ? item->data(Qt::UserRole).toString() : QString();
}

void AppPickerDialog::UpdateOk() {
  // Use is enabled only when the current row carries an ID.
  ok_->setEnabled(!chosen().isEmpty());
}

void AppPickerDialog::OnPick() {
  // Any pick still running is ended first, so at most one pick, notifier or agent call exists at a
  // time.
  EndPick();
  // The button stays disabled until EndPick runs, whether the pick succeeds, is cancelled or
  // fails.
  pick_->setEnabled(false);
  if (pickWay_ == PickWay::x11Click) {
    x11Pick_ = std::make_unique<X11WindowPick>();
    std::string why;
    if (!x11Pick_->Start(nullptr, &why)) {
      // The failure text comes from the X11 pick and is translated under that pick's context.
      OnPickFailed(QCoreApplication::translate("qm4::app::X11WindowPick", why.c_str()));
      return;
    }
    pickState_->setText(
        QCoreApplication::translate("qm4::app::AppPickerDialog", "Click the application's window. Esc cancels."));
    // Readiness on the pick's descriptor drives the result. Take may return nothing, and then the
    // handler waits for the next activation.
    x11Notifier_ = new QSocketNotifier(x11Pick_->fd(), QSocketNotifier::Read, this);
    connect(x11Notifier_, &QSocketNotifier::activated, this, [this] {
      const std::optional<WindowPickResult> result = x11Pick_->Take();
      if (!result) return;
      switch (result->kind) {
        case WindowPickResult::Kind::picked:
          OnPicked(Q(result->app), Q(result->instance));
          break;
        case WindowPickResult::Kind::cancelled:
          EndPick();
          pickState_->setText(QCoreApplication::translate("qm4::app::AppPickerDialog", "No window was picked."));
          break;
        case WindowPickResult::Kind::failed:
          OnPickFailed(QCoreApplication::translate("qm4::app::X11WindowPick", result->why.c_str()));
          break;
      }
    });
    return;
  }
  // Without a session bus the agent cannot be reached, so the pick fails at once with the text
  // pointing to automatic switching.
  if (!QDBusConnection::sessionBus().isConnected()) {
    OnPickFailed(NeedsAgentText());
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("PickApplication"));
  agentPick_ = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kPickCallMs), this);
  secondsLeft_ = kPickSeconds;
  pickState_->setText(
      QCoreApplication::translate("qm4::app::AppPickerDialog", "Focus the application within %1 seconds.")
          .arg(secondsLeft_));
  countdown_->start();
  connect(agentPick_, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<QString, QString> reply = *done;
    if (reply.isError()) {
      const QString name = reply.error().name();
      // A timeout from the agent and a call that got no reply at all both give the same "no
      // application took the focus" message.
      if (name == QLatin1String("com.tarnwell.Qm4Agent.Error.TimedOut") ||
          reply.error().type() == QDBusError::NoReply) {
        OnPickFailed(
            QCoreApplication::translate("qm4::app::AppPickerDialog", "No application took the focus within %1 seconds.")
                .arg(kPickSeconds));
      } else if (name == QLatin1String("com.tarnwell.Qm4Agent.Error.Unsupported")) {
        OnPickFailed(
            QCoreApplication::translate("qm4::app::AppPickerDialog",
                                        "This desktop does not tell which application has the focus: choose it from "
                                        "the list or type its ID."));
      } else {
        OnPickFailed(NeedsAgentText());
      }
      return;
    }
    // The reply's two strings are the application and instance names, passed on in that order.
    OnPicked(reply.argumentAt<0>(), reply.argumentAt<1>());
  });
}

void AppPickerDialog::OnPicked(const QString& app, const QString& instance) {
  EndPick();
  // The application name is preferred; the instance name is used only when the application name is
  // unusable.
  const QString id = ValidId(app).isEmpty() ? ValidId(instance) : ValidId(app);
  if (id.isEmpty()) {
    pickState_->setText(QCoreApplication::translate("qm4::app::AppPickerDialog",
                                                    "That window does not name its application: pick another one."));
    return;
  }
  // A pick that lands on this program's own window is refused, so a rule cannot name the tool
  // itself.
  if (session::IsOwnWindow(id.toStdString())) {
    pickState_->setText(QCoreApplication::translate("qm4::app::AppPickerDialog",
                                                    "That is this tool's own window: pick the application's window."));
    return;
  }
  const session::KnownApp* known = choices_.Find(id);
  // Setting the search text runs Fill through textChanged. A known ID selects its row; an unknown
  // one selects the "as typed" row.
  search_->setText(known != nullptr ? Q(known->id) : id);
  pickState_->setText(QCoreApplication::translate("qm4::app::AppPickerDialog", "Picked %1.").arg(choices_.NameOf(id)));
  // The pick moved the focus to another application, so the dialog is brought back to the front.
  activateWindow();
  raise();
}

void AppPickerDialog::OnPickFailed(const QString& text) {
  EndPick();
  pickState_->setText(text);
}

void AppPickerDialog::EndPick() {
  countdown_->stop();
  // The notifier is removed before the pick whose descriptor it watches is released.
  delete x11Notifier_;
  x11Notifier_ = nullptr;
  x11Pick_.reset();
  if (agentPick_ != nullptr) {
    // deleteLater, not delete: EndPick can run inside this watcher's own finished handler, through
    // OnPicked or OnPickFailed.
    agentPick_->deleteLater();
    agentPick_ = nullptr;
  }
  pick_->setEnabled(true);
}

AppCellDelegate::AppCellDelegate(AppChoices& choices, QObject* parent)
    : QStyledItemDelegate(parent), choices_(choices) {}

QWidget* AppCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* editor = new QLineEdit(parent);
  editor->setObjectName(QStringLiteral("appEditor"));
  ui::SetAccessibleText(editor, QCoreApplication::translate("qm4::app::AppPickerDialog", "Application"),
                        QCoreApplication::translate("qm4::app::AppPickerDialog", "The ID its window reports"));
  // The model belongs to the editor and is rebuilt from the current choices on each edit, so new
  // recent applications show up.
  auto* model = new QStandardItemModel(editor);
  for (const session::KnownApp& app : choices_.apps()) {
    auto* item = new QStandardItem(choices_.IconOf(app), Q(app.id));
    item->setToolTip(Q(app.name));
    model->appendRow(item);
  }
  auto* completer = new QCompleter(model, editor);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  // Completion matches anywhere in the ID, ignoring case: typing "edit" offers "texteditor".
  completer->setFilterMode(Qt::MatchContains);
  editor->setCompleter(completer);
  return editor;
}

void AppCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The editor starts from the stored ID in UserRole, not from the displayed name.
  static_cast<QLineEdit*>(editor)->setText(index.data(Qt::UserRole).toString());
}

void AppCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  // The trimmed text goes through SetAppCell, so an edited cell gets its name, icon and tooltip
  // just as a picked one does.
  SetAppCell(model, index, static_cast<QLineEdit*>(editor)->text().trimmed(), choices_);
}

void SetAppCell(QAbstractItemModel* model, const QModelIndex& index, const QString& id, const AppChoices& choices) {
  // The ID goes last: the table reacts to the change once everything else is in place.
  model->setData(index, id.isEmpty() ? QString() : choices.NameOf(id), Qt::DisplayRole);
  model->setData(index, choices.IconOf(id), Qt::DecorationRole);
  model->setData(index,
                 id.isEmpty() ? QString() : QCoreApplication::translate("qm4::app::AppPickerDialog", "ID: %1").arg(id),
                 Qt::ToolTipRole);
  model->setData(index, id, Qt::UserRole);
}

}  // namespace qm4::app
