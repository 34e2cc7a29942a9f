// The fuzz targets' one way to fail: a broken contract is printed and ends
// the process, which libFuzzer takes as a crash and keeps the input of.

#ifndef FUZZ_CONTRACT_H_
#define FUZZ_CONTRACT_H_

#include <cstdio>
#include <cstdlib>

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
  }
}

#endif  // FUZZ_CONTRACT_H_
