// The Buttons page (placeholder until the page is built).
#include "ui/pages/buttons_page.h"

#include <QCheckBox>

namespace qm4::ui {

namespace {
QCheckBox* MakeCheck(QWidget* parent, const char* name) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}
}  // namespace

CDlgDeb::CDlgDeb(QWidget* parent) : QWidget(parent) {
  MakeCheck(this, "slamclick");
  MakeCheck(this, "1064");
}
CDlgDeb::~CDlgDeb() = default;
void CDlgDeb::LoadFromConfig() {}
void CDlgDeb::StoreToConfig(MouseConfig&) {}
void CDlgDeb::EnableMulticlickControls(bool) {}
QCheckBox* CDlgDeb::slamclickCheck() const { return findChild<QCheckBox*>(QStringLiteral("slamclick")); }
QCheckBox* CDlgDeb::ackCheck() const { return findChild<QCheckBox*>(QStringLiteral("1064")); }

}  // namespace qm4::ui
