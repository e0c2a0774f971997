# Keeps a library window-free: the build fails when one of its sources includes a GTK, WebKit, GLib
# or D-Bus header, or a header of a folder named in FORBIDDEN_DIRS (relative to the repository root,
# e.g. the desktop host's). DIRS: folders (relative to the calling CMakeLists) whose .cpp and .hpp
# files are checked. EXCLUDE: folders (relative to the calling CMakeLists) that are left out, such
# as a library of their own that may use those headers.
function(benthorix_window_free target)
  cmake_parse_arguments(ARG "" "" "DIRS;FORBIDDEN_DIRS;EXCLUDE" ${ARGN})
  set(files)
  foreach(dir IN LISTS ARG_DIRS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE root)
    string(REGEX REPLACE "/$" "" root "${root}")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.hpp")
    list(APPEND files ${found})
  endforeach()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    cmake_path(ABSOLUTE_PATH excluded BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE gone)
    string(REGEX REPLACE "/$" "" gone "${gone}")
    list(FILTER files EXCLUDE REGEX "^${gone}/")
  endforeach()
  list(SORT files)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_window_free.txt")
  list(JOIN files "\n" listed)
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${listed}\n" @ONLY)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_window_free.stamp")
  set(script "${PROJECT_SOURCE_DIR}/cmake/check_window_free.cmake")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DLIST_FILE=${list_file}" "-DSOURCE_ROOT=${PROJECT_SOURCE_DIR}"
            "-DFORBIDDEN_DIRS=${ARG_FORBIDDEN_DIRS}" -P "${script}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${files} "${list_file}" "${script}"
    COMMENT "Checking that ${target} includes no window header"
    VERBATIM)
  add_custom_target(${target}_window_free DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_window_free)
endfunction()
