#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "console.h"
#include "platform.h"

namespace {

// Names tried for the temporary file before giving up on a directory that
// seems to hold them all.
constexpr int kTemporaryNameAttempts = 100;

std::string temporaryName(const char* name, std::mt19937& random) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  std::string path = std::string(".") + name + ".";
  for (int i = 0; i < 6; ++i) path += kLetters[letter(random)];
  return path;
}

// Writes the bytes to a new temporary file beside `name`; returns its name,
// or an empty name with `*error` set.
std::string writeTemporaryFile(const char* name, const std::uint8_t* data, std::size_t length,
                               int mode, int* error) {
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string path = temporaryName(name, random);
    *error = writeNewFile(path.c_str(), data, length, mode);
    if (*error == 0) return path;
    if (*error != EEXIST) return "";
  }
  return "";
}

}  // namespace

bool writeOutputFile(const char* name, const std::uint8_t* data, int length,
                     const char* imagePath) {
  // Renaming over the image would take it away from under the reader, and
  // where it is a link the image would be lost.
  // Both names are UTF-8 on Windows, which u8path reads as such.
  std::error_code notComparable;  // either file missing: they can't be one
  if (std::filesystem::equivalent(std::filesystem::u8path(name), std::filesystem::u8path(imagePath),
                                  notComparable)) {
    warn("cannot write %s: it is the image being read\n", name);
    return false;
  }

  // Writing in place would have been refused, so replacing is too; the new
  // file takes the old one's permissions, as writing in place kept them.
  const ExistingFile existing = existingFile(name);
  if (existing.writeError != 0) {
    warn("cannot write %s: %s\n", name, std::strerror(existing.writeError));
    return false;
  }
  int error = 0;
  const std::string temporary =
      writeTemporaryFile(name, data, static_cast<std::size_t>(length), existing.mode, &error);
  if (!temporary.empty()) {
    error = replaceFile(temporary.c_str(), name);
    if (error != 0) removeFile(temporary.c_str());
  }
  if (error != 0) {
    warn("cannot write %s: %s\n", name, errorText(error).c_str());
    return false;
  }
  return true;
}
