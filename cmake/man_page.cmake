# Writes the man page PAGE as installed to OUTPUT: its footer names the
# version, VERSION (the page itself says only ".Os d88cut", so that the
# version is set in one place), and its date is that of the newest release
# in CHANGELOG, the heading "## VERSION — YYYY-MM-DD" (an "Unreleased"
# section above it doesn't count). With COMPRESS set, writes OUTPUT.gz beside
# it, compressed as Debian installs man pages: gzip -9n, no name or time in
# it, so two builds give the same bytes.
file(READ "${PAGE}" text)
string(REGEX REPLACE "\n\\.Os d88cut\n" "\n.Os d88cut ${VERSION}\n" versioned "${text}")
if(versioned STREQUAL text)
  message(FATAL_ERROR "${PAGE} has no line \".Os d88cut\" to give the version")
endif()
file(STRINGS "${CHANGELOG}" releases ENCODING UTF-8 REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ — [0-9]+-[0-9]+-[0-9]+$")
if(NOT releases)
  message(FATAL_ERROR "${CHANGELOG} has no release heading \"## X.Y.Z — YYYY-MM-DD\"")
endif()
list(GET releases 0 newest)
string(REGEX MATCH "([0-9]+)-([0-9]+)-([0-9]+)$" date "${newest}")
set(year ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(months January February March April May June July August September October November December)
math(EXPR index "${month} - 1")
list(GET months ${index} monthName)
string(REGEX REPLACE "^\\.Dd [^\n]*\n" ".Dd ${monthName} ${day}, ${year}\n" dated "${versioned}")
if(dated STREQUAL versioned AND NOT versioned MATCHES "^\\.Dd ${monthName} ${day}, ${year}\n")
  message(FATAL_ERROR "${PAGE} does not start with a line \".Dd DATE\"")
endif()
file(WRITE "${OUTPUT}" "${dated}")
if(COMPRESS)
  execute_process(COMMAND gzip -9nc "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${OUTPUT}: ${result}")
  endif()
endif()
