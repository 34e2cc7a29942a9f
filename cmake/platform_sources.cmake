# d88_platform_sources(VAR POSIX file [WINDOWS file] [WEB file]): VAR gets the
# source file written for the platform being built for: WINDOWS for
# Windows, WEB for the page's Emscripten build, POSIX otherwise. A platform
# without a file of its own takes the POSIX one. The one place where a build
# chooses between platforms' files.
function(d88_platform_sources var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "POSIX;WINDOWS;WEB" "")
  set(source ${arg_POSIX})
  if(WIN32 AND arg_WINDOWS)
    set(source ${arg_WINDOWS})
  elseif(EMSCRIPTEN AND arg_WEB)
    set(source ${arg_WEB})
  endif()
  set(${var} ${source} PARENT_SCOPE)
endfunction()
