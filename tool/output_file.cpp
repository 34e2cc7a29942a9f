#include "tool/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

bool writeOutputFile(const char* name, const std::uint8_t* data, int length,
                     const char* imagePath) {
  // Opening the image for writing would truncate it before a byte is read.
  std::error_code notComparable;  // either file missing: they can't be one
  if (std::filesystem::equivalent(name, imagePath, notComparable)) {
    std::fprintf(stderr, "cannot write %s: it is the image being read\n", name);
    return false;
  }

  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s: %s\n", name, std::strerror(errno));
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(length);
  const bool written = std::fwrite(data, 1, bytes, file) == bytes;
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "cannot write %s: %s\n", name,
                 std::strerror(written ? errno : writeError));
    return false;
  }
  return true;
}
