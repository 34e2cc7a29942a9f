// A fresh temporary directory for one test, removed with everything in it
// when the test ends.

#ifndef TESTS_TEMP_DIR_H_
#define TESTS_TEMP_DIR_H_

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return root; }
  // The path of `name` inside the directory; both are UTF-8 (on POSIX,
  // bytes as they are).
  std::string file(const std::string& name) const {
    return (root / std::filesystem::u8path(name)).string();
  }

 private:
  std::filesystem::path root;
};

#endif  // TESTS_TEMP_DIR_H_
