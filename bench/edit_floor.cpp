// edit_floor IMAGE OUT: the least I/O that d88edit join takes, to measure it
// against: one read of the image and its bytes written to a new temporary
// file beside OUT, flushed to the device and renamed over OUT.
// edit_floor IMAGE DIR DISK_BYTES: split's, for a chain of disks of
// DISK_BYTES each: the same for each disk's bytes, DIR/dN.d88.
// It trusts its input and checks nothing: it is a yardstick, not a tool.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void writeWhole(const std::string& path, const char* data, std::size_t length) {
  const std::size_t slash = path.rfind('/');
  const std::string temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0 || ::write(fd, data, length) != static_cast<ssize_t>(length) || ::fsync(fd) != 0 ||
      ::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const int in = ::open(argv[1], O_RDONLY);
  struct stat status;
  if (in < 0 || ::fstat(in, &status) != 0) return 1;
  std::vector<char> bytes(static_cast<std::size_t>(status.st_size));
  if (::read(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
  if (argc == 3) {
    writeWhole(argv[2], bytes.data(), bytes.size());
    return 0;
  }
  ::mkdir(argv[2], 0777);
  const std::size_t disk = std::strtoul(argv[3], nullptr, 10);
  for (std::size_t at = 0, index = 0; at + disk <= bytes.size(); at += disk, ++index) {
    writeWhole(std::string(argv[2]) + "/d" + std::to_string(index) + ".d88", bytes.data() + at,
               disk);
  }
  return 0;
}
