#include "ui/controls/color_swatch.h"

namespace qm4::ui {

CKivStatic::CKivStatic(QWidget* parent) : QWidget(parent) {}
CKivStatic::~CKivStatic() = default;

}  // namespace qm4::ui
