// Feeds any run of input reports through the listener's filter into the window's event handling: nothing crashes,
// exactly one level radio stays checked (the reported level's, or level 2's for a level the mouse does not have) and
// the polling list shows one of its rates. Input: 8-byte reports as the event collection delivers them.
// Seed corpus: fuzz/corpus/device_event.
#include <QComboBox>
#include <QList>
#include <QRadioButton>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/event_listener.h"
#include "ui/pages/basic_page.h"
#include "window_harness.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qm4::fuzzing::StartApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm4::fuzzing::WindowOnMouse harness;
  qm4::app::CUpdaterDlg& window = *harness.window;
  // The level rows' radios, in level order.
  const QList<QRadioButton*> radios = window.basicPage()->findChildren<QRadioButton*>();
  const auto* pollingList = window.basicPage()->findChild<QComboBox*>(QStringLiteral("1085"));
  if (radios.size() != qm4::kCpiLevelCount || pollingList == nullptr) __builtin_trap();

  constexpr std::size_t kReportSize = 8;
  for (std::size_t at = 0; at + kReportSize <= size; at += kReportSize) {
    const std::span<const std::uint8_t> report(data + at, kReportSize);
    if (!qm4::device::IsDispatchedEvent(report)) {
      if (report[0] == qm4::device::kEventReportId &&
          (report[1] == qm4::device::kEventActiveLevel || report[1] == qm4::device::kEventPollingRate))
        __builtin_trap();
      continue;
    }
    window.HandleDeviceEvent(report[1], report[2]);

    int checked = 0;
    for (const QRadioButton* radio : radios)
      checked += radio->isChecked() ? 1 : 0;
    if (checked != 1) __builtin_trap();
    if (report[1] == qm4::device::kEventActiveLevel) {
      const int shown = report[2] < qm4::kCpiLevelCount ? report[2] : 1;
      if (!radios[shown]->isChecked()) __builtin_trap();
    }
    if (pollingList->currentIndex() < 0 || pollingList->currentIndex() >= pollingList->count()) __builtin_trap();
  }
  harness.Settle();
  return 0;
}
