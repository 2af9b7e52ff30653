// The yardstick: a bare Qt dialog of the tool's size with a four-tab widget and nothing behind it.
#include <QApplication>
#include <QDialog>
#include <QTabWidget>

#include "bench_probe.h"
#include "ui/controls/dialog_units.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Bare dialog"));
  dialog.setFont(qm4::ui::DialogFont());
  const qm4::ui::DialogUnits du(dialog.font());
  dialog.resize(du.MapSize(445, 437));
  auto* tabs = new QTabWidget(&dialog);
  du.Place(tabs, 12, 88, 420, 308);
  for (const char* text : {"  Basic  ", "  Advanced Sensor  ", "  Buttons  ", "  Button Mapping  "}) {
    tabs->addTab(new QWidget(tabs), QString::fromLatin1(text));
  }
  qm4::bench::FirstPaintProbe probe(dialog, argc, argv);
  dialog.show();
  return app.exec();
}
