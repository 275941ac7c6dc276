# Checks cmake/inline_page.cmake on the fixture in inline_page/: a page led by a byte-order mark, with
# CRLF and LF line ends, a marker inside a line and one at the end without a line end, the same file
# included twice, and parts holding what CMake strings are prone to mangle (";", "\", "${...}",
# brackets, UTF-8) or a marker that must stay as it is. expected.html is the page written out by hand.
#
#   cmake -DSCRIPT=cmake/inline_page.cmake -DFIXTURE=tests/cmake/inline_page -DWORK=scratch_dir
#         -P tests/cmake/inline_page_test.cmake

function(inline input output)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DDEPFILE=${output}.d -P "${SCRIPT}"
    RESULT_VARIABLE result ERROR_VARIABLE error)
  set(result "${result}" PARENT_SCOPE)
  # CMake wraps long messages.
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  set(error "${error}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")

inline("${FIXTURE}/page.html" "${WORK}/page.html")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "inlining the fixture failed: ${error}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/page.html" "${FIXTURE}/expected.html"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${WORK}/page.html differs from ${FIXTURE}/expected.html")
endif()

# An included file missing from the depfile would leave the page stale after that file is edited.
file(READ "${WORK}/page.html.d" depfile)
set(expected_depfile "${WORK}/page.html:")
foreach(part page.html style.css first.js second.js first.js inline.txt last.txt)
  string(APPEND expected_depfile " ${FIXTURE}/${part}")
endforeach()
if(NOT depfile STREQUAL "${expected_depfile}\n")
  message(FATAL_ERROR "depfile reads\n${depfile}\ninstead of\n${expected_depfile}")
endif()

file(WRITE "${WORK}/missing.html" "<p>\n<!--#include file=\"absent.js\" -->\n</p>\n")
inline("${WORK}/missing.html" "${WORK}/out/missing.html")
if(result EQUAL 0 OR NOT error MATCHES "missing.html includes absent.js, which does not exist")
  message(FATAL_ERROR "an absent part must fail the build, naming it; got ${result}: ${error}")
endif()
if(EXISTS "${WORK}/out/missing.html")
  message(FATAL_ERROR "a page with an absent part was written")
endif()
