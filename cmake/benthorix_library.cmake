# One static library per top-level area: every .cpp under the area's folders is a source,
# every *_test.cpp goes into the area's single test executable, and *_fuzz.cpp files are fuzz
# targets of their own (cmake/fuzz.cmake). EXCLUDE: folders (relative to the
# area) whose sources belong to executables instead.
#
# The unit-test executables are built only where BENTHORIX_UNIT_TESTS is on (the asan preset), so
# each test is compiled and run once; every one of them is a dependency of benthorix_unit_tests.
function(benthorix_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;TEST_LIBS;EXCLUDE" ${ARGN})
  # Areas above the shell core parse Asio in most files as well.
  set(pch_asio)
  if(NOT target STREQUAL "benthorix_engine")
    set(pch_asio ASIO)
  endif()
  set(sources)
  set(tests)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(excluded IN LISTS ARG_EXCLUDE)
      list(FILTER found EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(\\./)?${excluded}/")
    endforeach()
    list(FILTER found EXCLUDE REGEX "_fuzz\\.cpp$")
    foreach(file IN LISTS found)
      if(file MATCHES "_test\\.cpp$")
        list(APPEND tests "${file}")
      else()
        list(APPEND sources "${file}")
      endif()
    endforeach()
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  benthorix_precompiled_headers(${target} ${pch_asio} SOURCES ${sources})
  # The fuzz build links the libraries into its targets only.
  if(tests AND BENTHORIX_UNIT_TESTS AND NOT BENTHORIX_FUZZ)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target}_tests PRIVATE BENTHORIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    benthorix_precompiled_headers(${target}_tests TESTS ${pch_asio} SOURCES ${tests})
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60)
    add_dependencies(benthorix_unit_tests ${target}_tests)
  endif()
endfunction()

# The headers that most files of an area parse again and again (the JSON library alone is about a
# second per file), compiled once per target; test targets add the test framework. SOURCES: the
# target's files. Only the g++ trees use them: the fuzz build compiles few files.
function(benthorix_precompiled_headers target)
  cmake_parse_arguments(ARG "TESTS;ASIO" "" "SOURCES" ${ARGN})
  # A precompiled header costs about two files' compile: worth it from eight files on.
  list(LENGTH ARG_SOURCES count)
  if(BENTHORIX_FUZZ OR NOT BENTHORIX_PCH OR count LESS 8)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <algorithm> <cmath> <cstdint> <expected> <functional> <map> <memory> <optional> <string>
    <string_view> <utility> <variant> <vector> <fmt/format.h> <nlohmann/json.hpp>)
  if(ARG_ASIO)
    target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/shell/core/runtime/asio.hpp")
  endif()
  if(ARG_TESTS)
    target_precompile_headers(${target} PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
  endif()
endfunction()
