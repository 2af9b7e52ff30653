// Layout checks shared by the page tests.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

namespace qm4::testing {

// Every shown control lies on the page, overlaps no other one, and has room for its whole text.
inline void ExpectNothingClippedOrOverlapping(const QWidget& page) {
  // Only direct children are checked, so a control inside a nested container is judged only
  // through that container's own geometry.
  const QList<QWidget*> controls = page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (const QWidget* control : controls) {
    if (control->isHidden()) continue;
    // A control without an object name is reported by its "text" property, which is empty for
    // widgets that have no such property.
    const QString name = control->objectName().isEmpty() ? control->property("text").toString() : control->objectName();
    EXPECT_TRUE(page.rect().contains(control->geometry())) << name.toStdString();
    // A control whose height depends on its width, such as a word-wrapped label, only needs the
    // height it asks for at its current width, not its full one-line width.
    if (control->hasHeightForWidth()) {
      EXPECT_GE(control->height(), control->heightForWidth(control->width())) << name.toStdString();
    } else if (qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control) ||
               qobject_cast<const QComboBox*>(control)) {
      EXPECT_GE(control->width(), control->sizeHint().width()) << name.toStdString();
      EXPECT_GE(control->height(), control->sizeHint().height()) << name.toStdString();
    }
    // Every pair is compared from both sides, so one overlap gives two failures, one under each
    // control's name.
    for (const QWidget* other : controls) {
      if (other != control && !other->isHidden()) {
        EXPECT_FALSE(control->geometry().intersects(other->geometry()))
            << name.toStdString() << " overlaps " << other->objectName().toStdString();
      }
    }
  }
}

}  // namespace qm4::testing
