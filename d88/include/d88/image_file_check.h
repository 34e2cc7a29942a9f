// What an open file holds: D88 disks, the sectors of a raw sector image, or
// neither. The reader takes any 688 bytes for a disk header, so an archive,
// a text file, a program or a raw image "holds" a disk to it; this tells
// such files apart, says what they look like, and gives a raw image's
// geometry, so that a tool can read each as what it is. The one rule for
// files and for the members of archives alike.

#ifndef D88_IMAGE_FILE_CHECK_H_
#define D88_IMAGE_FILE_CHECK_H_

#include <optional>
#include <string>

#include "d88/d88_image.h"
#include "d88/raw_image.h"

namespace d88 {

struct ImageFileCheck {
  // The file holds disks: D88 disks, or, with `raw` set, one raw image.
  bool isImage = true;
  // For a raw sector image: its geometry, and where it came from.
  std::optional<RawGeometry> raw;
  // What the file looks like, where its first bytes or its size tell: "a ZIP
  // archive", "a text file", "a raw sector image of a 2D disk"; else empty.
  std::string looksLike;
  // Why it is no image, as a clause: "it looks like a ZIP archive", "it is
  // empty", "its 100 bytes are too few for a disk header", "its first disk
  // header is implausible". Empty for an image.
  std::string why;
};

// Judges the file open in `image`, by these signs, in order:
//  1. A file too short for a disk header is no image.
//  2. A file that begins with another format's signature (file_signature.h)
//     is no image unless its first disk is sound: a size field from 688 up
//     to the file's length, and a track that walks to a record.
//  3. A file that begins with a FAT boot sector (raw_image.h) is a raw image
//     when its geometry is known (given, from the boot sector, or from its
//     size); else it is no image.
//  4. A file whose length a raw geometry fits (`given`, or the table of the
//     usual disks) is a raw image unless its D88 reading is plausible: a
//     sound size field, sound tracks (below) and no more unsound tracks than
//     sound ones.
//  5. Any other file is a D88 image when its size field is sound or one of
//     its tracks is.
// A track is sound when its first records (up to 64 of them) agree on the
// record count, each holds the 128 << N bytes its N says (or no data, or a
// read-error status explains a length), and it starts past the header's
// track table; a track that starts inside it is unsound.
// Selects disk 0 to look at its tracks: the caller selects the disk it wants
// afterwards. `given` is a geometry the user gave for raw images, or null.
ImageFileCheck checkImageFile(D88Image& image, const RawGeometry* given = nullptr);

// The sentence that says a file is no image, without a line end:
// "NAME is not a D88 image (WHY)", `name` as the caller shows it.
std::string notAnImageSentence(const std::string& name, const ImageFileCheck& check);

}  // namespace d88

#endif  // D88_IMAGE_FILE_CHECK_H_
