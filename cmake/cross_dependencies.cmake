# Dependencies of a cross build for Windows. Debian's GoogleTest libraries
# are built for Linux, so GoogleTest is built from Debian's sources (package
# googletest). nlohmann/json is headers only: the build uses a copy of the
# host's, because the host's include folder as a whole would put Linux's C
# headers before MinGW's.
set(D88_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built as part of a cross build")

find_file(D88_JSON_HEADER nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(D88_JSON_HEADER)
  cmake_path(GET D88_JSON_HEADER PARENT_PATH jsonHeaders)
  file(COPY ${jsonHeaders} DESTINATION ${PROJECT_BINARY_DIR}/cross_include)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json
                             INTERFACE ${PROJECT_BINARY_DIR}/cross_include)
  set(nlohmann_json_FOUND TRUE)
endif()
