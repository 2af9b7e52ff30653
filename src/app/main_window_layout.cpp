// The main window's controls at their places in dialog units, and the four pages on the tab control.
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "app/main_window.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/fixed_size_window.h"
#include "ui/pages/advanced_sensor_page.h"
#include "ui/pages/basic_page.h"
#include "ui/pages/button_mapping_page.h"
#include "ui/pages/buttons_page.h"

namespace qm4::app {

void CUpdaterDlg::CreateControls() {
  setWindowTitle(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Tarnwell QM4 Configuration Tool"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(ui::DialogFont());
  const ui::DialogUnits du(font());
  // A fixed size: the pages are laid out in dialog units. Maximizing is refused too, whatever a title bar offers.
  resize(du.MapSize(445, 437));
  ui::KeepFixedSize(this);

  infoGroup_ = new QGroupBox(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Info"), this);
  du.Place(infoGroup_, 13, 7, 419, 69);

  firmwareCaption_ = new QLabel(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Firmware Version :"), this);
  firmwareCaption_->setObjectName(QStringLiteral("1065"));
  du.Place(firmwareCaption_, 22, 25, 62, 12);

  firmwareVersion_ = new QLabel(this);
  firmwareVersion_->setObjectName(QStringLiteral("1027"));
  du.Place(firmwareVersion_, 87, 26, 42, 12);

  softwareCaption_ = new QLabel(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Software Version :"), this);
  du.Place(softwareCaption_, 22, 46, 62, 12);

  softwareVersion_ = new QLabel(this);
  softwareVersion_->setObjectName(QStringLiteral("1029"));
  du.Place(softwareVersion_, 87, 47, 42, 12);

  // A push button that Enter never presses, at its place in dialog units, calling slot when clicked.
  const auto button = [this, &du](const QString& text, const QString& name, QRect place, auto slot) {
    auto* created = new QPushButton(text, this);
    created->setObjectName(name);
    created->setAutoDefault(false);
    du.Place(created, place.x(), place.y(), place.width(), place.height());
    connect(created, &QPushButton::clicked, this, slot);
    return created;
  };
  factoryReset_ = button(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Factory Reset"), QStringLiteral("1039"),
                         QRect(368, 53, 54, 14), [this] { session_.FactoryReset(); });

  // What the window is doing with the mouse, or whether one is connected.
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);
  du.Place(status_, 140, 20, 224, 26);

  // The profile library and the rules; it stays on without the mouse, whose settings only its Load needs.
  profiles_ = button(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Profiles…"), QStringLiteral("profiles"),
                     QRect(200, 53, 52, 14), &CUpdaterDlg::OnProfiles);

  // Profiles: what the pages show, to a file and back as pending edits.
  export_ = button(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Export…"), QStringLiteral("export"),
                   QRect(256, 53, 52, 14), &CUpdaterDlg::OnExport);
  import_ = button(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Import…"), QStringLiteral("import"),
                   QRect(312, 53, 52, 14), &CUpdaterDlg::OnImport);

  readAgain_ = button(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Read Again"), QStringLiteral("readAgain"),
                      QRect(368, 24, 54, 14), [this] { session_.ReadAgain(); });
  readAgain_->hide();

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("1060"));
  tabs_->setUsesScrollButtons(false);
  // It takes the focus (for its tab row), so screen readers need a name for it.
  tabs_->setAccessibleName(QCoreApplication::translate("qm4::app::CUpdaterDlg", "Settings pages"));
  du.Place(tabs_, 12, 88, 420, 308);

  apply_ = button(QCoreApplication::translate("qm4::app::CUpdaterDlg", "APPLY"), QStringLiteral("1043"),
                  QRect(372, 410, 50, 14), [this] { session_.Apply(); });
}

void CUpdaterDlg::SetUpTabsAndPages() {
  softwareVersion_->setText(ToolVersionText());

  // The tab control only carries the tab row and its frame; the pages sit on top of it as the window's own
  // children, so disabling the tab control leaves the pages' own enabled states alone.
  for (const QString& text : {QCoreApplication::translate("qm4::app::CUpdaterDlg", "  Basic  "),
                              QCoreApplication::translate("qm4::app::CUpdaterDlg", "  Advanced Sensor  "),
                              QCoreApplication::translate("qm4::app::CUpdaterDlg", "  Buttons  "),
                              QCoreApplication::translate("qm4::app::CUpdaterDlg", "  Button Mapping  ")}) {
    const int index = tabs_->addTab(new QWidget(tabs_), text);
    // The spaces only widen the tab; screen readers get the title alone.
    tabs_->tabBar()->setAccessibleTabName(index, tabs_->tabText(index).trimmed());
  }

  basic_ = new ui::CSensorDlg(this);
  basic_->setObjectName(QStringLiteral("135"));
  sensor_ = new ui::CSupportDlg(this);
  sensor_->setObjectName(QStringLiteral("140"));
  buttons_ = new ui::CDlgDeb(this);
  buttons_->setObjectName(QStringLiteral("153"));
  mapping_ = new ui::CMouseSet(this);
  mapping_->setObjectName(QStringLiteral("139"));
  pages_ = {basic_, sensor_, buttons_, mapping_};

  // The tab control's client area less one pixel at the sides and bottom and the 30-pixel tab row at the top.
  const QRect client = tabs_->geometry();
  const QRect pageRect(client.left() + 1, client.top() + 30, client.width() - 2, client.height() - 31);
  basic_->setGeometry(QRect(pageRect.topLeft(), pageRect.size() - QSize(1, 1)));
  basic_->show();
  for (QWidget* page :
       {static_cast<QWidget*>(sensor_), static_cast<QWidget*>(buttons_), static_cast<QWidget*>(mapping_)}) {
    page->setGeometry(pageRect);
    page->hide();
  }
  connect(tabs_, &QTabWidget::currentChanged, this, &CUpdaterDlg::OnTabSelectionChanged);
}

}  // namespace qm4::app
