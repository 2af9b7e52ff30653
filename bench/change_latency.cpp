// How long after another program's write the window shows it: qm4ctl, run as a process on the mouse kept in a file,
// writes while the window shows that mouse; the time runs from the file's last change to the window's status saying
// so. The window's mouse answers without the protocol's waits, so its read of the block is left out. Prints
// "change_to_shown_ms MEDIAN WORST" for bench/run.sh.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/updater_app.h"
#include "config/mouse_config.h"
#include "device/backends/virtual_mouse.h"
#include "device/transport.h"
#include "session/session_texts.h"

namespace {

// The virtual mouse answers at once: what is measured is the notice and the window, not the mouse's firmware.
class NoWaits final : public qm4::device::Sleeper {
 public:
  void Sleep(int) override {}
};

double RealtimeMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ChangedAtMs(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return 0;
  return static_cast<double>(info.st_mtim.tv_sec) * 1e3 + static_cast<double>(info.st_mtim.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s QM4CTL [RUNS]\n", argv[0]);
    return 1;
  }
  const std::string qm4ctl = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  char pattern[] = "/tmp/qm4-bench-change-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string file = std::string(pattern) + "/mouse.bin";

  qm4::app::CUpdaterApp app(argc, argv);
  qm4::device::VirtualMouse mouse;
  NoWaits sleeper;
  {
    const qm4::ConfigBlock factory = qm4::device::VirtualMouse::FactoryBlock();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(factory.data()), factory.size());
  }
  mouse.SetLockPath(file);
  mouse.SetOnLocked([&] {
    qm4::ConfigBlock block{};
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(block.data()), block.size());
    mouse.SetStoredBlock(block);
  });
  qm4::device::SetHidBackend(&mouse);
  qm4::device::SetSleeper(&sleeper);
  std::vector<double> latencies;
  {
    qm4::app::CUpdaterDlg window(&mouse.hotplug());
    window.show();
    const QString changed = QString::fromStdString(qm4::session::StatusText(qm4::session::Status::changedElsewhere));
    const auto spinUntil = [&](const auto& done, int capMs) {
      QElapsedTimer timer;
      timer.start();
      while (!done() && timer.elapsed() < capMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
      }
      return done();
    };
    spinUntil([&] { return window.Idle() && window.StatusText() == "Mouse connected."; }, 3000);
    for (int run = 0; run < runs; ++run) {
      const std::string rate = run % 2 == 0 ? "500" : "1000";
      const pid_t writer = fork();
      if (writer == 0) {
        execl(qm4ctl.c_str(), qm4ctl.c_str(), ("--virtual=" + file).c_str(), "set", ("polling_rate_hz=" + rate).c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
      // The window keeps running its event loop while the writer works.
      int status = 0;
      while (waitpid(writer, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      // Shown: the status says another program changed the mouse, and the copies hold the new rate.
      const std::uint8_t divisor = rate == "500" ? 16 : 8;
      const bool shown = spinUntil(
          [&] { return window.StatusText() == changed && qm4::g_appliedConfig.pollingDivisor == divisor; }, 5000);
      const double at = RealtimeMs();
      latencies.push_back(shown ? at - ChangedAtMs(file) : 1e9);
      spinUntil([&] { return window.Idle(); }, 1000);
    }
  }
  qm4::device::SetHidBackend(nullptr);
  std::filesystem::remove_all(pattern);
  std::sort(latencies.begin(), latencies.end());
  std::printf("change_to_shown_ms %.1f %.1f\n", latencies[latencies.size() / 2], latencies.back());
  return 0;
}
