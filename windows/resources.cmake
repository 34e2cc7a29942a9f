# The Windows resources of each command: the application manifest
# (app.manifest.in) and the version information (resources.rc.in), compiled
# by the MinGW resource compiler into the .exe. The version is the project's,
# the copyright line and the licence's name are the LICENSE file's.
enable_language(RC)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE D88_LICENCE LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE D88_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
set(D88_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," D88_VERSION_COMMAS ${D88_FILE_VERSION})

# Gives the command `target` its manifest and version information, with
# `description` as what Windows shows for it.
function(add_windows_resources target description)
  set(D88_COMMAND ${target})
  set(D88_DESCRIPTION ${description})
  set(D88_MANIFEST ${PROJECT_BINARY_DIR}/windows/${target}.manifest)
  set(resources ${PROJECT_BINARY_DIR}/windows/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/app.manifest.in ${D88_MANIFEST} @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/resources.rc.in ${resources} @ONLY)
  target_sources(${target} PRIVATE ${resources})
  set_property(SOURCE ${resources} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
                                                                        ${D88_MANIFEST})
endfunction()
