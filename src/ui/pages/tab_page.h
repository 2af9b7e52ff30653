// TabPage: what the main window's four tab pages share: the dialog font, and Esc and Enter that close nothing.
#pragma once

#include <QWidget>

class QKeyEvent;

namespace qm4::ui {

// A page of the main window's tab control. Esc and Enter that no control took stop at the page, so they never close
// the window or press one of its buttons; the page may still act on Enter.
class TabPage : public QWidget {
  Q_OBJECT

 public:
  explicit TabPage(QWidget* parent = nullptr);
  ~TabPage() override;

 protected:
  void keyPressEvent(QKeyEvent* event) final;
  // Enter reached the page: no control took it. Does nothing unless a page gives it a meaning.
  virtual void OnEnterKey();
};

}  // namespace qm4::ui
