// The "Automatic switching" panel on a private session bus: the systemd commands it runs, and the autostart entry with
// the real qm4-agent (on a virtual mouse) coming and going, its status line following the agent's D-Bus status.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <systemd/sd-bus.h>

#include <QElapsedTimer>

#include "app/agent_panel.h"

namespace qm4::testing {
namespace {

constexpr int kWaitMs = 15000;

bool BusAgentRunning() {
  return QDBusConnection::sessionBus()
      .interface()
      ->isServiceRegistered(QStringLiteral("com.tarnwell.Qm4Agent"))
      .value();
}

// Waits until the panel has its answers from the launcher and the bus.
bool Settle(const app::AgentPanel& panel) {
  return QTest::qWaitFor([&] { return !panel.Waiting(); }, kWaitMs);
}

class AgentPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(dir_.isValid());
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// A systemctl that logs its arguments, answers is-enabled from a file, and fails when told to.
void WriteFakeSystemctl(const QString& path, const QString& log) {
  QFile script(path);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\n"
                              "echo \"$*\" >> '%1'\n"
                              "[ -e '%1.fail' ] && { echo 'Unit qm4-agent.service not found.' >&2; exit 1; }\n"
                              "case \"$*\" in *is-enabled*) [ -e '%1.enabled' ];; *enable\\ *) touch '%1.enabled';; "
                              "*disable*) rm -f '%1.enabled';; esac\n")
                   .arg(log)
                   .toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList LogLines(const QString& log) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(AgentPanelTest, WhereSystemdRunsTheSessionTheBoxEnablesAndDisablesTheUserUnit) {
  const QString systemctl = Path(QStringLiteral("systemctl"));
  const QString log = Path(QStringLiteral("systemctl.log"));
  WriteFakeSystemctl(systemctl, log);
  app::AgentPanel panel(app::MakeSystemdAgentLauncher(systemctl));
  EXPECT_EQ(panel.title(), QStringLiteral("Automatic switching"));
  ASSERT_TRUE(Settle(panel));
  EXPECT_FALSE(panel.checkBox()->isChecked());

  panel.checkBox()->click();
  ASSERT_TRUE(Settle(panel));
  EXPECT_TRUE(panel.checkBox()->isChecked());
  EXPECT_TRUE(LogLines(log).contains(QStringLiteral("--user enable --now qm4-agent.service")));
  panel.checkBox()->click();
  ASSERT_TRUE(Settle(panel));
  EXPECT_FALSE(panel.checkBox()->isChecked());
  EXPECT_EQ(LogLines(log).last(), QStringLiteral("--user disable --now qm4-agent.service"));

  // A refusal is shown, and the box tells the truth about the unit.
  QFile(log + QStringLiteral(".fail")).open(QIODevice::WriteOnly);
  panel.checkBox()->click();
  ASSERT_TRUE(Settle(panel));
  EXPECT_FALSE(panel.checkBox()->isChecked());
  EXPECT_TRUE(panel.statusLine()->text().contains(QStringLiteral("Unit qm4-agent.service not found")))
      << panel.statusLine()->text().toStdString();
}

TEST_F(AgentPanelTest, ElsewhereTheBoxCopiesTheAutostartEntryStartsTheAgentAndUndoesBoth) {
  ASSERT_FALSE(BusAgentRunning());
  const QString entry = QStringLiteral(QM4_AGENT_ENTRY);
  const QString autostart = Path(QStringLiteral("config/autostart"));
  const QString copy = autostart + QStringLiteral("/qm4-agent.desktop");
  app::AgentPanel panel(app::MakeAutostartAgentLauncher(
      entry, autostart, QStringLiteral(QM4_AGENT_PATH),
      {QStringLiteral("--virtual=") + Path(QStringLiteral("mouse.bin"))}, QDBusConnection::sessionBus()));
  ASSERT_TRUE(Settle(panel));
  EXPECT_FALSE(panel.checkBox()->isChecked());
  EXPECT_EQ(panel.statusLine()->text(), QStringLiteral("Off."));

  panel.checkBox()->click();
  ASSERT_TRUE(Settle(panel));
  ASSERT_TRUE(QFile::exists(copy));
  QFile original(entry), copied(copy);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), original.readAll());
  // The agent comes up on the bus, and the status line shows what it says of itself.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return panel.statusLine()->text().contains(QStringLiteral("the mouse holds")); }, kWaitMs))
      << panel.statusLine()->text().toStdString();

  // A second panel, as when the window opens again, finds it on.
  app::AgentPanel again(app::MakeAutostartAgentLauncher(entry, autostart, QStringLiteral(QM4_AGENT_PATH), {},
                                                        QDBusConnection::sessionBus()));
  ASSERT_TRUE(Settle(again));
  EXPECT_TRUE(again.checkBox()->isChecked());

  panel.checkBox()->click();
  ASSERT_TRUE(Settle(panel));
  EXPECT_FALSE(QFile::exists(copy));
  EXPECT_TRUE(QTest::qWaitFor([] { return !BusAgentRunning(); }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel.statusLine()->text() == QStringLiteral("Off."); }, kWaitMs))
      << panel.statusLine()->text().toStdString();
}

// An agent that holds its name on the bus but never answers, as one stuck in a long wait would.
TEST_F(AgentPanelTest, AnAgentThatNeverAnswersNeverHoldsUpTheWindow) {
  sd_bus* hung = nullptr;
  ASSERT_GE(sd_bus_open_user(&hung), 0);
  ASSERT_GE(sd_bus_request_name(hung, "com.tarnwell.Qm4Agent", 0), 0);
  const QString autostart = Path(QStringLiteral("config/autostart"));
  QElapsedTimer clock;
  clock.start();
  {
    app::AgentPanel panel(app::MakeAutostartAgentLauncher(
        QStringLiteral(QM4_AGENT_ENTRY), autostart, QStringLiteral("/bin/false"), {}, QDBusConnection::sessionBus()));
    // The box comes from the autostart folder; the status waits for the agent without the window waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.checkBox()->isEnabled(); }, kWaitMs));
    panel.Refresh();
    QTest::qWait(200);
    EXPECT_TRUE(panel.Waiting()) << "the stuck agent answered";
    EXPECT_LT(clock.elapsed(), 2000) << "the window waited for the agent";
  }
  sd_bus_flush_close_unref(hung);
}

}  // namespace
}  // namespace qm4::testing
