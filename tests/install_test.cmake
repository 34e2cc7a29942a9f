# Installs the build in BUILD_DIR into a fresh PREFIX and checks that the
# commands, their man pages and completions and the documents arrive where a
# Unix user looks for them, or side by side in a Windows build. On Unix the
# reader's development files come too: each header of HEADER_DIR in
# include/d88/, and in LIB_DIR the static library, the CMake package and
# d88.pc, whose prefix is PREFIX.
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
  file(GLOB headers RELATIVE "${HEADER_DIR}" "${HEADER_DIR}/*.h")
  if(NOT headers)
    message(FATAL_ERROR "no headers in ${HEADER_DIR}")
  endif()
  foreach(header IN LISTS headers)
    list(APPEND files ${CMAKE_INSTALL_INCLUDEDIR}/d88/${header})
  endforeach()
  set(package ${LIB_DIR}/cmake/d88)
  list(APPEND files ${LIB_DIR}/libd88.a ${package}/d88Config.cmake ${package}/d88ConfigVersion.cmake
       ${package}/d88Targets.cmake ${LIB_DIR}/pkgconfig/d88.pc
       ${CMAKE_INSTALL_DATAROOTDIR}/doc/libd88-dev/copyright
       ${CMAKE_INSTALL_DATAROOTDIR}/doc/libd88-dev/changelog.gz)
endif()
foreach(file IN LISTS files)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(NOT WINDOWS)
  # d88.pc is written as it is installed, naming the prefix it went to.
  file(STRINGS "${PREFIX}/${LIB_DIR}/pkgconfig/d88.pc" pc_prefix REGEX "^prefix=")
  if(NOT pc_prefix STREQUAL "prefix=${PREFIX}")
    message(FATAL_ERROR "d88.pc names the prefix \"${pc_prefix}\", not ${PREFIX}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
