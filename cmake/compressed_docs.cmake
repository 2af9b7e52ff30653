# Documentation that Debian installs compressed: manual pages and the changelog. gzip -9n gives the best compression
# and leaves the file name and time stamp out of the header, so two builds of one source give the same bytes.
find_program(QM4_GZIP gzip REQUIRED)

# Compresses input (relative to the current source directory) into output at build time, as part of the default
# target.
function(qm4_gzip_file input output)
  get_filename_component(input "${input}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "\\.gz$" "" plain "${output}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E copy "${input}" "${plain}"
    COMMAND ${QM4_GZIP} -9nf "${plain}"
    DEPENDS "${input}"
    COMMENT "Compressing ${input}"
    VERBATIM)
  file(RELATIVE_PATH target_name "${PROJECT_BINARY_DIR}" "${output}")
  string(MAKE_C_IDENTIFIER "qm4_gz_${target_name}" target_name)
  add_custom_target(${target_name} ALL DEPENDS "${output}")
endfunction()

# Installs a manual page gzipped into the directory of its section, which the file name ends with:
#   qm4_install_man_page(${PROJECT_SOURCE_DIR}/packaging/linux/man/qm4-config.1)  ->  share/man/man1/qm4-config.1.gz
function(qm4_install_man_page page)
  get_filename_component(name "${page}" NAME)
  if(NOT name MATCHES "\\.([1-9])[a-z]*$")
    message(FATAL_ERROR "qm4_install_man_page: ${page} does not end with a manual section (.1 to .9)")
  endif()
  set(section "${CMAKE_MATCH_1}")
  set(gz "${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz")
  qm4_gzip_file("${page}" "${gz}")
  install(FILES "${gz}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
