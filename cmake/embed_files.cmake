# Carries files inside the executable. At build time each file becomes a C++ source, kept in the
# build folder, that defines
#   std::string_view <symbol>()
# in the given namespace, returning the file's bytes exactly; <symbol> is the file name with every
# character that cannot stand in an identifier turned into "_" (control_page.html -> control_page_html).
#
#   brovanthe_embed_files(TARGET NAMESPACE brovanthe::pages::embedded FILES dir/a.html dir/b.svg)
#
# The same file, run with `cmake -P`, writes one such source (INPUT, OUTPUT, SYMBOL, NAMESPACE).

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  if(hex STREQUAL "")
    set(body "  return {};")
  else()
    # 32 bytes to a line, each as 0xNN.
    string(REPEAT "[0-9a-f]" 64 line_of_hex)
    string(REGEX REPLACE "(${line_of_hex})" "\\1\n      " hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    set(body "  static constexpr unsigned char kBytes[] = {\n      ${bytes}};
  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};")
  endif()
  get_filename_component(input_name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp" "// Generated from ${input_name} by cmake/embed_files.cmake; edit the file, not this.
#include <string_view>

namespace ${NAMESPACE} {

std::string_view ${SYMBOL}();

std::string_view ${SYMBOL}() {
${body}
}

}  // namespace ${NAMESPACE}
")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(BROVANTHE_EMBED_FILES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(brovanthe_embed_files target)
  cmake_parse_arguments(PARSE_ARGV 1 embed "" "NAMESPACE" "FILES")
  foreach(file IN LISTS embed_FILES)
    get_filename_component(input "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    string(MAKE_C_IDENTIFIER "${name}" symbol)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${target}/${symbol}.cpp")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
              -DNAMESPACE=${embed_NAMESPACE} -P "${BROVANTHE_EMBED_FILES_SCRIPT}"
      DEPENDS "${input}" "${BROVANTHE_EMBED_FILES_SCRIPT}"
      COMMENT "Embedding ${name}"
      VERBATIM)
    target_sources(${target} PRIVATE "${output}")
  endforeach()
endfunction()
