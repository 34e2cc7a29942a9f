/*
 * Claims a randomly numbered directory under the system's temporary one, and deletes that tree on
 * destruction.
 */
#include "temp_dir.h"

#include <random>
#include <stdexcept>
#include <system_error>

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("d88test-" + std::to_string(random()));
    // False means the name is already taken, so another number is tried; other errors throw at
    // once.
    if (std::filesystem::create_directory(candidate)) {
      root = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  // Taking an error code keeps remove_all from throwing out of the destructor, which would
  // terminate the test program.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}
