// Whether an open file holds D88 disks at all. The reader takes any 688
// bytes for a disk header, so an archive, a text file or a program "holds"
// a disk to it; this tells such files apart, and says what they look like,
// so that a tool can say so instead of listing a damaged disk.

#ifndef D88_IMAGE_FILE_CHECK_H_
#define D88_IMAGE_FILE_CHECK_H_

#include <string>

#include "d88/d88_image.h"

namespace d88 {

struct ImageFileCheck {
  bool isImage = true;
  // What the file looks like, where its first bytes or its size tell: "a ZIP
  // archive", "a text file", "a raw sector image of a 2D disk"; else empty.
  std::string looksLike;
  // Why it is no image, as a clause: "it looks like a ZIP archive", "it is
  // empty", "its 100 bytes are too few for a disk header", "its first disk
  // header is implausible". Empty for an image.
  std::string why;
};

// Judges the file open in `image`. It is no D88 image when it is too short
// for one disk header; when its first bytes are another format's signature
// and its first disk isn't sound (a size field from 688 up to the file's
// length, and a track that walks to a record); or, without a signature, when
// its first disk's size field is larger than the file (or below 688) and no
// track of it walks to a record. Selects disk 0 to look at its tracks: the
// caller selects the disk it wants afterwards.
ImageFileCheck checkImageFile(D88Image& image);

}  // namespace d88

#endif  // D88_IMAGE_FILE_CHECK_H_
