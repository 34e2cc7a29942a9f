# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

# The files carry the time of the commit the package is made from, unless
# SOURCE_DATE_EPOCH says otherwise, so that two builds of it are the same.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_D88_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()

# The .tar.gz holds bin/ and share/ at its top, to be unpacked into a
# prefix such as ~/.local; the .zip keeps its folder. The .tar.gz holds
# the commands and their documents only, not the reader's development files
# (the install component `dev`).
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  list(TRANSFORM CPACK_INSTALL_CMAKE_PROJECTS REPLACE "^ALL$" Unspecified)
endif()

# CPack puts the project's one summary above each .deb's description; each
# component's description begins with its own synopsis instead (the
# CPACK_DEBIAN_<COMPONENT>_DESCRIPTION lines), which it leaves alone when
# the summary is its default.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
