# Writes the man page PAGE as installed to OUTPUT: its footer names the
# version, VERSION (the page itself says only ".Os d88cut", so that the
# version is set in one place). With COMPRESS set, writes OUTPUT.gz beside
# it, compressed as Debian installs man pages: gzip -9n, no name or time in
# it, so two builds give the same bytes.
file(READ "${PAGE}" text)
string(REGEX REPLACE "\n\\.Os d88cut\n" "\n.Os d88cut ${VERSION}\n" versioned "${text}")
if(versioned STREQUAL text)
  message(FATAL_ERROR "${PAGE} has no line \".Os d88cut\" to give the version")
endif()
file(WRITE "${OUTPUT}" "${versioned}")
if(COMPRESS)
  execute_process(COMMAND gzip -9nc "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}: ${result}")
  endif()
endif()
