// The agent's check box and status line, over Qt D-Bus; the agent itself runs apart and is reached only on the bus.
#include "app/agent_panel.h"

#include <QCheckBox>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace qm4::app {

namespace {

const QString kService = QStringLiteral("com.tarnwell.Qm4Agent");
const QString kPath = QStringLiteral("/com/tarnwell/Qm4Agent");
const QString kInterface = QStringLiteral("com.tarnwell.Qm4Agent");
const QString kUnit = QStringLiteral("qm4-agent.service");
constexpr int kProgramWaitMs = 30000;

// Runs a program with an argument list (never a shell line) and waits for it; the reason when it failed.
std::optional<QString> RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(kProgramWaitMs)) return QStringLiteral("%1 cannot be run").arg(program);
  process.waitForFinished(kProgramWaitMs);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return QStringLiteral("%1 %2 failed%3")
        .arg(program, arguments.join(QLatin1Char(' ')), said.isEmpty() ? QString() : QStringLiteral(": ") + said);
  }
  return std::nullopt;
}

class SystemdLauncher final : public AgentLauncher {
 public:
  explicit SystemdLauncher(QString systemctl) : systemctl_(std::move(systemctl)) {}
  bool Enabled() override {
    return !RunProgram(systemctl_,
                       {QStringLiteral("--user"), QStringLiteral("--quiet"), QStringLiteral("is-enabled"), kUnit})
                .has_value();
  }
  std::optional<QString> Enable() override {
    return RunProgram(systemctl_, {QStringLiteral("--user"), QStringLiteral("enable"), QStringLiteral("--now"), kUnit});
  }
  std::optional<QString> Disable() override {
    return RunProgram(systemctl_,
                      {QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"), kUnit});
  }

 private:
  QString systemctl_;
};

class AutostartLauncher final : public AgentLauncher {
 public:
  AutostartLauncher(QString entry, QString dir, QString program, QStringList arguments, QDBusConnection bus)
      : entry_(std::move(entry)),
        dir_(std::move(dir)),
        program_(std::move(program)),
        arguments_(std::move(arguments)),
        bus_(std::move(bus)) {}

  bool Enabled() override { return QFile::exists(Copy()); }

  std::optional<QString> Enable() override {
    if (entry_.isEmpty() || !QFile::exists(entry_))
      return QStringLiteral("the agent's autostart entry is not installed");
    if (!QDir().mkpath(dir_)) return QStringLiteral("the folder %1 cannot be made").arg(dir_);
    QFile::remove(Copy());
    if (!QFile::copy(entry_, Copy())) return QStringLiteral("the autostart entry cannot be copied to %1").arg(dir_);
    QFile::setPermissions(Copy(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (Running()) return std::nullopt;
    if (!QProcess::startDetached(program_, arguments_)) return QStringLiteral("%1 cannot be started").arg(program_);
    return std::nullopt;
  }

  std::optional<QString> Disable() override {
    if (QFile::exists(Copy()) && !QFile::remove(Copy())) return QStringLiteral("%1 cannot be removed").arg(Copy());
    if (!Running()) return std::nullopt;
    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Quit")));
    if (reply.type() == QDBusMessage::ErrorMessage)
      return QStringLiteral("the agent did not stop: ") + reply.errorMessage();
    return std::nullopt;
  }

 private:
  QString Copy() const { return dir_ + QStringLiteral("/qm4-agent.desktop"); }
  bool Running() const { return bus_.interface() && bus_.interface()->isServiceRegistered(kService).value(); }

  QString entry_;
  QString dir_;
  QString program_;
  QStringList arguments_;
  QDBusConnection bus_;
};

QString SupportSentence(const QVariantMap& status) {
  const QString text = status.value(QStringLiteral("StatusText")).toString();
  return text.isEmpty() ? QStringLiteral("The agent is running.") : text;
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
  if (bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.systemd1")).value())
    return MakeSystemdAgentLauncher();
  return MakeAutostartAgentLauncher(
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("qm4-config/qm4-agent.desktop")),
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"),
      QStringLiteral("qm4-agent"), {}, bus);
}

AgentPanel::AgentPanel(std::unique_ptr<AgentLauncher> launcher, QDBusConnection bus, QWidget* parent)
    : QGroupBox(tr("Automatic switching"), parent), launcher_(std::move(launcher)), bus_(std::move(bus)) {
  setObjectName(QStringLiteral("agentPanel"));
  check_ = new QCheckBox(tr("Automatic switching"), this);
  check_->setObjectName(QStringLiteral("agentEnabled"));
  check_->setToolTip(
      tr("Switch the mouse's profile by the focused application, and show a notice when the mouse "
         "changes its CPI level by itself"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("agentStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(check_);
  layout->addWidget(status_);

  {
    const QSignalBlocker blocker(check_);
    check_->setChecked(launcher_->Enabled());
  }
  connect(check_, &QCheckBox::toggled, this, &AgentPanel::OnToggled);
  auto* watcher = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &AgentPanel::Refresh);
  bus_.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
               this, SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
  Refresh();
}

AgentPanel::~AgentPanel() = default;

void AgentPanel::OnToggled(bool checked) {
  const std::optional<QString> refusal = checked ? launcher_->Enable() : launcher_->Disable();
  problem_ = refusal.value_or(QString());
  if (refusal) {
    const QSignalBlocker blocker(check_);
    check_->setChecked(launcher_->Enabled());
  }
  Refresh();
}

void AgentPanel::OnPropertiesChanged(const QString& interface, const QVariantMap&, const QStringList&) {
  if (interface == kInterface) Refresh();
}

void AgentPanel::Refresh() {
  QString text;
  const QDBusMessage reply =
      bus_.call(QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("GetAll"))
                << kInterface);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
    text = SupportSentence(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
  } else {
    text = check_->isChecked() ? tr("The agent is not running.") : tr("Off.");
  }
  if (!problem_.isEmpty()) text = problem_ + QStringLiteral("\n") + text;
  status_->setText(text);
}

}  // namespace qm4::app
