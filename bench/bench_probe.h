// Measures one benchmark run: the wall-clock moment a window first paints, the CPU and context switches it uses
// while idle, and the process's peak memory. Prints "key value" lines for bench/run.sh.
#pragma once

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qm4::bench {

// Watches one window; after its first paint it optionally idles for a while, reports and quits the application.
class FirstPaintProbe : public QObject {
 public:
  // `--idle SECONDS` on the command line keeps the program idle that long after the first paint.
  FirstPaintProbe(QWidget& window, int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
      if (std::strcmp(argv[i], "--idle") == 0) idleSeconds_ = std::atoi(argv[i + 1]);
    }
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !shown_) {
      shown_ = true;
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      std::printf("shown_ns %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      QTimer::singleShot(0, this, [this] { AfterShown(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Context switches of every thread of the process so far, voluntary or not.
  static long long ContextSwitches() {
    long long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile status(tasks.filePath(task) + QStringLiteral("/status"));
      if (!status.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
          total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
      }
    }
    return total;
  }

  static long long CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  }

  void AfterShown() {
    if (idleSeconds_ <= 0) {
      Finish();
      return;
    }
    const long long before = CpuMs();
    const long long switchesBefore = ContextSwitches();
    QTimer::singleShot(idleSeconds_ * 1000, this, [this, before, switchesBefore] {
      // Read first, so the reading itself is not counted.
      const long long switches = ContextSwitches() - switchesBefore;
      std::printf("idle_cpu_ms %lld\n", CpuMs() - before);
      std::printf("idle_context_switches %lld\n", switches);
      Finish();
    });
  }

  void Finish() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    QApplication::quit();
  }

  int idleSeconds_ = 0;
  bool shown_ = false;
};

}  // namespace qm4::bench
