# Installs the build in BUILD_DIR into a fresh PREFIX and checks that the
# commands, their man pages and completions and the documents arrive where a
# Unix user looks for them, or side by side in a Windows build.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(commands d88cut)
if(WITH_D88INFO)
  list(APPEND commands d88info)
endif()
if(WINDOWS)
  # All side by side, as the .zip holds them.
  set(files LICENSE CHANGELOG.md README.md)
  foreach(command IN LISTS commands)
    list(APPEND files ${command}${EXE_SUFFIX})
  endforeach()
else()
  include(GNUInstallDirs)
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/d88cut)
  set(files ${doc}/LICENSE ${doc}/copyright ${doc}/CHANGELOG.md ${doc}/changelog.gz)
  foreach(command IN LISTS commands)
    list(APPEND files ${CMAKE_INSTALL_BINDIR}/${command}${EXE_SUFFIX}
         ${CMAKE_INSTALL_MANDIR}/man1/${command}.1.gz
         ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions/${command})
  endforeach()
endif()
foreach(file IN LISTS files)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
