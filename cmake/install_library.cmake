# The reader (d88/) installed for other programs to build against, as the
# development package libd88-dev holds it: its headers in include/d88/, the
# static library, a CMake package (find_package(d88 CONFIG) gives
# d88::reader) and a pkg-config file (d88.pc). All of it is the install
# component `dev`; the commands and their documents stay in the default one.
# Unix only: the Windows .zip is for users, the web page installs nothing.
include(CMakePackageConfigHelpers)

# Programs link the reader into shared objects too.
set_target_properties(d88 PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Debian keeps a library's files in lib/ followed by the architecture's
# triplet, where the compiler, CMake and pkg-config look for them (also when
# building for another architecture). GNUInstallDirs names it for the prefix
# /usr only, so it is named here for every prefix.
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(D88_LIB_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(D88_LIB_DIR ${CMAKE_INSTALL_LIBDIR})
endif()
set(D88_CMAKE_PACKAGE_DIR ${D88_LIB_DIR}/cmake/d88)
install(TARGETS d88 EXPORT d88Targets ARCHIVE DESTINATION ${D88_LIB_DIR} COMPONENT dev)
install(DIRECTORY d88/include/d88 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
        FILES_MATCHING PATTERN "*.h")
install(EXPORT d88Targets NAMESPACE d88:: DESTINATION ${D88_CMAKE_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(cmake/d88Config.cmake.in ${PROJECT_BINARY_DIR}/d88Config.cmake
                              INSTALL_DESTINATION ${D88_CMAKE_PACKAGE_DIR})
# The reader's interface changes only with the major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/d88ConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/d88Config.cmake ${PROJECT_BINARY_DIR}/d88ConfigVersion.cmake
        DESTINATION ${D88_CMAKE_PACKAGE_DIR} COMPONENT dev)

# d88.pc names the prefix it is installed under (/usr in the .deb, the
# --prefix of `cmake --install`), so it is written when it is installed.
set(D88_PKG_CONFIG_FILE ${PROJECT_BINARY_DIR}/pkgconfig/d88.pc)
install(CODE "set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
set(PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
set(PC_LIBDIR \"${D88_LIB_DIR}\")
set(PC_VERSION \"${PROJECT_VERSION}\")
configure_file(\"${PROJECT_SOURCE_DIR}/cmake/d88.pc.in\" \"${D88_PKG_CONFIG_FILE}\" @ONLY)"
        COMPONENT dev)
install(FILES ${D88_PKG_CONFIG_FILE} DESTINATION ${D88_LIB_DIR}/pkgconfig COMPONENT dev)

# A Debian package carries its own copyright file and changelog.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libd88-dev RENAME copyright
        COMPONENT dev)
install(FILES ${debian_changelog} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libd88-dev
        COMPONENT dev)
