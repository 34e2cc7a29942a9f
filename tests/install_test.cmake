# Installs the build in BUILD_DIR into a fresh PREFIX and checks that both
# commands and both man pages arrive where a Unix user looks for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
include(GNUInstallDirs)
set(commands d88cut)
if(WITH_D88INFO)
  list(APPEND commands d88info)
endif()
foreach(command IN LISTS commands)
  list(APPEND files ${CMAKE_INSTALL_BINDIR}/${command}${EXE_SUFFIX}
       ${CMAKE_INSTALL_MANDIR}/man1/${command}.1)
endforeach()
foreach(file IN LISTS files)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
