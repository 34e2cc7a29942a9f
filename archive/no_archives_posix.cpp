/*
 * Gives the refusal text for builds that have no archive reader.
 */
#include "archive/image_archive.h"

std::string noArchivesText() { return "this build reads no archives: unpack it first"; }
