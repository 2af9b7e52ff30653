// The "Automatic switching" group: a check box that starts qm4-agent and makes it start with the session (or stops it
// and removes that), and a status line that follows the agent's D-Bus status. Everything it asks of the bus or of
// systemctl is asynchronous: an agent or a bus that does not answer never holds up the window.
#pragma once

#include <QDBusConnection>
#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace qm4::app {

// How the agent is made to start with the session, and started or stopped now. Every answer comes later, on the
// thread that asked, through its event loop; none comes after the launcher is destroyed.
class AgentLauncher {
 public:
  // Nothing on success, else a sentence for the user.
  using Done = std::function<void(const std::optional<QString>& refusal)>;
  virtual ~AgentLauncher() = default;
  // Whether the agent starts with the session.
  virtual void Enabled(std::function<void(bool enabled)> answer) = 0;
  virtual void Enable(Done done) = 0;
  virtual void Disable(Done done) = 0;
};

// Where systemd runs the user session: `systemctl --user enable --now` (and `disable --now`) of the packaged unit.
std::unique_ptr<AgentLauncher> MakeSystemdAgentLauncher(QString systemctl = QStringLiteral("systemctl"));

// Elsewhere: copies the autostart entry into autostartDir and starts program now; disabling removes the copy and
// asks the running agent to quit over the bus.
std::unique_ptr<AgentLauncher> MakeAutostartAgentLauncher(QString entry, QString autostartDir, QString program,
                                                          QStringList arguments, QDBusConnection bus);

// The systemd launcher when the session bus has systemd's user manager on it, else the autostart one with the
// packaged entry and the user's autostart folder (asked of the bus at the first use).
std::unique_ptr<AgentLauncher> MakeSessionAgentLauncher(const QDBusConnection& bus = QDBusConnection::sessionBus());

class AgentPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit AgentPanel(std::unique_ptr<AgentLauncher> launcher, QDBusConnection bus = QDBusConnection::sessionBus(),
                      QWidget* parent = nullptr);
  ~AgentPanel() override;

  QCheckBox* checkBox() const { return check_; }
  QLabel* statusLine() const { return status_; }
  // True while the launcher or the bus has not answered yet (tests).
  bool Waiting() const { return launching_ || refreshing_; }

 public slots:
  // Reads the agent's status anew (it also follows the agent's PropertiesChanged and its coming and going).
  void Refresh();

 private slots:
  void OnToggled(bool checked);
  void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  // The box shows whether the agent starts with the session, once the launcher has said so.
  void AskEnabled();
  void ShowStatus(const std::optional<QVariantMap>& status);

  std::unique_ptr<AgentLauncher> launcher_;
  QDBusConnection bus_;
  QCheckBox* check_ = nullptr;
  QLabel* status_ = nullptr;
  QString problem_;  // the launcher's last refusal, shown until the next attempt
  bool launching_ = false;
  bool refreshing_ = false;
  quint64 refreshes_ = 0;  // only the answer to the latest Refresh is shown
};

}  // namespace qm4::app
