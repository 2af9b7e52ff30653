# The core library: the Qt-free layers that every program of the package shares (configuration, device, session and
# the window's channel), as one private shared library. The layers stay static libraries of their own, which the tests
# and the demo link; the core library is built from the same objects.
#
#   qm4_add_core_library(<target> OUTPUT_NAME <name> LAYERS <static library>... [LIBRARIES <library>...]
#                        [SOURCES <source>...])
#
# A layer that does not exist (yet) is left out. LIBRARIES are what the layers' objects need at link time; the link
# refuses any symbol left undefined (-z defs), so a missing one fails the build. Only the project's own namespace is
# exported (core_library.map); everything else the layers pull in (the standard library's templates, JSON, hidapi's
# glue) stays inside the library.
# The package's private library folder, and the RUNPATH by which an installed program finds it, wherever the package
# is unpacked.
set(QM4_PRIVATE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/qm4-config)
file(RELATIVE_PATH qm4_private_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/qm4-config)
set(QM4_PROGRAM_INSTALL_RPATH "$ORIGIN/${qm4_private_from_bin}")

function(qm4_add_core_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "LAYERS;LIBRARIES;SOURCES")
  add_library(${target} SHARED ${arg_SOURCES})
  set(layers)
  foreach(layer IN LISTS arg_LAYERS)
    if(TARGET ${layer})
      list(APPEND layers ${layer})
      set_target_properties(${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${layer}>)
      target_include_directories(${target} PUBLIC $<TARGET_PROPERTY:${layer},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${target} PUBLIC $<TARGET_PROPERTY:${layer},INTERFACE_COMPILE_DEFINITIONS>)
    endif()
  endforeach()
  message(STATUS "${target}: ${layers}")
  set(map ${PROJECT_SOURCE_DIR}/cmake/core_library.map)
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  target_link_options(${target} PRIVATE -Wl,-z,defs -Wl,--version-script=${map})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME} LINK_DEPENDS ${map} AUTOMOC OFF
                                             INSTALL_RPATH "")
  install(TARGETS ${target} LIBRARY DESTINATION ${QM4_PRIVATE_INSTALL_DIR})
endfunction()

# Builds <target> (a program or a module) from the objects of the given static libraries, which sit above the core
# library, and links it with the core library instead of the static Qt-free layers those libraries use: one copy of
# every program-wide instance, the core library's. The target compiles its own sources with the first library's
# include folders and definitions.
function(qm4_link_over_core target)
  list(GET ARGN 0 first)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${first},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${first},COMPILE_DEFINITIONS>)
  foreach(library IN LISTS ARGN)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
  endforeach()
  target_link_libraries(${target} PRIVATE qm4_core)
endfunction()
