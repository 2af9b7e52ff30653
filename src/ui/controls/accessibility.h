// What a screen reader and a keyboard user get from a window's controls: spoken names and descriptions, and the order
// in which Tab visits the controls.
#pragma once

#include <QString>
#include <initializer_list>
#include <span>

class QWidget;

namespace qm4::ui {

// Gives a control the name a screen reader speaks, taken from the text a sighted user reads next to it, and a
// description for what the name leaves out (a unit, a range). An empty description leaves the control without one.
void SetAccessibleText(QWidget* control, const QString& name, const QString& description = {});

// Makes Tab visit the controls in the order given (Shift+Tab the other way); the first control follows whatever came
// before it.
void ChainTabOrder(std::span<QWidget* const> controls);
inline void ChainTabOrder(std::initializer_list<QWidget*> controls) {
  ChainTabOrder(std::span<QWidget* const>(controls.begin(), controls.size()));
}

// Lets a screen reader speak the item a combo box that cannot be edited shows, beside the label it is labelled by: the
// box offers that item as its text. Installed once for the whole program, before its first window is built.
void InstallComboBoxAccessible();

}  // namespace qm4::ui
