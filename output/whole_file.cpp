#include "output/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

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
std::string writeTemporaryFile(const std::string& path, const std::uint8_t* data,
                               std::size_t length, int mode, int* error) {
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string temporary = temporaryName(path, random);
    *error = writeNewFile(temporary.c_str(), data, length, mode);
    if (*error == 0) return temporary;
    if (*error != EEXIST) return "";
  }
  return "";
}

WholeFileResult failed(WholeFileOutcome outcome, std::string reason) {
  return WholeFileResult{outcome, std::move(reason)};
}

}  // namespace

WholeFileResult writeWholeFile(const std::string& path, const std::uint8_t* data,
                               std::size_t length, const WholeFileRules& rules) {
  // Renaming over the image would take it away from under the reader, and
  // where it is a link the image would be lost. Both names are UTF-8 on
  // Windows, which u8path reads as such.
  std::error_code notComparable;  // either file missing: they can't be one
  if (rules.notOver != nullptr &&
      std::filesystem::equivalent(std::filesystem::u8path(path),
                                  std::filesystem::u8path(rules.notOver), notComparable)) {
    return failed(WholeFileOutcome::kIsInput, "it is the image being read");
  }

  const ExistingFile existing = existingFile(path.c_str());
  if (existing.present && !rules.replace) {
    return failed(WholeFileOutcome::kExists, errorText(EEXIST));
  }
  // Writing in place would have been refused, so replacing is too; the new
  // file takes the old one's permissions, as writing in place kept them.
  if (existing.writeError != 0) {
    return failed(WholeFileOutcome::kFailed, std::strerror(existing.writeError));
  }
  int error = 0;
  const std::string temporary = writeTemporaryFile(path, data, length, existing.mode, &error);
  if (!temporary.empty()) {
    error = moveFile(temporary.c_str(), path.c_str(), rules.replace);
    if (error != 0) removeFile(temporary.c_str());
  }
  if (error == EEXIST && !rules.replace) {
    return failed(WholeFileOutcome::kExists, errorText(EEXIST));
  }
  if (error != 0) return failed(WholeFileOutcome::kFailed, errorText(error));
  return {};
}
