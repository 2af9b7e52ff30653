// The "Automatic switching" group: a check box that starts qm4-agent and makes it start with the session (or stops it
// and removes that), and a status line that follows the agent's D-Bus status.
#pragma once

#include <QDBusConnection>
#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace qm4::app {

// How the agent is made to start with the session, and started or stopped now.
class AgentLauncher {
 public:
  virtual ~AgentLauncher() = default;
  // True when the agent starts with the session.
  virtual bool Enabled() = 0;
  // Nothing on success, else a sentence for the user.
  virtual std::optional<QString> Enable() = 0;
  virtual std::optional<QString> Disable() = 0;
};

// Where systemd runs the user session: `systemctl --user enable --now` (and `disable --now`) of the packaged unit.
std::unique_ptr<AgentLauncher> MakeSystemdAgentLauncher(QString systemctl = QStringLiteral("systemctl"));

// Elsewhere: copies the autostart entry into autostartDir and starts program now; disabling removes the copy and
// asks the running agent to quit over the bus.
std::unique_ptr<AgentLauncher> MakeAutostartAgentLauncher(QString entry, QString autostartDir, QString program,
                                                          QStringList arguments, QDBusConnection bus);

// The systemd launcher when the session bus has systemd's user manager on it, else the autostart one with the
// packaged entry and the user's autostart folder.
std::unique_ptr<AgentLauncher> MakeSessionAgentLauncher(const QDBusConnection& bus = QDBusConnection::sessionBus());

class AgentPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit AgentPanel(std::unique_ptr<AgentLauncher> launcher, QDBusConnection bus = QDBusConnection::sessionBus(),
                      QWidget* parent = nullptr);
  ~AgentPanel() override;

  QCheckBox* checkBox() const { return check_; }
  QLabel* statusLine() const { return status_; }

 public slots:
  // Reads the agent's status anew (it also follows the agent's PropertiesChanged and its coming and going).
  void Refresh();

 private slots:
  void OnToggled(bool checked);
  void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  std::unique_ptr<AgentLauncher> launcher_;
  QDBusConnection bus_;
  QCheckBox* check_ = nullptr;
  QLabel* status_ = nullptr;
  QString problem_;  // the launcher's last refusal, shown until the next attempt
};

}  // namespace qm4::app
