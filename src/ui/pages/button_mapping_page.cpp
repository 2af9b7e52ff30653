// The Button Mapping page (placeholder until the page is built).
#include "ui/pages/button_mapping_page.h"

namespace qm4::ui {

CMouseSet::CMouseSet(QWidget* parent) : QWidget(parent) {}
CMouseSet::~CMouseSet() = default;
void CMouseSet::LoadFromConfig() {}
void CMouseSet::EnableMappingControls(bool) {}

}  // namespace qm4::ui
