// d88info --extract DIR: the files of each disk's file system written out,
// each whole, as DIR/IMAGE/diskN/NAME, the names made safe
// (output/safe_name.h) and the mapping listed, a line per file.

#ifndef INFO_EXTRACT_H_
#define INFO_EXTRACT_H_

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "inspect/disk_report.h"
#include "output/safe_name.h"
#include "output/whole_file.h"

class Extraction {
 public:
  // Into the folder `dir` (made when missing); a file already at a name is
  // left alone, and is an error, unless `force`. With `disk` 0 or more, only
  // that disk's files; with `names`, only the files shown by those names
  // (ASCII letters in either case).
  Extraction(std::string dir, bool force, int disk = -1, std::vector<std::string> names = {});

  // Writes the files of `disk` (its report, with its files read), whose
  // sectors are those of the disk selected in `image`, of the image at
  // `imagePath` (inside it, the archive member `member`, or none). Returns
  // the lines that list them: "IMAGE disk N: NAME -> PATH", with what was
  // salvaged of a damaged file, or that the disk has no file system. What
  // can't be written is kept for writeErrors(). Images may be extracted on
  // several threads at once.
  std::string extractDisk(const std::string& imagePath, const std::string& member,
                          const DiskReport& disk, d88::D88Image& image);

  // Gives the image at `imagePath` its folder below the folder named, as
  // if it were extracted now: images extracted at once on several threads
  // get the folders of their order (the first of two of one name the name
  // itself) when each is reserved in that order first.
  void reserveImageFolder(const std::string& imagePath);

  // Says on standard error what couldn't be written of the image at
  // `imagePath`, once its lines are listed.
  void writeErrors(const std::string& imagePath);

  // Says on standard error which of the disk and the names asked for were
  // not found, once every image is listed.
  void finish();

  // Whether a file or folder couldn't be written, or one asked for wasn't
  // found.
  bool failed() const { return failed_; }

 private:
  // The folder, below dir_, of the image (or member) named.
  std::string imageFolder(const std::string& imagePath, const std::string& member);
  // Makes the folder `relative` below dir_, and dir_, where they are
  // missing. A part below dir_ that is there as anything but a folder (a
  // symbolic link too, which is not followed out of dir_) is refused.
  // False, said in `*errors`, when a part can't be made.
  bool makeFolders(const std::string& relative, std::string* errors);
  // The error line that `path` can't be written, for `reason`.
  std::string fail(const std::string& path, const std::string& reason);
  std::string failWrite(const std::string& path, const WholeFileResult& result);

  std::string dir_;
  bool force_ = false;
  int disk_ = -1;
  // The names asked for, folded to lower case: as given, and whether found.
  std::map<std::string, std::pair<std::string, bool>> askedNames_;
  std::string lastImage_;  // as shown
  bool diskFound_ = false;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;  // over all but failed_, while images are extracted at once
  std::map<std::string, std::string> errors_;  // the lines not yet said, by image
  // The names given out in each folder below dir_ ("" for dir_ itself),
  // and the folder each image and member was given.
  std::map<std::string, DistinctNames> names_;
  std::map<std::string, std::string> imageFolders_;
  std::set<std::string> madeFolders_;  // relative to dir_
};

#endif  // INFO_EXTRACT_H_
