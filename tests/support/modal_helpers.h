// Helpers for widget tests that drive modal dialogs and need a window to be the active one.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace qm4::testing {

// Makes a window the active one, so focus moves as a user's clicks and typing would move it. A menu that just
// closed may still count as active on the offscreen platform until the activation request has been handled, and an
// X server answers in its own time.
inline void Activate(QWidget* window) {
  window->activateWindow();
  const bool active = QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 10000);
  EXPECT_TRUE(active) << "the window never became the active one";
}

// Runs steps on the next modal dialog of type Dialog as soon as it is open (a menu closes first).
template <typename Dialog>
void OnModal(std::function<void(Dialog&)> steps, int triesLeft = 50) {
  QTimer::singleShot(0, [steps, triesLeft] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (triesLeft > 0) {
        OnModal(steps, triesLeft - 1);
      } else {
        ADD_FAILURE() << "no modal dialog opened";
      }
      return;
    }
    Activate(dialog);
    steps(*dialog);
  });
}

// Answers every message box that opens with OK while it exists, keeping the texts the boxes showed.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start();
  }
  std::vector<QString> texts;

 private:
  QTimer timer_;
};

}  // namespace qm4::testing
