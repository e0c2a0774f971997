# cmake -DLIST_FILE=... -DSOURCE_ROOT=... [-DFORBIDDEN_DIRS=a;b] -P check_window_free.cmake
# Fails, naming file, line and header, when a listed file includes a GTK, WebKit, GLib or D-Bus
# header (the toolkits' own and the libraries built on them) or a header under FORBIDDEN_DIRS.
set(toolkit_headers
  "^(gtk|gdk|gdk-pixbuf|gdkx|webkit|webkit2|webkitdom|JavaScriptCore|jsc|libsoup|glib|gobject|gio|gmodule|dbus)/"
  "^(glib|glib-object|glib-unix|gmodule|gio/gio|dbus/dbus)\\.h$"
  "^systemd/sd-bus")

file(STRINGS "${LIST_FILE}" files)
set(failures)
foreach(file IN LISTS files)
  file(READ "${file}" content)
  # One list element per line: characters that CMake lists treat specially are masked first.
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "[" "<open>" content "${content}")
  string(REPLACE "]" "<close>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    set(reason)
    foreach(pattern IN LISTS toolkit_headers)
      if(header MATCHES "${pattern}")
        set(reason "a GTK, WebKit, GLib or D-Bus header")
      endif()
    endforeach()
    foreach(dir IN LISTS FORBIDDEN_DIRS)
      string(FIND "${header}" "${dir}/" at)
      if(at EQUAL 0)
        set(reason "a header of ${dir}/")
      endif()
    endforeach()
    if(reason)
      file(RELATIVE_PATH shown "${SOURCE_ROOT}" "${file}")
      list(APPEND failures "${shown}:${number}: includes ${header}, ${reason}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " listed)
  message(FATAL_ERROR "Window-free code must not include window headers:\n  ${listed}")
endif()
