// A bound on the address space the process may map while libarchive
// decompresses, so that no archive can make a decompressor take more memory
// than the bound, whatever its headers ask for: an xz block whose
// dictionary field says 4 GiB, a 7-Zip coder whose PPMd model says as
// much. While a ScopedAddressSpaceLimit lives, the process's soft limit on
// its address space (RLIMIT_AS) is lowered to the bound; a mapping past it
// fails as memory that can't be had, which libarchive reports with ENOMEM,
// and the soft limit is raised back when it ends. Only the soft limit is
// changed, which a process may raise again up to its hard limit.

#ifndef ARCHIVE_ADDRESS_SPACE_BOUND_H_
#define ARCHIVE_ADDRESS_SPACE_BOUND_H_

#include <cstdint>

// The bytes of address space the process has mapped now; 0 when the system
// doesn't tell (no /proc), where no bound is set.
std::uint64_t addressSpaceInUse();

class ScopedAddressSpaceLimit {
 public:
  // Lowers the soft limit to `bytes` (kept at most the hard limit) while
  // this object lives; does nothing when `bytes` is 0.
  explicit ScopedAddressSpaceLimit(std::uint64_t bytes);
  ~ScopedAddressSpaceLimit();
  ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
  ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;

 private:
  bool set = false;
  std::uint64_t previous = 0;  // the soft limit before, to be restored
};

#endif  // ARCHIVE_ADDRESS_SPACE_BOUND_H_
