# libgcrypt as the target gcrypt::gcrypt, when it is found. A Windows build
# links it and libgpg-error statically, so that d88info.exe needs no DLL.
find_path(GCRYPT_INCLUDE_DIR gcrypt.h)
if(WIN32)
  find_library(GCRYPT_LIBRARY NAMES libgcrypt.a)
  find_library(GPG_ERROR_LIBRARY NAMES libgpg-error.a)
  set(gcrypt_dependencies ${GPG_ERROR_LIBRARY} ws2_32)
else()
  find_library(GCRYPT_LIBRARY NAMES gcrypt)
  set(GPG_ERROR_LIBRARY unused)
  set(gcrypt_dependencies)
endif()
if(GCRYPT_INCLUDE_DIR AND GCRYPT_LIBRARY AND GPG_ERROR_LIBRARY)
  add_library(gcrypt::gcrypt UNKNOWN IMPORTED)
  set_target_properties(gcrypt::gcrypt PROPERTIES IMPORTED_LOCATION ${GCRYPT_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${GCRYPT_INCLUDE_DIR}
                        INTERFACE_LINK_LIBRARIES "${gcrypt_dependencies}")
endif()
