#include "info/extract.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "forms.h"
#include "fs/file_system.h"
#include "inspect/disk_files.h"
#include "output/whole_file.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"
#include "text/unicode_text.h"

namespace fs = std::filesystem;

namespace {

// A name of the disk's character set as one safe file name.
std::string safeDiskName(const std::string& bytes) { return safeFileName(utf8FromShiftJis(bytes)); }

std::string folded(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

Extraction::Extraction(std::string dir, bool force, int disk, std::vector<std::string> names)
    : dir_(std::move(dir)), force_(force), disk_(disk) {
  for (const std::string& name : names) askedNames_[folded(name)] = {name, false};
}

void Extraction::finish() {
  std::fflush(stdout);
  for (const auto& [image, errors] : errors_) writeText(stderr, errors);
  errors_.clear();
  if (disk_ >= 0 && !diskFound_ && !lastImage_.empty()) {
    writeText(stderr, "d88info: " + lastImage_ + " has no disk " + std::to_string(disk_) + "\n");
    failed_ = true;
    return;
  }
  for (const auto& [key, asked] : askedNames_) {
    const auto& [name, found] = asked;
    if (found) continue;
    writeText(stderr, "d88info: " + lastImage_ + " disk " + std::to_string(disk_) +
                          " has no file " + escapedText(name) + "\n");
    failed_ = true;
  }
}

std::string Extraction::fail(const std::string& path, const std::string& reason) {
  failed_ = true;
  return "d88info: cannot write " + escapedPath(path) + ": " + reason + "\n";
}

std::string Extraction::failWrite(const std::string& path, const WholeFileResult& result) {
  return fail(path,
              result.reason +
                  (result.outcome == WholeFileOutcome::kExists ? " (--force replaces it)" : ""));
}

void Extraction::reserveImageFolder(const std::string& imagePath) {
  const std::lock_guard<std::mutex> lock(mutex_);
  imageFolder(imagePath, "");
}

void Extraction::writeErrors(const std::string& imagePath) {
  std::string errors;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = errors_.find(imagePath);
    if (found == errors_.end()) return;
    errors = std::move(found->second);
    errors_.erase(found);
  }
  std::fflush(stdout);  // the errors follow the lines listed before them
  writeText(stderr, errors);
}

bool Extraction::makeFolders(const std::string& relative, std::string* errors) {
  if (madeFolders_.count(relative) != 0) return true;
  std::error_code error;
  fs::path path = fs::u8path(dir_);
  if (madeFolders_.empty()) {
    // DIR itself may be anything that leads to a folder: the user named it.
    fs::create_directories(path, error);
    if (error) {
      *errors += fail(dir_, error.message());
      return false;
    }
  }
  std::string made;
  for (const fs::path& part : fs::u8path(relative)) {
    path /= part;
    made += (made.empty() ? "" : "/") + part.u8string();
    if (madeFolders_.count(made) != 0) continue;
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
      fs::create_directory(path, error);
    } else if (!error && status.type() != fs::file_type::directory) {
      *errors += fail(fs::path(path).make_preferred().u8string(), "it is there and is no folder");
      return false;
    }
    if (error) {
      *errors += fail(path.u8string(), error.message());
      return false;
    }
    madeFolders_.insert(made);
  }
  return true;
}

std::string Extraction::imageFolder(const std::string& imagePath, const std::string& member) {
  const std::string key = imagePath + '\n' + member;
  const auto known = imageFolders_.find(key);
  if (known != imageFolders_.end()) return known->second;
  std::string folder;
  if (member.empty()) {
    folder = names_[""].take(safeFileName(fs::u8path(imagePath).filename().u8string()));
  } else {
    // A member's folder is inside its archive's, its own folders flattened
    // into its name.
    const std::string archive = imageFolder(imagePath, "");
    folder = archive + "/" + names_[archive].take(safeFileName(member));
  }
  imageFolders_.emplace(key, folder);
  return folder;
}

std::string Extraction::extractDisk(const std::string& imagePath, const std::string& member,
                                    const DiskReport& disk, d88::D88Image& image) {
  // The names, folders and errors are shared with the images listed
  // meanwhile; the files are read and written without the lock.
  std::unique_lock<std::mutex> lock(mutex_);
  std::string errors;
  lastImage_ = forms::shownName(imagePath, member);
  if (disk_ >= 0 && disk.index != disk_) return "";
  diskFound_ = true;
  const std::string shown = lastImage_ + " disk " + std::to_string(disk.index);
  if (!disk.files) return shown + ": no file system recognised, nothing extracted\n";
  const FileSystem& fileSystem = disk.files->fileSystem;
  const std::string diskFolder =
      imageFolder(imagePath, member) + "/disk" + std::to_string(disk.index);

  // The folder below dir_ given to each folder of the disk, by its shown
  // path; a file whose folder wasn't listed before it (a damaged directory)
  // gets its folders on the way.
  std::map<std::string, std::string> folders = {{"", diskFolder}};
  const auto folderOf = [&](const std::string& shownPath, const auto& self) -> std::string {
    const auto known = folders.find(shownPath);
    if (known != folders.end()) return known->second;
    const std::size_t slash = shownPath.rfind('/');
    const std::string parent =
        self(slash == std::string::npos ? "" : shownPath.substr(0, slash), self);
    const std::string leaf = slash == std::string::npos ? shownPath : shownPath.substr(slash + 1);
    return folders[shownPath] = parent + "/" + names_[parent].take(safeDiskName(leaf));
  };

  const WholeFileRules rules{imagePath.c_str(), force_};
  WholeFileBatch batch;
  struct Waiting {
    std::string path, line;
  };
  std::vector<Waiting> waiting;
  for (const DiskFile& file : fileSystem.files) {
    if (!askedNames_.empty()) {
      // Only the files named; their folders are made on the way.
      const auto asked = askedNames_.find(folded(utf8FromShiftJis(file.shownBytes)));
      if (asked == askedNames_.end() || file.folder) continue;
      asked->second.second = true;
    }
    if (file.folder) {
      makeFolders(folderOf(file.shownBytes, folderOf), &errors);
      continue;
    }
    const std::size_t slash = file.shownBytes.rfind('/');
    const std::string parent =
        folderOf(slash == std::string::npos ? "" : file.shownBytes.substr(0, slash), folderOf);
    const std::string leaf =
        slash == std::string::npos ? file.shownBytes : file.shownBytes.substr(slash + 1);
    const std::string relative = parent + "/" + names_[parent].take(safeDiskName(leaf));
    // Shown with the system's own separator throughout: out\\GAME.D88\\disk0 on
    // Windows.
    const std::string path = (fs::u8path(dir_) / fs::u8path(relative)).make_preferred().u8string();
    if (!makeFolders(parent, &errors)) continue;
    lock.unlock();
    std::int64_t missing = 0;
    const std::vector<std::uint8_t> bytes = readFileBytes(image, fileSystem, file, &missing);
    const WholeFileResult result = batch.add(path, bytes.data(), bytes.size(), rules);
    lock.lock();
    if (!result.written()) {
      errors += failWrite(path, result);
      continue;
    }
    // A damaged file is written with every byte that is there, the rest
    // zeros, and its line says so.
    std::string salvage;
    // Of the bytes its sectors don't hold, those inside its chain are
    // written as zeros; a size past the chain's end is not written.
    const std::int64_t cut = file.size - static_cast<std::int64_t>(bytes.size());
    const auto add = [&salvage](const std::string& part) {
      salvage += (salvage.empty() ? "" : "; ") + part;
    };
    for (const std::string& damage : file.damage) add(damage);
    if (missing - cut > 0)
      add(std::to_string(missing - cut) + " bytes not on the disk, written as zeros");
    if (cut > 0) {
      add("written as the " + std::to_string(bytes.size()) +
          " bytes its sectors hold, not its size of " + std::to_string(file.size));
    }
    waiting.push_back({path, shown + ": " + utf8FromShiftJis(file.shownBytes) + " -> " +
                                 escapedPath(path) +
                                 (salvage.empty() ? "" : " (damaged: " + salvage + ")") + "\n"});
  }
  // The files are written together: their lines once each has its name.
  lock.unlock();
  const std::vector<WholeFileResult> results = batch.finish();
  lock.lock();
  std::string lines;
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (results[i].written()) {
      lines += waiting[i].line;
    } else {
      errors += failWrite(waiting[i].path, results[i]);
    }
  }
  if (!errors.empty()) errors_[imagePath] += errors;
  return lines;
}
