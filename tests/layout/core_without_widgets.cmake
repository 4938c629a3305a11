# Fails when a file of the core library includes a widget header or a header of the GUI library:
# the core must build and run without a window (the windowless tests and the self-check rely
# on it).
#   cmake -DSOURCE_DIR=<src/ostravel> -DWIDGETS_DIR=<Qt's QtWidgets include folder> -P this
file(GLOB_RECURSE core_files "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(FILTER core_files EXCLUDE REGEX "/gui/")
set(found "")
foreach(f IN LISTS core_files)
  file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(header MATCHES "^QtWidgets/" OR header MATCHES "^ostravel/gui/"
        OR EXISTS "${WIDGETS_DIR}/${header}")
      string(APPEND found "\n  ${f}: ${header}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Core files include widget or GUI headers:${found}")
endif()
message(STATUS "The core includes no widget header (${SOURCE_DIR})")
