# Assembles THIRD-PARTY-NOTICES.txt: the written summary (HEAD, with the package versions put
# in), then each part's Debian copyright file, then the full licence texts those files name.
# Run as: cmake -DHEAD=<summary> -DOUT=<file> -P notices.cmake
cmake_minimum_required(VERSION 3.25)

# Part title, Debian package, and the placeholder of the summary that takes its version.
set(PARTS
  "Qt (Core, Gui, Widgets)|libqt6core6|QT_VERSION"
  "Qt Serial Port|libqt6serialport6|"
  "Qt Svg|libqt6svg6|"
  "libqrencode|libqrencode4|QRENCODE_VERSION"
  "toml++|libtomlplusplus3|TOMLPLUSPLUS_VERSION"
  "Inter typeface|fonts-inter-variable|INTER_VERSION")
set(LICENCES LGPL-3 LGPL-2.1 GPL-3 Apache-2.0)

function(must_read path var)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing: run scripts/setup.")
  endif()
  file(READ "${path}" content)
  set(${var} "${content}" PARENT_SCOPE)
endfunction()

set(rule "================================================================================")
set(sections "")
foreach(part IN LISTS PARTS)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 title)
  list(GET fields 1 package)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
    OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR version STREQUAL "")
    message(FATAL_ERROR "The package ${package} is not installed: run scripts/setup.")
  endif()
  # The upstream version: no epoch, no Debian revision, no repacking mark.
  string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
  string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
  string(REGEX REPLACE "[+~](dfsg|ds).*$" "" upstream "${upstream}")
  string(REPLACE "~" "-" upstream "${upstream}")
  list(GET fields 2 placeholder)
  if(NOT placeholder STREQUAL "")
    set(${placeholder} "${upstream}")
  endif()
  must_read("/usr/share/doc/${package}/copyright" copyright)
  string(APPEND sections "\n${rule}\nA. ${title}: Debian package ${package} ${version}\n${rule}\n\n${copyright}")
endforeach()

foreach(licence IN LISTS LICENCES)
  must_read("/usr/share/common-licenses/${licence}" text)
  string(APPEND sections "\n${rule}\nB. Full text: ${licence}\n${rule}\n\n${text}")
endforeach()

must_read("${HEAD}" head)
string(CONFIGURE "${head}" head @ONLY)
file(WRITE "${OUT}.tmp" "${head}${sections}")
file(RENAME "${OUT}.tmp" "${OUT}")
