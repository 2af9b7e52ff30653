// main() for the window tests on the emulated mouse: under the umockdev preload, with a QApplication on the offscreen
// platform unless another platform is chosen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/emulated_mouse.h"

int main(int argc, char** argv) {
  qm4::testing::RunUnderUmockdevPreload(argv);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
