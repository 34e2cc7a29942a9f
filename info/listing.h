// The forms in which d88info shows an image: an aligned text listing for a
// person (with a map of each disk if asked) and a JSON document for
// programs. Both hold the same facts and are written disk by disk as each is
// inspected, so memory stays flat whatever the image holds.

#ifndef INFO_LISTING_H_
#define INFO_LISTING_H_

#include <cstdio>
#include <string>

#include "d88/d88_image.h"

struct ListingOptions {
  bool sectors = false;  // every record of every present track
  bool json = false;
  bool map = false;     // a grid of each disk's sectors
  bool colour = false;  // colour the map with terminal escapes
};

// Inspects every disk of `image`, which must be open, and writes the
// listing to `out`. Returns false when a write failed, with `*error` set to
// the errno value.
bool writeListing(std::FILE* out, D88Image& image, const std::string& imagePath,
                  const ListingOptions& options, int* error);

#endif  // INFO_LISTING_H_
