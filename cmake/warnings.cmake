# The house's warnings for the project's C++ code. They are on in every build; -Werror is an option that the presets
# and CI turn on, so that a distribution's build, or a newer compiler with new warnings, still builds the package.
option(QM4_WERROR "Treat the project's compiler warnings as errors (the presets turn this on)" OFF)

add_library(qm4_warnings INTERFACE)
target_compile_options(qm4_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wnon-virtual-dtor;-Wsuggest-override>")
if(QM4_WERROR)
  target_compile_options(qm4_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:-Werror>")
endif()

# The layers where every byte counts (config/ and device/) also refuse silent narrowing and sign changes. Linked
# PRIVATE, so the headers' users are not held to it.
add_library(qm4_conversion_warnings INTERFACE)
target_compile_options(qm4_conversion_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:-Wconversion;-Wsign-conversion>")

# Links the warnings PRIVATE into each target that compiles code, defined in dir or below: the project's own targets
# only, and never passed on to what links them (a static library records the link as link-only). The top-level list
# calls it once, after every subdirectory.
function(qm4_apply_warnings dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE qm4_warnings)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    qm4_apply_warnings("${subdirectory}")
  endforeach()
endfunction()
