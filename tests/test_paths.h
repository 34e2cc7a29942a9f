// Where the tests find the programs they run, the libraries they load and
// the real images, as the build placed them. The values are in one source
// file the build writes (test_paths.cpp in the build folder), so that no
// other test file carries a path of the build and each compiles to the same
// object wherever the tree is. A path is empty where its thing isn't built
// (the fault shim and the partial libarchive on Windows, mtools under Wine).

#ifndef TESTS_TEST_PATHS_H_
#define TESTS_TEST_PATHS_H_

extern const char* const kD88cutPath;
extern const char* const kD88infoPath;
extern const char* const kD88editPath;
extern const char* const kImagesDir;  // tests/images
extern const char* const kSignalShimPath;
extern const char* const kPartialLibarchivePath;
extern const char* const kMformatPath;

#endif  // TESTS_TEST_PATHS_H_
