// qm4ctl: the mouse's settings from a terminal.
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/qm4ctl.h"
#include "session/translation.h"

int main(int argc, char** argv) {
  // Messages in the user's language; numbers in every output keep the C form.
  qm4::session::InitTranslations();
  // Nothing escapes main: RunQm4ctl catches what its commands throw, and this catches what is left.
  try {
    return qm4::cli::RunQm4ctl(argc, argv, {std::cin, std::cout, std::cerr});
  } catch (...) {
    std::fputs("qm4ctl: unexpected error\n", stderr);
    return qm4::cli::kExitUsage;
  }
}
