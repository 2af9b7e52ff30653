# The house's warnings, as errors, for the project's C++ code. The top-level CMakeLists links this target into every
# target it and its subdirectories create, so any configure (a preset or a plain cmake -S . -B build) gets them.
add_library(qm4_warnings INTERFACE)
target_compile_options(qm4_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wnon-virtual-dtor;-Wsuggest-override;-Werror>")

# The layers where every byte counts (config/ and device/) also refuse silent narrowing and sign changes. Linked
# PRIVATE, so the headers' users are not held to it.
add_library(qm4_conversion_warnings INTERFACE)
target_compile_options(qm4_conversion_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:-Wconversion;-Wsign-conversion>")
