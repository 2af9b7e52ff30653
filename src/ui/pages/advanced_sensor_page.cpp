// The Advanced Sensor page (placeholder until the page is built).
#include "ui/pages/advanced_sensor_page.h"

namespace qm4::ui {

CSupportDlg::CSupportDlg(QWidget* parent) : QWidget(parent) {}
CSupportDlg::~CSupportDlg() = default;
void CSupportDlg::LoadFromConfig() {}
void CSupportDlg::StoreToConfig(MouseConfig&) {}
void CSupportDlg::EnableControls(bool) {}

}  // namespace qm4::ui
