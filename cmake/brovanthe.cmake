# One static library per source folder: brovanthe_add_library(NAME DIR DEPS...)
# takes every .cpp directly inside DIR.
function(brovanthe_add_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# One GoogleTest executable per test folder (or per room: a list of its folders), each test
# registered with CTest.
function(brovanthe_add_tests name dirs)
  set(sources)
  foreach(dir IN LISTS dirs)
    file(GLOB dir_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test files that share a program are compiled eight at a time, as one unit: most of a sanitized
  # test file's build is code for templates (GoogleTest's, Beast's, the fixtures') that its
  # neighbours instantiate too, and one unit emits each once.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # Listing a sanitized program's tests on a loaded machine may take well over the default 5 s, and
  # a listing that runs out stops the whole CTest run.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
    PROPERTIES ENVIRONMENT "BROVANTHE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Stops the configure when a library links anything beyond `allowed`:
# brovanthe_require_links_only(NAME LIBS...).
function(brovanthe_require_links_only name)
  get_target_property(links ${name} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(NOT link IN_LIST ARGN)
      message(FATAL_ERROR "${name} may link only ${ARGN}, yet links ${link}")
    endif()
  endforeach()
endfunction()
