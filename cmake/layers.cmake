# Each layer's headers are reachable only through its own library. A layer's include root holds one link, to its own
# source folder, so "device/transport.h" resolves only in targets that link qm4_device: a ui/ source that includes it
# fails to build, as the direction config <- device <- ui <- app demands.
function(qm4_layer_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
