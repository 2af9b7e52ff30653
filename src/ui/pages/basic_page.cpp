// The Basic page (placeholder until the page is built).
#include "ui/pages/basic_page.h"

namespace qm4::ui {

CSensorDlg::CSensorDlg(QWidget* parent) : QWidget(parent) {}
CSensorDlg::~CSensorDlg() = default;
void CSensorDlg::LoadFromConfig() {}
void CSensorDlg::StoreToConfig(MouseConfig&) {}
void CSensorDlg::EnableControls(bool) {}
void CSensorDlg::SetActiveLevelFromDevice(std::uint8_t level) {
  g_config.activeCpiLevel = level;
  g_appliedConfig.activeCpiLevel = level;
}
void CSensorDlg::SelectPollingIndex(int) {}

}  // namespace qm4::ui
