# The emulator's model may include only base and itself: bytes in, grid out, with no protocol,
# platform or renderer header reaching it even without a link.
#
#   cmake -DMODEL_DIR=src/terminal_core/emulator_model -P tests/terminal_core/emulator_model/includes_only_base.cmake

file(GLOB files "${MODEL_DIR}/*.h" "${MODEL_DIR}/*.cpp")
if(NOT files)
  message(FATAL_ERROR "no sources in ${MODEL_DIR}")
endif()
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^#include \"")
  foreach(include IN LISTS includes)
    if(NOT include MATCHES "^#include \"(base|terminal_core/emulator_model)/[^/]*\"")
      message(FATAL_ERROR "${file}: ${include}; the model includes only base and itself")
    endif()
  endforeach()
endforeach()
