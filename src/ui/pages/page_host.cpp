// The program-wide pointer to the main window.
#include "ui/pages/page_host.h"

namespace qm4::ui {

PageHost* g_mainWindow = nullptr;

}  // namespace qm4::ui
