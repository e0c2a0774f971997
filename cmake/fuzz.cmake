# libFuzzer targets of the decoders of outside bytes (the fuzz preset, clang-16). Debian 12's
# libstdc++ 12 needs clang 16 for <expected>, and clang announces an older concepts level than it
# supports, which the library checks: the macro is set to what it does support.
set(BENTHORIX_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzz target runs in the test suite's short run")
set(benthorix_fuzz_flags
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
  -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined)
set(benthorix_fuzz_library_flags
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
  -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined)

# A library that fuzz targets link: built with the targets' coverage and sanitizers.
function(benthorix_fuzz_library target)
  target_compile_options(${target} PRIVATE ${benthorix_fuzz_library_flags})
endfunction()

# benthorix_fuzz_target(name SOURCES fuzz.cpp pure.cpp... SEEDS dir... [LIBS lib...]
#                       [TIMEOUT seconds] [SECONDS seconds] [WILL_FAIL])
# Paths are relative to the calling folder; PURE lists files elsewhere in the tree, relative to
# the repository root; LIBS are libraries built with benthorix_fuzz_library. Several seed folders
# are gathered into one under the build folder. The test fuzz.<name> runs the target from its
# seeds for BENTHORIX_FUZZ_RUNS inputs, or for SECONDS, with a fixed seed; `make fuzz` runs every
# target for a time instead. TIMEOUT is the longest one input may run (10 s). WILL_FAIL marks the
# sanitizer canary, whose test passes only when a sanitizer report stopped it.
function(benthorix_fuzz_target name)
  cmake_parse_arguments(ARG "WILL_FAIL" "TIMEOUT;SECONDS" "SOURCES;PURE;SEEDS;LIBS" ${ARGN})
  set(pure)
  foreach(file IN LISTS ARG_PURE)
    list(APPEND pure "${PROJECT_SOURCE_DIR}/${file}")
  endforeach()
  add_executable(${name} ${ARG_SOURCES} ${pure})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${benthorix_fuzz_flags})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} nlohmann_json::nlohmann_json fmt::fmt)
  list(LENGTH ARG_SEEDS seed_dirs)
  if(seed_dirs EQUAL 1)
    cmake_path(ABSOLUTE_PATH ARG_SEEDS BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE seeds)
  else()
    set(seeds "${CMAKE_BINARY_DIR}/fuzz-seeds/${name}")
    file(REMOVE_RECURSE "${seeds}")
    foreach(dir IN LISTS ARG_SEEDS)
      cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE from)
      file(GLOB seed_files CONFIGURE_DEPENDS "${from}/*")
      file(COPY ${seed_files} DESTINATION "${seeds}")
    endforeach()
  endif()
  set(timeout 10)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  set(length -runs=${BENTHORIX_FUZZ_RUNS})
  if(ARG_SECONDS)
    set(length -max_total_time=${ARG_SECONDS})
  endif()
  if(NOT ARG_WILL_FAIL)
    set_property(GLOBAL APPEND PROPERTY BENTHORIX_FUZZ_TARGETS "${name} $<TARGET_FILE:${name}> ${seeds} -timeout=${timeout}")
  endif()
  set(mode)
  if(ARG_WILL_FAIL)
    set(mode --canary)
  endif()
  add_test(NAME fuzz.${name}
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/fuzz-run.sh" ${mode} "$<TARGET_FILE:${name}>" "${seeds}"
            "${CMAKE_BINARY_DIR}/fuzz-work/${name}" ${length} -seed=1 -timeout=${timeout})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
  if(ARG_WILL_FAIL)
    set_tests_properties(fuzz.${name} PROPERTIES WILL_FAIL TRUE)
  endif()
endfunction()

# Writes build/fuzz/fuzz_targets.txt, one "name binary seeds" line per target that `make fuzz` runs.
function(benthorix_fuzz_target_list)
  get_property(targets GLOBAL PROPERTY BENTHORIX_FUZZ_TARGETS)
  list(JOIN targets "\n" listed)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz_targets.txt" CONTENT "${listed}\n")
endfunction()
