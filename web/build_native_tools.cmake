# Builds the native d88info, d88cut, d88edit and make_sample_image that the
# browser test and the package's test compare the page and the package
# with, into BUILD_DIR, from SOURCE_DIR, with the host's compiler (the
# environment's CC and CXX, else the default ones).
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P build_native_tools.cmake
foreach(variable SOURCE_DIR BUILD_DIR)
  if("${${variable}}" STREQUAL "")
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_BUILD_TYPE=Release
                        -DCMAKE_TOOLCHAIN_FILE= -DD88_BUILD_BENCHMARKS=OFF
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring the native tools in ${BUILD_DIR} failed")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel ${cores}
                        --target d88info d88cut d88edit make_sample_image
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building the native tools in ${BUILD_DIR} failed")
endif()
if(NOT EXISTS ${BUILD_DIR}/info/d88info)
  message(FATAL_ERROR "the native build in ${BUILD_DIR} has no d88info: "
                      "it needs nlohmann-json3-dev and libgcrypt20-dev")
endif()
