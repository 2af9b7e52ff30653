// The agent's check box and status line, over Qt D-Bus; the agent itself runs apart and is reached only on the bus.
#include "app/agent_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <utility>
#include <vector>

namespace qm4::app {

namespace {

const QString kService = QStringLiteral("com.tarnwell.Qm4Agent");
const QString kPath = QStringLiteral("/com/tarnwell/Qm4Agent");
const QString kInterface = QStringLiteral("com.tarnwell.Qm4Agent");
// The user unit that SystemdLauncher passes as the last argument to systemctl.
const QString kUnit = QStringLiteral("qm4-agent.service");

// Runs a program with an argument list (never a shell line) without waiting for it; done gets the reason when it
// failed. Nothing is reported once context is gone.
void RunProgram(QObject* context, const QString& program, const QStringList& arguments, AgentLauncher::Done done) {
  // The process is a child of context, and both connections use context as receiver, so destroying
  // context ends the process object and drops its answers.
  auto* process = new QProcess(context);
  QObject::connect(process, &QProcess::errorOccurred, context, [process, program, done](QProcess::ProcessError error) {
    // Only a failure to start is answered here. A crash also ends in finished, which answers it
    // there.
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    done(QCoreApplication::translate("qm4::app::AgentPanel", "%1 cannot be run").arg(program));
  });
  QObject::connect(process, &QProcess::finished, context,
                   [process, program, arguments, done](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     // Exit code 0 is success. Any other code or a crash becomes a sentence naming
                     // the command and its arguments, followed by stderr when stderr is not empty.
                     if (status == QProcess::NormalExit && code == 0) return done(std::nullopt);
                     const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                     done(QCoreApplication::translate("qm4::app::AgentPanel", "%1 %2 failed%3")
                              .arg(program, arguments.join(QLatin1Char(' ')),
                                   said.isEmpty() ? QString() : QStringLiteral(": ") + said));
                   });
  process->start(program, arguments);
}

// Asks the bus whether a name has an owner; answer comes later, and never once context is gone.
void NameHasOwner(const QDBusConnection& bus, QObject* context, const QString& name, std::function<void(bool)> answer) {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
      << name;
  // The watcher is a child of context and context is the receiver, so no answer arrives once
  // context is destroyed.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, answer] {
    const QDBusPendingReply<bool> reply = *watcher;
    watcher->deleteLater();
    // An error reply counts as no owner.
    answer(reply.isValid() && reply.value());
  });
}

class SystemdLauncher final : public AgentLauncher {
 public:
  explicit SystemdLauncher(QString systemctl) : systemctl_(std::move(systemctl)) {}
  void Enabled(std::function<void(bool)> answer) override {
    // With --quiet, is-enabled prints nothing and its exit status alone decides. Any refusal,
    // including systemctl failing to start, reads as not enabled.
    RunProgram(&context_, systemctl_,
               {QStringLiteral("--user"), QStringLiteral("--quiet"), QStringLiteral("is-enabled"), kUnit},
               [answer](const std::optional<QString>& refusal) { answer(!refusal.has_value()); });
  }
  void Enable(Done done) override {
    // --now makes enable also start the unit, and disable also stop it.
    RunProgram(&context_, systemctl_,
               {QStringLiteral("--user"), QStringLiteral("enable"), QStringLiteral("--now"), kUnit}, std::move(done));
  }
  void Disable(Done done) override {
    RunProgram(&context_, systemctl_,
               {QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"), kUnit}, std::move(done));
  }

 private:
  QString systemctl_;
  QObject context_;  // owns what is in flight; its answers go with it
};

class AutostartLauncher final : public AgentLauncher {
 public:
  AutostartLauncher(QString entry, QString dir, QString program, QStringList arguments, QDBusConnection bus)
      : entry_(std::move(entry)),
        dir_(std::move(dir)),
        program_(std::move(program)),
        arguments_(std::move(arguments)),
        bus_(std::move(bus)) {}

  void Enabled(std::function<void(bool)> answer) override {
    // Enabled means the copy exists in the autostart folder. The answer is queued, so it too comes
    // from the event loop and never from inside the call.
    const bool enabled = QFile::exists(Copy());
    QMetaObject::invokeMethod(
        &context_, [answer, enabled] { answer(enabled); }, Qt::QueuedConnection);
  }

  void Enable(Done done) override {
    std::optional<QString> refusal;
    if (entry_.isEmpty() || !QFile::exists(entry_)) {
      refusal = QCoreApplication::translate("qm4::app::AgentPanel", "the agent's autostart entry is not installed");
    } else if (!QDir().mkpath(dir_)) {
      refusal = QCoreApplication::translate("qm4::app::AgentPanel", "the folder %1 cannot be made").arg(dir_);
    } else {
      // An old copy is removed first, since QFile::copy does not overwrite an existing file.
      QFile::remove(Copy());
      if (!QFile::copy(entry_, Copy()))
        refusal =
            QCoreApplication::translate("qm4::app::AgentPanel", "the autostart entry cannot be copied to %1").arg(dir_);
    }
    if (refusal) return Later(std::move(done), refusal);
    // The copy gets owner read-write and read for everyone else, whatever the packaged entry had.
    QFile::setPermissions(Copy(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The program is started only when no one owns the agent's bus name, so enabling while the
    // agent runs starts no second one. The call belongs to context_, so this lambda never runs
    // after the launcher is gone.
    NameHasOwner(bus_, &context_, kService, [this, done](bool running) {
      if (!running && !QProcess::startDetached(program_, arguments_))
        return done(QCoreApplication::translate("qm4::app::AgentPanel", "%1 cannot be started").arg(program_));
      done(std::nullopt);
    });
  }

  void Disable(Done done) override {
    // A missing copy is no failure. Only a copy that exists and cannot be removed refuses.
    if (QFile::exists(Copy()) && !QFile::remove(Copy()))
      return Later(std::move(done),
                   QCoreApplication::translate("qm4::app::AgentPanel", "%1 cannot be removed").arg(Copy()));
    NameHasOwner(bus_, &context_, kService, [this, done](bool running) {
      // No agent on the bus means there is nothing to stop.
      if (!running) return done(std::nullopt);
      // The running agent is asked to quit through its Quit method. An error reply becomes the
      // refusal, carrying the bus's message.
      auto* watcher = new QDBusPendingCallWatcher(
          bus_.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Quit"))),
          &context_);
      QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [watcher, done] {
        watcher->deleteLater();
        if (watcher->isError())
          return done(QCoreApplication::translate("qm4::app::AgentPanel", "the agent did not stop: ") +
                      watcher->error().message());
        done(std::nullopt);
      });
    });
  }

 private:
  // The copy's path: the file name is fixed, whatever the packaged entry is called.
  QString Copy() const { return dir_ + QStringLiteral("/qm4-agent.desktop"); }
  // Answers from the event loop, as every other answer comes.
  void Later(Done done, std::optional<QString> refusal) {
    QMetaObject::invokeMethod(
        &context_, [done, refusal] { done(refusal); }, Qt::QueuedConnection);
  }

  QString entry_;
  QString dir_;
  QString program_;
  QStringList arguments_;
  QDBusConnection bus_;
  QObject context_;
};

// Finds out at the first use whether systemd runs the session, then hands every call to the launcher that fits.
class SessionLauncher final : public AgentLauncher {
 public:
  explicit SessionLauncher(QDBusConnection bus) : bus_(std::move(bus)) {}
  void Enabled(std::function<void(bool)> answer) override {
    With([answer](AgentLauncher& launcher) { launcher.Enabled(answer); });
  }
  void Enable(Done done) override {
    With([done](AgentLauncher& launcher) { launcher.Enable(done); });
  }
  void Disable(Done done) override {
    With([done](AgentLauncher& launcher) { launcher.Disable(done); });
  }

 private:
  // Calls made before the choice wait in waiting_, and only the first of them asks the bus. With
  // three quick calls, one NameHasOwner goes out, and all three run in arrival order once it
  // answers.
  void With(std::function<void(AgentLauncher&)> call) {
    if (chosen_) return call(*chosen_);
    waiting_.push_back(std::move(call));
    if (waiting_.size() > 1) return;
    NameHasOwner(bus_, &context_, QStringLiteral("org.freedesktop.systemd1"), [this](bool systemd) {
      if (systemd) {
        // A systemd user manager on the bus picks systemctl. Otherwise the entry found in the data
        // directories is copied into the config folder's autostart directory.
        chosen_ = MakeSystemdAgentLauncher();
      } else {
        chosen_ = MakeAutostartAgentLauncher(
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("qm4-config/qm4-agent.desktop")),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"),
            QStringLiteral("qm4-agent"), {}, bus_);
      }
      // waiting_ is swapped out empty before the queued calls run, so the loop walks a list
      // nothing else can change.
      for (const auto& waiting : std::exchange(waiting_, {}))
        waiting(*chosen_);
    });
  }

  QDBusConnection bus_;
  std::unique_ptr<AgentLauncher> chosen_;
  std::vector<std::function<void(AgentLauncher&)>> waiting_;
  // Owns the NameHasOwner watcher, so the choice is never answered after the launcher is gone.
  QObject context_;
};

QString SupportSentence(const QVariantMap& status) {
  const QString text = status.value(QStringLiteral("StatusText")).toString();
  // Any GetAll answer means the agent is up. Its StatusText is shown when not empty, else a plain
  // running sentence.
  return text.isEmpty() ? QCoreApplication::translate("qm4::app::AgentPanel", "The agent is running.") : text;
}

}  // namespace

std::unique_ptr<AgentLauncher> MakeSystemdAgentLauncher(QString systemctl) {
  return std::make_unique<SystemdLauncher>(std::move(systemctl));
}

std::unique_ptr<AgentLauncher> MakeAutostartAgentLauncher(QString entry, QString autostartDir, QString program,
                                                          QStringList arguments, QDBusConnection bus) {
  return std::make_unique<AutostartLauncher>(std::move(entry), std::move(autostartDir), std::move(program),
                                             std::move(arguments), std::move(bus));
}

std::unique_ptr<AgentLauncher> MakeSessionAgentLauncher(const QDBusConnection& bus) {
  return std::make_unique<SessionLauncher>(bus);
}

AgentPanel::AgentPanel(std::unique_ptr<AgentLauncher> launcher, QDBusConnection bus, QWidget* parent)
    : QGroupBox(QCoreApplication::translate("qm4::app::AgentPanel", "Automatic switching"), parent),
      launcher_(std::move(launcher)),
      bus_(std::move(bus)) {
  setObjectName(QStringLiteral("agentPanel"));
  check_ = new QCheckBox(QCoreApplication::translate("qm4::app::AgentPanel", "Automatic switching"), this);
  check_->setObjectName(QStringLiteral("agentEnabled"));
  check_->setToolTip(QCoreApplication::translate(
      "qm4::app::AgentPanel",
      "Switch the mouse's profile by the focused application, and show a notice when the mouse "
      "changes its CPI level by itself"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("agentStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(check_);
  layout->addWidget(status_);

  connect(check_, &QCheckBox::toggled, this, &AgentPanel::OnToggled);
  auto* watcher = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  // The owner changes when the agent appears or leaves, and each change reads the status again.
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &AgentPanel::Refresh);
  // Any sender on the agent's path: naming the service would make Qt look its owner up while the window waits.
  bus_.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
               this, SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
  // Both start at once. The box stays disabled until the launcher answers, and the status line
  // fills when GetAll answers.
  AskEnabled();
  Refresh();
}

AgentPanel::~AgentPanel() = default;

void AgentPanel::AskEnabled() {
  // The box waits for the answer, so that a click never acts on a state that is not known yet.
  launching_ = true;
  check_->setEnabled(false);
  launcher_->Enabled([this](bool enabled) {
    {
      // The blocker keeps setChecked from emitting toggled, so showing the known state never calls
      // Enable or Disable.
      const QSignalBlocker blocker(check_);
      check_->setChecked(enabled);
    }
    launching_ = false;
    check_->setEnabled(true);
    Refresh();
  });
}

void AgentPanel::OnToggled(bool checked) {
  launching_ = true;
  check_->setEnabled(false);
  const auto done = [this](const std::optional<QString>& refusal) {
    // A success clears problem_. A refusal is kept and shown above the status until the next
    // toggle.
    problem_ = refusal.value_or(QString());
    // After a refusal the box tells the truth about the launcher; after success it already does.
    if (refusal) return AskEnabled();
    launching_ = false;
    check_->setEnabled(true);
    Refresh();
  };
  if (checked) {
    launcher_->Enable(done);
  } else {
    launcher_->Disable(done);
  }
}

void AgentPanel::OnPropertiesChanged(const QString& interface, const QVariantMap&, const QStringList&) {
  if (interface == kInterface) Refresh();
}

void AgentPanel::Refresh() {
  // Each call takes a new serial, and only the latest serial's answer is shown. With calls 1 and 2
  // in flight, only 2's answer changes the line, even if 1 answers last, and refreshing_ stays
  // true until then.
  const quint64 serial = ++refreshes_;
  refreshing_ = true;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("GetAll"))
      << kInterface;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, serial] {
    watcher->deleteLater();
    if (serial != refreshes_) return;  // a later Refresh's answer tells more
    refreshing_ = false;
    const QDBusPendingReply<QVariantMap> reply = *watcher;
    // A failed GetAll, as when the agent does not run, shows no status map.
    ShowStatus(reply.isValid() ? std::optional<QVariantMap>(reply.value()) : std::nullopt);
  });
}

void AgentPanel::ShowStatus(const std::optional<QVariantMap>& status) {
  QString text;
  if (status) {
    text = SupportSentence(*status);
  } else {
    // Without an answer, the sentence follows the box: checked but unreachable says the agent is
    // not running, and unchecked says Off.
    text = check_->isChecked() ? QCoreApplication::translate("qm4::app::AgentPanel", "The agent is not running.")
                               : QCoreApplication::translate("qm4::app::AgentPanel", "Off.");
  }
  // The launcher's refusal goes first, on its own line.
  if (!problem_.isEmpty()) text = problem_ + QStringLiteral("\n") + text;
  status_->setText(text);
}

}  // namespace qm4::app
