// The keys a dialog would act on by itself: Esc closes it and Enter presses its default button. The tool's pages
// and windows swallow them instead.
#pragma once

#include <Qt>

namespace qm4::ui {

inline bool IsEscapeOrEnter(int key) {
  return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace qm4::ui
