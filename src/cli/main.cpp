// qm4ctl: the mouse's settings from a terminal.
#include <iostream>

#include "cli/qm4ctl.h"

int main(int argc, char** argv) {
  return qm4::cli::RunQm4ctl(argc, argv, {std::cin, std::cout, std::cerr});
}
