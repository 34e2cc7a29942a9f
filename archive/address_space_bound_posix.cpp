// The address-space bound on Linux: the mapped size from /proc/self/statm,
// the bound through setrlimit(RLIMIT_AS).

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "address_space_bound.h"

// The first number in statm counts pages, so it is multiplied by the page size, while the limit's
// constructor and destructor pair up through `set`, which is true only when the soft limit was
// really lowered.
std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  const long pageSize = sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? pages * static_cast<std::uint64_t>(pageSize) : 0;
}

ScopedAddressSpaceLimit::ScopedAddressSpaceLimit(std::uint64_t bytes) {
  rlimit limit{};
  if (bytes == 0 || getrlimit(RLIMIT_AS, &limit) != 0) return;
  previous = limit.rlim_cur;
  rlim_t wanted = static_cast<rlim_t>(bytes);
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) wanted = limit.rlim_max;
  // Leaves `set` false, so a bound inside a tighter one neither loosens it nor restores anything.
  if (limit.rlim_cur != RLIM_INFINITY && wanted >= limit.rlim_cur) return;  // already as low
  limit.rlim_cur = wanted;
  set = setrlimit(RLIMIT_AS, &limit) == 0;
}

ScopedAddressSpaceLimit::~ScopedAddressSpaceLimit() {
  if (!set) return;
  rlimit limit{};
  // Read afresh, so the hard limit is written back as it stands now.
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  limit.rlim_cur = static_cast<rlim_t>(previous);
  setrlimit(RLIMIT_AS, &limit);
}
