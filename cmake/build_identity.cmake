# The build identity: one value per build of the sources, which the program, the core library and the window module
# each carry and compare at start-up, so that halves from two builds are never run together.
#
# It is a hash of the project's sources and build scripts (src/, cmake/, the top CMakeLists.txt) and of the settings
# that change the code built from them (compiler, flags, build type, install prefix, version, USB IDs). Two builds of
# the same sources with the same settings get the same identity, as reproducible builds want; any change gets
# another. A step that runs on every build recomputes it and rewrites build_identity.h only when it changed, so an
# unchanged tree recompiles nothing.
#
#   qm4_add_build_identity(<target>)    an INTERFACE target whose users can include "build_identity.h", which
#                                       defines QM4_BUILD_IDENTITY as a string literal

if(CMAKE_SCRIPT_MODE_FILE)
  # Run by the build step: SOURCE_DIR, SETTINGS (a file) and OUTPUT are given.
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/* ${SOURCE_DIR}/cmake/*)
  list(APPEND files CMakeLists.txt)
  list(SORT files)
  set(listing "")
  foreach(file IN LISTS files)
    file(SHA256 ${SOURCE_DIR}/${file} hash)
    string(APPEND listing "${hash} ${file}\n")
  endforeach()
  file(READ ${SETTINGS} settings)
  string(SHA256 identity "${listing}${settings}")
  string(SUBSTRING ${identity} 0 32 identity)
  file(WRITE ${OUTPUT}.new "// Generated on every build by cmake/build_identity.cmake: a hash of the sources and settings.
#pragma once

#define QM4_BUILD_IDENTITY \"${identity}\"
")
  file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.new)
  return()
endif()

function(qm4_add_build_identity target)
  set(dir ${PROJECT_BINARY_DIR}/identity)
  set(settings ${dir}/settings.txt)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  file(CONFIGURE OUTPUT ${settings} CONTENT "compiler ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}
build type ${CMAKE_BUILD_TYPE}
flags ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}
linker ${CMAKE_EXE_LINKER_FLAGS} | ${CMAKE_SHARED_LINKER_FLAGS} | ${CMAKE_MODULE_LINKER_FLAGS}
prefix ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_LIBDIR}
version ${PROJECT_VERSION}
usb ${QM4_VENDOR_ID} ${QM4_PRODUCT_ID}
")
  add_custom_target(${target}_header
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSETTINGS=${settings}
            -DOUTPUT=${dir}/build_identity.h -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    BYPRODUCTS ${dir}/build_identity.h
    VERBATIM)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${dir})
  # Every user waits for the header (an interface library passes its dependencies on to its users).
  add_dependencies(${target} ${target}_header)
endfunction()
