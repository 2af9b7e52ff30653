# A program whose window is a module loaded once the program has started: the program holds the Qt-free layers
# (configuration, device, and the channel to the window) and the module holds the Qt ones. Loading Qt then overlaps
# the program's first device work instead of coming before main().
#
#   qm4_add_window_program(<program> <module> MODULE_PATH <path of the module from the program's folder>
#                          PROGRAM_SOURCES ... MODULE_SOURCES ... [PROGRAM_LIBRARIES ...] [MODULE_LIBRARIES ...])
#
# Every object of the Qt-free layers is linked into the program, which exports its symbols; the module is linked
# without them and binds to the program's copies when it is loaded, so program-wide instances such as g_config exist
# once. The program finds the module through the QM4_WINDOW_MODULE_FROM_PROGRAM definition.
function(qm4_add_window_program program module)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "MODULE_PATH"
                        "PROGRAM_SOURCES;MODULE_SOURCES;PROGRAM_LIBRARIES;MODULE_LIBRARIES")

  add_executable(${program} ${arg_PROGRAM_SOURCES} $<TARGET_OBJECTS:qm4_config> $<TARGET_OBJECTS:qm4_device>
                            $<TARGET_OBJECTS:qm4_session>
                            $<TARGET_OBJECTS:qm4_app_channel>)
  set_target_properties(${program} PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(${program} PRIVATE qm4_app_channel qm4_session ${CMAKE_DL_LIBS} ${arg_PROGRAM_LIBRARIES})
  target_compile_definitions(${program} PRIVATE QM4_WINDOW_MODULE_FROM_PROGRAM="${arg_MODULE_PATH}")

  add_library(${module} MODULE ${arg_MODULE_SOURCES} $<TARGET_OBJECTS:qm4_app> $<TARGET_OBJECTS:qm4_ui_pages>
                               $<TARGET_OBJECTS:qm4_ui_dialogs> $<TARGET_OBJECTS:qm4_ui_controls>)
  target_include_directories(${module} PRIVATE $<TARGET_PROPERTY:qm4_app,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${module} PRIVATE $<TARGET_PROPERTY:qm4_app,COMPILE_DEFINITIONS>)
  target_link_libraries(${module} PRIVATE Qt6::Widgets PkgConfig::XI qm4_qt_rules ${arg_MODULE_LIBRARIES})
  qm4_add_app_icons(${module})
  cmake_path(GET arg_MODULE_PATH PARENT_PATH folder)
  cmake_path(GET arg_MODULE_PATH FILENAME file_name)
  set_target_properties(${module} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${file_name}
                                             LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${folder})
  add_dependencies(${program} ${module})
endfunction()
