// main() for the window tests on the emulated mouse: under the umockdev preload, with a QApplication on the offscreen
// platform unless another platform is chosen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>
#include <cstdlib>

#include "support/emulated_mouse.h"

int main(int argc, char** argv) {
  qm4::testing::RunUnderUmockdevPreload(argv);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Qt loads its image plugins the first time an icon is drawn. Loaded here, before any device thread runs: under the
  // thread sanitizer, a plugin loaded while a device thread symbolizes a stack (through umockdev's intercepted
  // lstat) deadlocks in the dynamic loader.
  (void)QImageReader::supportedImageFormats();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
