// d88info's listing of an archive or a compressed file: each image member is
// listed as an image file is, named ARCHIVE:MEMBER; each other member is
// named once (in JSON, a document that says why it was skipped); an archive
// with no member says so; the damage that ends
// the reading, each image member too large to read, each encrypted member,
// and the bounds on the decompressors' memory and on the bytes decompressed
// that end it are findings ("archive-damaged", "member-too-large",
// "member-encrypted", "decoder-memory", "decompressed-limit"). A build that reads no archives,
// or one whose libarchive could not be loaded, gives the file the finding
// "not-an-image".

#ifndef INFO_ARCHIVE_LISTING_H_
#define INFO_ARCHIVE_LISTING_H_

#include <cstdio>
#include <string>

#include "archive/image_archive.h"
#include "info/listing.h"

// Lists the members of `archive`, opened on the file at `archivePath` (an
// open that failed is listed as the damage it reported), which looks like
// `signature`. Writes to `out` and fills `*outcome` with the findings and
// disks of all members. Returns false when a write failed, with `*error`
// set to the errno value.
bool writeArchiveListing(std::FILE* out, ImageArchive& archive, const d88::FileSignature& signature,
                         const std::string& archivePath, const ListingOptions& options,
                         ImageOutcome* outcome, int* error);

#endif  // INFO_ARCHIVE_LISTING_H_
