// main() for the tests on the emulated mouse: the program first re-executes itself under the umockdev preload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/emulated_mouse.h"

int main(int argc, char** argv) {
  qm4::testing::RunUnderUmockdevPreload(argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
