// The two forms in which d88info shows its reports: an aligned text listing
// for a person, and a JSON document for programs. Both hold the same facts.

#ifndef INFO_LISTING_H_
#define INFO_LISTING_H_

#include <string>
#include <vector>

#include "info/disk_report.h"

// The listing of the disks of the image at `imagePath`: one block per disk,
// and with `withSectors` the sector identifiers of every present track.
std::string textListing(const std::string& imagePath, const std::vector<DiskReport>& reports,
                        bool withSectors);

// The same as one JSON document, ending in a line feed. Bytes of names and
// paths that aren't UTF-8 are replaced by U+FFFD; each disk also gives its
// name's bytes as numbers.
std::string jsonListing(const std::string& imagePath, const std::vector<DiskReport>& reports,
                        bool withSectors);

#endif  // INFO_LISTING_H_
