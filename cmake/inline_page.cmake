# Builds a page from its sources, so that the page is still one document with nothing to fetch. Every
#   <!--#include file="NAME" -->
# in the markup, together with the line end right after it, gives way to the bytes of the file NAME
# (beside the markup) exactly; everything else is copied as it is. Included files are not searched
# for markers. The built page keeps the markup's file name, so it embeds under the same symbol.
#
#   brovanthe_inline_pages(pages_var dir/a.html dir/b.html)
#   brovanthe_embed_files(TARGET NAMESPACE ... FILES ${pages_var} ...)
#
# The same file, run with `cmake -P`, builds one page (INPUT, OUTPUT) and, given DEPFILE, writes
# there the files it read, so that editing any of them rebuilds the page.

if(CMAKE_SCRIPT_MODE_FILE)
  # file(READ) as text turns CRLF into LF: the bytes are read as hex and turned back into text.
  # (A CMake string cannot hold NUL, which no page has.)
  function(read_exactly path out_var)
    file(READ "${path}" hex HEX)
    set(text "")
    if(NOT hex STREQUAL "")
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "x\\1;" codes "${hex}")
      set(digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
      set(code 0)
      foreach(high IN LISTS digits)
        foreach(low IN LISTS digits)
          string(REPLACE "x${high}${low};" "${code};" codes "${codes}")
          math(EXPR code "${code} + 1")
        endforeach()
      endforeach()
      string(ASCII ${codes} text)
    endif()
    set(${out_var} "${text}" PARENT_SCOPE)
  endfunction()

  set(marker_pattern "<!--#include file=\"([^\"]+)\" -->(\r?\n)?")
  get_filename_component(folder "${INPUT}" DIRECTORY)
  read_exactly("${INPUT}" rest)
  set(page "")
  set(read_files "${INPUT}")
  while(rest MATCHES "${marker_pattern}")
    set(marker "${CMAKE_MATCH_0}")
    set(part "${folder}/${CMAKE_MATCH_1}")
    if(NOT EXISTS "${part}")
      message(FATAL_ERROR "${INPUT} includes ${CMAKE_MATCH_1}, which does not exist")
    endif()
    read_exactly("${part}" content)
    # Offsets count bytes, as every string() length does.
    string(FIND "${rest}" "${marker}" at)
    string(LENGTH "${marker}" marker_length)
    math(EXPR after "${at} + ${marker_length}")
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(APPEND page "${before}${content}")
    list(APPEND read_files "${part}")
  endwhile()
  string(APPEND page "${rest}")
  file(WRITE "${OUTPUT}.tmp" "${page}")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  if(DEPFILE)
    # The markup is listed too: a depfile naming nothing counts as missing, and the page as stale.
    list(TRANSFORM read_files REPLACE " " "\\\\ ")
    list(JOIN read_files " " dependencies)
    string(REPLACE " " "\\ " target "${OUTPUT}")
    file(WRITE "${DEPFILE}" "${target}: ${dependencies}\n")
  endif()
  return()
endif()

set(BROVANTHE_INLINE_PAGE_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(brovanthe_inline_pages pages_var)
  set(pages "")
  foreach(file IN LISTS ARGN)
    get_filename_component(input "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/inlined_pages/${name}")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DDEPFILE=${output}.d
              -P "${BROVANTHE_INLINE_PAGE_SCRIPT}"
      DEPENDS "${input}" "${BROVANTHE_INLINE_PAGE_SCRIPT}"
      DEPFILE "${output}.d"
      COMMENT "Inlining ${name}"
      VERBATIM)
    list(APPEND pages "${output}")
  endforeach()
  set(${pages_var} "${pages}" PARENT_SCOPE)
endfunction()
