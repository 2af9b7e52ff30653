# The house's warnings, as errors, for the project's C++ code. The top-level CMakeLists links this target into every
# target it and its subdirectories create, so any configure (a preset or a plain cmake -S . -B build) gets them.
add_library(qm4_warnings INTERFACE)
target_compile_options(qm4_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wnon-virtual-dtor;-Wsuggest-override;-Werror>")
