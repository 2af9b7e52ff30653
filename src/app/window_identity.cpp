// The build identity that the window module carries, which the program compares with its own before it runs the
// window (see RunWindowModule).
#include "build_identity.h"

extern "C" {
extern const char qm4_window_build_identity[];
const char qm4_window_build_identity[] = QM4_BUILD_IDENTITY;
}
