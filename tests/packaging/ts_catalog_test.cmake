# The window's translation of one language against the sources: lupdate, run over src/app and src/ui into a copy of
# translations/qm4-config_LANG.ts, leaves no text unfinished: a text added or changed in the window without its
# translation (the `lupdate` target refreshes the file) fails here, as does an untranslated entry.
# Needs SOURCE_DIR, WORK_DIR, LUPDATE, LANG.
cmake_minimum_required(VERSION 3.25)
set(ts ${SOURCE_DIR}/translations/qm4-config_${LANG}.ts)
set(copy ${WORK_DIR}/qm4-config_${LANG}.ts)
file(COPY_FILE ${ts} ${copy})
execute_process(COMMAND ${LUPDATE} -no-obsolete -locations none -extensions cpp,h ${SOURCE_DIR}/src/app
                        ${SOURCE_DIR}/src/ui -ts ${copy}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed: ${output}${errors}")
endif()
file(READ ${copy} refreshed)
string(REGEX MATCHALL "type=\"unfinished\"" unfinished "${refreshed}")
list(LENGTH unfinished count)
if(NOT count EQUAL 0)
  # Each unfinished entry's source text, for the message.
  string(REGEX MATCHALL "<source>[^<]*</source>[^/]*<translation type=\"unfinished\"" entries "${refreshed}")
  string(REGEX REPLACE "<source>([^<]*)</source>[^;]*" "\\1" texts "${entries}")
  message(FATAL_ERROR "translations/qm4-config_${LANG}.ts lacks ${count} translation(s) of the window's texts "
                      "(refresh it with the `lupdate` target and translate):\n${texts}")
endif()
message(STATUS "translations/qm4-config_${LANG}.ts: every text of the window translated")
