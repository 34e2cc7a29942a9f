#include "output/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "file_steps.h"

namespace {

// Names tried for the temporary file before giving up on a folder that
// seems to hold them all.
constexpr int kTemporaryNameAttempts = 100;

// ".NAME.XXXXXX" in the folder of `path`.
std::string temporaryName(const std::string& path, std::mt19937& random) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  const std::filesystem::path name = std::filesystem::u8path(path);
  std::string temporary = "." + name.filename().u8string() + ".";
  for (int i = 0; i < 6; ++i) temporary += kLetters[letter(random)];
  return (name.parent_path() / std::filesystem::u8path(temporary)).u8string();
}

// Writes the bytes to a new temporary file beside `path`; returns its name,
// or an empty name with `*error` set.
std::string writeTemporaryFile(const std::string& path, const WholeFileContent& content, int mode,
                               Flush flush, int* error) {
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string temporary = temporaryName(path, random);
    *error = writeNewFile(temporary.c_str(), content, mode, flush);
    if (*error == 0) return temporary;
    if (*error != EEXIST) return "";
  }
  return "";
}

WholeFileResult failed(WholeFileOutcome outcome, std::string reason) {
  return WholeFileResult{outcome, std::move(reason)};
}

// What the rules say of writing `path` before any byte is written: a result
// that is not written, or a written one with `*mode` the bits the new file
// takes.
WholeFileResult checkTarget(const std::string& path, const WholeFileRules& rules, int* mode) {
  const ExistingFile existing = existingFile(path.c_str());
  // Renaming over the image would take it away from under the reader, and
  // where it is a link the image would be lost; a name with nothing at it
  // is no image. Both names are UTF-8 on Windows, which u8path reads as
  // such.
  std::error_code notComparable;  // either file missing: they can't be one
  if (existing.present && rules.notOver != nullptr &&
      std::filesystem::equivalent(std::filesystem::u8path(path),
                                  std::filesystem::u8path(rules.notOver), notComparable)) {
    return failed(WholeFileOutcome::kIsInput, "it is the image being read");
  }
  if (existing.present && !rules.replace) {
    return failed(WholeFileOutcome::kExists, errorText(EEXIST));
  }
  // Writing in place would have been refused, so replacing is too; the new
  // file takes the old one's permissions, as writing in place kept them.
  if (existing.writeError != 0) {
    return failed(WholeFileOutcome::kFailed, std::strerror(existing.writeError));
  }
  *mode = existing.mode;
  return {};
}

// The result of the steps' `error`: a name taken while the bytes were
// written is kExists where the rules keep it.
WholeFileResult resultOf(int error, bool replace) {
  if (error == EEXIST && !replace) return failed(WholeFileOutcome::kExists, errorText(EEXIST));
  if (error == ECANCELED) return failed(WholeFileOutcome::kAbandoned, "abandoned");
  if (error != 0) return failed(WholeFileOutcome::kFailed, errorText(error));
  return {};
}

// Gives the written `temporary` the name `path`, or removes it.
int moveOrRemove(const std::string& temporary, const std::string& path, bool replace) {
  const int error = moveFile(temporary.c_str(), path.c_str(), replace);
  if (error != 0) removeFile(temporary.c_str());
  return error;
}

// The content of the `length` bytes at `data`.
WholeFileContent bytesOf(const std::uint8_t* data, std::size_t length) {
  return [data, length](const AppendBytes& append) { return append(data, length); };
}

}  // namespace

WholeFileResult writeWholeFile(const std::string& path, const std::uint8_t* data,
                               std::size_t length, const WholeFileRules& rules) {
  return writeWholeFile(path, bytesOf(data, length), rules);
}

WholeFileResult writeWholeFile(const std::string& path, const WholeFileContent& content,
                               const WholeFileRules& rules) {
  int mode = -1;
  if (WholeFileResult checked = checkTarget(path, rules, &mode); !checked.written()) {
    return checked;
  }
  int error = 0;
  const std::string temporary = writeTemporaryFile(path, content, mode, Flush::kNow, &error);
  if (!temporary.empty()) error = moveOrRemove(temporary, path, rules.replace);
  return resultOf(error, rules.replace);
}

WholeFileBatch::~WholeFileBatch() {
  for (const Pending& file : pending_) removeFile(file.temporary.c_str());
}

WholeFileResult WholeFileBatch::add(const std::string& path, const std::uint8_t* data,
                                    std::size_t length, const WholeFileRules& rules) {
  int mode = -1;
  if (WholeFileResult checked = checkTarget(path, rules, &mode); !checked.written()) {
    return checked;
  }
  if (pending_.size() == kMostPending) flushPending();
  int error = 0;
  std::string temporary =
      writeTemporaryFile(path, bytesOf(data, length), mode, Flush::kStarted, &error);
  if (temporary.empty()) return resultOf(error, rules.replace);
  pending_.push_back({std::move(temporary), path, rules.replace});
  return {};
}

void WholeFileBatch::flushPending() {
  // Each file reaches the device before any takes its name; the writes
  // begun in add() overlap.
  std::vector<int> errors;
  for (const Pending& file : pending_) errors.push_back(flushFile(file.temporary.c_str()));
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Pending& file = pending_[i];
    if (errors[i] == 0) {
      errors[i] = moveOrRemove(file.temporary, file.path, file.replace);
    } else {
      removeFile(file.temporary.c_str());
    }
    done_.push_back(resultOf(errors[i], file.replace));
  }
  pending_.clear();
}

std::vector<WholeFileResult> WholeFileBatch::finish() {
  flushPending();
  return std::exchange(done_, {});
}
