# A program whose window is a module loaded once the program has started. The program holds little more than main();
# the core library (configuration, device and the window's channel) is linked by the program and by the module alike,
# and the module holds the Qt layers. Loading Qt then overlaps the program's first device work instead of coming
# before main(), and nothing in the module binds back to the program.
#
#   qm4_add_window_module(<module> SOURCES ... [LIBRARIES ...] [IDENTITY <source>])
#   qm4_add_window_program(<program> MODULE <module> MODULE_PATH <absolute path> SOURCES ... [LIBRARIES ...])
#
# The module is named <module>.so, finds the core library beside itself (RUNPATH $ORIGIN) and exports only its entry
# point and the build identity it carries (IDENTITY, by default src/app/window_identity.cpp). The program loads the
# module from MODULE_PATH, compiled in, and refuses it unless both carry the same build identity.

function(qm4_add_window_module module)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "IDENTITY" "SOURCES;LIBRARIES")
  if(NOT arg_IDENTITY)
    set(arg_IDENTITY ${PROJECT_SOURCE_DIR}/src/app/window_identity.cpp)
  endif()
  add_library(${module} MODULE ${arg_SOURCES} ${arg_IDENTITY})
  qm4_link_over_core(${module} qm4_app qm4_agent_panel qm4_ui_pages qm4_ui_dialogs qm4_ui_controls)
  target_link_libraries(${module} PRIVATE Qt6::Widgets Qt6::DBus PkgConfig::XI qm4_qt_rules qm4_build_identity
                                          ${arg_LIBRARIES})
  qm4_add_app_icons(${module})
  set(map ${PROJECT_SOURCE_DIR}/cmake/window_module.map)
  target_link_options(${module} PRIVATE -Wl,-z,defs -Wl,--version-script=${map})
  set_target_properties(${module} PROPERTIES PREFIX "" LINK_DEPENDS ${map} INSTALL_RPATH "$ORIGIN")
endfunction()

function(qm4_add_window_program program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MODULE;MODULE_PATH" "SOURCES;LIBRARIES")
  add_executable(${program} ${arg_SOURCES})
  target_link_libraries(${program} PRIVATE qm4_core qm4_build_identity ${arg_LIBRARIES})
  target_compile_definitions(${program} PRIVATE QM4_WINDOW_MODULE_PATH="${arg_MODULE_PATH}")
  set_target_properties(${program} PROPERTIES AUTOMOC OFF INSTALL_RPATH "${QM4_PROGRAM_INSTALL_RPATH}")
  add_dependencies(${program} ${arg_MODULE})
endfunction()
