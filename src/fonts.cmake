# The custom themes set the family "Inter". Its TrueType files, from the Debian package
# fonts-inter-variable, travel in a "fonts" folder beside every executable of the build and
# beside the installed program, where the theme looks for them.
execute_process(COMMAND dpkg -L fonts-inter-variable
  OUTPUT_VARIABLE INTER_PACKAGE_FILES ERROR_QUIET RESULT_VARIABLE INTER_PACKAGE_STATUS)
string(REPLACE "\n" ";" INTER_PACKAGE_FILES "${INTER_PACKAGE_FILES}")
# The "Inter" family only: InterDisplay is a family of its own, and Inter.var.ttf holds the
# roman and italic styles again in one file.
list(FILTER INTER_PACKAGE_FILES INCLUDE REGEX "/Inter-[^/]*\\.ttf$")
if(NOT INTER_PACKAGE_STATUS EQUAL 0 OR NOT INTER_PACKAGE_FILES)
  message(FATAL_ERROR "The Inter font files are missing: run scripts/setup (package fonts-inter-variable).")
endif()

foreach(font IN LISTS INTER_PACKAGE_FILES)
  get_filename_component(font_name "${font}" NAME)
  configure_file("${font}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fonts/${font_name}" COPYONLY)
endforeach()

include(GNUInstallDirs)
install(FILES ${INTER_PACKAGE_FILES} DESTINATION "${CMAKE_INSTALL_BINDIR}/fonts")
