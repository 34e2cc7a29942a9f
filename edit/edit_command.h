// What d88edit's subcommands share: the request its command line makes,
// the input images as they are opened, the output written whole, and the
// words of their lines. One unit per subcommand (split_join.cpp,
// set_command.cpp, raw_commands.cpp, repair_command.cpp,
// merge_command.cpp); main.cpp reads the command line and picks one.
// Private to edit/.

#ifndef EDIT_EDIT_COMMAND_H_
#define EDIT_EDIT_COMMAND_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "d88/d88_image.h"
#include "d88/d88_writer.h"
#include "d88/format.h"
#include "d88/image_file_check.h"
#include "d88/raw_export.h"
#include "d88/raw_image.h"
#include "edit/merge.h"
#include "edit/reader_fit.h"
#include "edit/repair.h"
#include "output/safe_name.h"
#include "output/whole_file.h"
#include "text/command_option.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"
#include "text/unicode_text.h"

namespace d88edit {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMostDisks = 64;

struct Request {
  bool help = false;
  bool version = false;
  bool force = false;
  std::string output;  // -o
  std::string folder;  // -d
  // set: what is given of --disk, --protect, --name and --media.
  std::string disk, protect, name, media;
  bool nameGiven = false;
  std::string geometry;  // --geometry, as given
  bool lossy = false;
  bool json = false;
  std::string forReader;  // repair --for READER
  std::string command;
  std::vector<std::string> images;
};

// Writes `line` to `stream` (a Windows console through its own API).
bool say(std::FILE* stream, const std::string& line);
// Says "d88edit: LINE" on standard error, after what standard output holds.
void error(const std::string& line);

// An input image, opened: a D88 file, or a raw sector image read as the
// D88 disk of its sectors.
class InputImage {
 public:
  // Opens the image at `path`; false, said, when it can't be read or holds
  // no disk.
  bool open(const std::string& path) {
    path_ = path;
    if (!file_.open(path.c_str())) {
      error("cannot open " + escapedPath(path) + ": " + d88::openErrorText(file_.openError()));
      return false;
    }
    const d88::ImageFileCheck check = d88::checkImageFile(file_, nullptr);
    if (!check.isImage) {
      error(escapedPath(path) + ": not a D88 image: " + check.why);
      return false;
    }
    raw_ = check.raw.has_value();
    if (raw_ && !d88::openRawImage(file_, *check.raw, &rawBytes_, &rawDisk_)) {
      error(escapedPath(path) + ": it can't be read in full");
      return false;
    }
    if (image().diskCount() == 0) {
      error(escapedPath(path) + ": no disk in it");
      return false;
    }
    return true;
  }

  int diskCount() { return image().diskCount(); }

  // Whether the file is a raw sector image, read as the D88 disk of its
  // sectors.
  bool raw() const { return raw_; }

  // The disks, for a caller that reads one itself.
  d88::D88Image& disks() { return image(); }

  // Disk `index` as the writer takes it, and `*stored`, its bytes as the
  // file holds them (empty for a raw image's disk, which is always laid out
  // anew); false, said, when its header can't be read.
  bool readDisk(int index, d88::DiskToWrite* disk, std::vector<std::uint8_t>* stored) {
    stored->clear();
    if (!d88::readDiskToWrite(image(), index, disk)) {
      error(escapedPath(path_) + ": disk " + std::to_string(index) + "'s header can't be read");
      return false;
    }
    const std::int64_t extent = image().diskExtent();
    if (!raw_ && extent > 0 && extent <= kMostCompared) {
      stored->resize(static_cast<std::size_t>(extent));
      const int got = image().readFileBytes(image().diskFileOffset(index), stored->data(),
                                            static_cast<int>(stored->size()));
      stored->resize(static_cast<std::size_t>(std::max(got, 0)));
    }
    return true;
  }

 private:
  // Disks larger than this are said to be laid out anew without comparing.
  static constexpr std::int64_t kMostCompared = std::int64_t{1} << 30;

  d88::D88Image& image() { return raw_ ? rawDisk_ : file_; }

  std::string path_;
  d88::D88Image file_;
  bool raw_ = false;
  std::vector<std::uint8_t> rawBytes_;
  d88::D88Image rawDisk_;
};

// Writes `content` to `path`, refusing the inputs; false, said, when it
// can't (a `content` that abandons the file says its own reason).
bool writeOutput(const std::string& path, const WholeFileContent& content,
                 const std::vector<std::string>& inputs, bool force);
// Writes `bytes` to `path`, refusing the inputs; false, said, when it can't.
bool writeOutput(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::string>& inputs, bool force);

// The words of a line for a disk written anew: empty when its bytes are
// those the image holds.
std::string rewritten(const std::vector<std::uint8_t>& stored,
                      const std::vector<std::uint8_t>& bytes);

// A byte as "0xB0"; the media byte as "2HD (0x20)".
using d88::format::hexByte;
using d88::format::mediaText;
// Shift_JIS bytes as quoted UTF-8.
std::string nameWords(const std::string& bytes);

// The values the options give, read and checked before an image is.
struct Values {
  std::optional<bool> protect;
  std::optional<std::uint8_t> media;
  std::optional<std::string> name;  // as Shift_JIS bytes
  int disk = -1;                    // none given
  std::optional<d88::RawGeometry> geometry;
};

// Reads `request`'s values into `*values`; false, said, with `*status` the
// exit status, when one is none the option takes.
bool readValues(const Request& request, Values* values, int* status);

// The subcommands, each returning the exit status.
int split(const Request& request);
int join(const Request& request);
int merge(const Request& request);
int set(const Request& request);
int exportRaw(const Request& request);
int importRaw(const Request& request);
int repairImage(const Request& request);

}  // namespace d88edit

#endif  // EDIT_EDIT_COMMAND_H_
