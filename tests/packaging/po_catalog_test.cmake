# The gettext catalog against the sources and each language's translation of it.
#   MODE=template: running xgettext over the sources again finds exactly the texts po/qm4-config.pot holds, so a text
#                  added (or dropped) in the code without refreshing the template (`cmake --build ... --target pot`)
#                  fails here.
#   MODE=language LANG=xx: po/xx.po is valid (msgfmt --check), holds every text of the template, and translates each:
#                  no fuzzy and no untranslated entry.
# Needs SOURCE_DIR, WORK_DIR, XGETTEXT, MSGFMT, MSGCMP.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/po/sources.cmake)
set(catalogTemplate ${SOURCE_DIR}/po/qm4-config.pot)

if(MODE STREQUAL "template")
  qm4_po_sources(sources ${SOURCE_DIR})
  set(fresh ${WORK_DIR}/fresh.pot)
  execute_process(COMMAND ${XGETTEXT} ${QM4_XGETTEXT_OPTIONS} --output=${fresh} ${sources}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "xgettext failed: ${errors}")
  endif()
  # Each side's texts must all be in the other.
  foreach(pair "${catalogTemplate};${fresh}" "${fresh};${catalogTemplate}")
    list(GET pair 0 def)
    list(GET pair 1 ref)
    execute_process(COMMAND ${MSGCMP} --use-untranslated ${def} ${ref}
                    RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "po/qm4-config.pot does not match the sources; refresh it with the `pot` target "
                          "(then `update-po`):\n${errors}")
    endif()
  endforeach()
elseif(MODE STREQUAL "language")
  set(po ${SOURCE_DIR}/po/${LANG}.po)
  execute_process(COMMAND ${MSGFMT} --check --statistics --output-file=/dev/null ${po}
                  RESULT_VARIABLE status ERROR_VARIABLE statistics)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "po/${LANG}.po is not a valid catalog:\n${statistics}")
  endif()
  if(statistics MATCHES "fuzzy|untranslated")
    message(FATAL_ERROR "po/${LANG}.po is incomplete: ${statistics}")
  endif()
  execute_process(COMMAND ${MSGCMP} ${po} ${catalogTemplate} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "po/${LANG}.po lacks texts of the template (run the `update-po` target):\n${errors}")
  endif()
  message(STATUS "po/${LANG}.po: ${statistics}")
else()
  message(FATAL_ERROR "MODE must be template or language")
endif()
