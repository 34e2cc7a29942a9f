// d88cut against damaged images, images shaped the way other D88 tools write
// them, and a file system that refuses writes.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "d88cut_harness.h"
#include "test_paths.h"

namespace {

// Where the sample disk keeps things: the tracks are stored in index order,
// their records in R order, each a 16-byte header and 256 bytes of data.
constexpr int kHeaderBytes = 688;
constexpr int kSectorBytes = 256;
constexpr int kRecordBytes = 16 + kSectorBytes;
constexpr int kTrackBytes = 16 * kRecordBytes;
constexpr int kBootBytesNeeded = 18;  // byte 0 and the 17-byte label
constexpr int kTracks = 80;           // the sample disk's

std::size_t recordOffset(int track, int r) {
  return static_cast<std::size_t>(kHeaderBytes + track * kTrackBytes + (r - 1) * kRecordBytes);
}

// Sector (track, r) of the run that starts at (track, r) after `steps` steps.
std::pair<int, int> runSector(int track, int r, int steps) {
  const int index = (r - 1) + steps;
  return {track + index / 16, index % 16 + 1};
}

class D88cutFaultTest : public D88cutTest {
 protected:
  // The note that the image holds no system disk, or that the file is no
  // D88 image at all.
  bool isNoDiskNote(const std::string& err) const {
    return err == "no system disk found in " + imagePath + "\n" ||
           (err.rfind(imagePath + " is not a D88 image (", 0) == 0 && err.back() == '\n' &&
            std::count(err.begin(), err.end(), '\n') == 1);
  }

  // What any run must give, whatever the image: no crash or hang, status 0
  // or 1, only known lines, outputs of full length, and status 0 exactly
  // when no warning was needed (the note that no disk was found is none).
  void expectClearResult(const ProcessResult& result) {
    ASSERT_EQ(result.signal, 0) << "killed";
    ASSERT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.exitStatus;
    static const std::regex knownErrors(
        "([A-Z0-9]+: only [0-9]+ of [0-9]+ bytes could be read; the rest is zero\n)*");
    if (isNoDiskNote(result.err)) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.out, "");
      return;
    }
    EXPECT_TRUE(std::regex_match(result.err, knownErrors)) << result.err;
    EXPECT_EQ(result.exitStatus == 1, !result.err.empty());
    static const std::regex knownLines("(" + kRecognised + "|cutting \\.\\.\\. [A-Z0-9]+\n)*");
    EXPECT_TRUE(std::regex_match(result.out, knownLines));
    for (const Output& output : kOutputs) {
      const std::filesystem::path file = work.path() / output.name;
      if (!std::filesystem::exists(file)) continue;
      EXPECT_EQ(std::filesystem::file_size(file),
                static_cast<std::uintmax_t>(output.sectors * kSectorBytes))
          << output.name;
    }
  }

  // The child's environment that loads the fault shim with `settings`.
  static std::vector<std::string> shimEnvironment(std::vector<std::string> settings) {
    // AddressSanitizer wants to be loaded first; the shim must be.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    settings.push_back(std::string("LD_PRELOAD=") + kSignalShimPath);
    settings.push_back(std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
                       ":verify_asan_link_order=0");
    return settings;
  }

  void removeOutputs() {
    for (const Output& output : kOutputs) std::filesystem::remove(work.path() / output.name);
  }
};

// The earlier PROG, from a good run, must survive a run that can't write it.
TEST_F(D88cutFaultTest, WriteThatFailsPartWayIsReportedAndKeepsTheEarlierFile) {
  if (!kHaveFileSizeLimit) GTEST_SKIP() << "no file-size limit for a child process";
  writeFile(imagePath, buildDisk(sampleSystemDisk()));
  const Bytes earlier(45056, 0x5A);
  writeFile(work.file("PROG"), earlier);
  ProcessOptions options;
  options.fileSizeLimit = 40000;  // PROG is 45,056 bytes, the others 2,048 at most
  const ProcessResult result = run({imagePath}, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, recognitionAndProgress());
  EXPECT_EQ(result.err, "cannot write PROG: " + std::string(std::strerror(EFBIG)) + "\n");
  expectOutputs(nullptr, {"PROG"});
  EXPECT_TRUE(readFile(work.file("PROG")) == earlier);
  EXPECT_EQ(workFiles(), allFiles()) << "a temporary file was left behind";
}

// A signal that ends the run while MUS00 is written (the shim sends it half
// way through the write) takes the temporary file with it and ends d88cut
// with that signal, as the shell expects; PROG and DRIVER, already renamed,
// stay, and so does the earlier MUS00. A signal that was ignored when d88cut
// started stays ignored, and the run goes on past the short write.
TEST_F(D88cutFaultTest, EndingSignalMidWriteRemovesTheTemporaryFile) {
  if (!kHaveSignals) GTEST_SKIP() << "no POSIX signals";
  struct Case {
    const char* name;
    int number;  // POSIX's numbers
  };
  const Case signals[] = {{"SIGHUP", 1}, {"SIGINT", 2}, {"SIGTERM", 15}};
  const Bytes earlier(100, 0x5A);
  for (const Case& c : signals) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ignored ? " ignored" : ""));
      removeOutputs();
      writeFile(work.file("MUS00"), earlier);
      ProcessOptions options;
      options.environment = shimEnvironment(
          {"D88_SHIM_SIGNAL=" + std::to_string(c.number), "D88_SHIM_SIGNAL_AT_WRITE=3"});
      if (ignored) options.ignoredSignal = c.number;
      const ProcessResult result = cut(buildDisk(sampleSystemDisk()), options);
      if (ignored) {
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        expectOutputs();
        EXPECT_EQ(workFiles(), allFiles());
        continue;
      }
      EXPECT_EQ(result.signal, c.number);
      EXPECT_EQ(result.err, "");
      // Standard output is a file here: the lines printed before the signal
      // are in it, none lost in a buffer.
      EXPECT_EQ(result.out,
                kRecognised + "cutting ... PROG\ncutting ... DRIVER\ncutting ... MUS00\n");
      expectOutputs(nullptr, {"MUS00", "MUS01", "MUS02", "MUS03", "MUS04"});
      EXPECT_TRUE(readFile(work.file("MUS00")) == earlier);
      EXPECT_EQ(workFiles(), (std::set<std::string>{"image.d88", "PROG", "DRIVER", "MUS00"}))
          << "a temporary file was left behind";
    }
  }
}

// The new file's data is flushed to the device before the rename: when the
// flush fails, the earlier file stays and nothing is left behind.
TEST_F(D88cutFaultTest, FlushThatFailsKeepsTheEarlierFile) {
  if (!kHaveSignals) GTEST_SKIP() << "no fault shim";
  const Bytes earlier(100, 0x5A);
  writeFile(work.file("PROG"), earlier);
  ProcessOptions options;
  options.environment = shimEnvironment({"D88_SHIM_FAIL_FSYNC=1"});
  const ProcessResult result = cut(buildDisk(sampleSystemDisk()), options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, recognitionAndProgress());
  std::string errors;
  for (const Output& output : kOutputs) {
    errors += "cannot write " + std::string(output.name) + ": " + std::strerror(EIO) + "\n";
  }
  EXPECT_EQ(result.err, errors);
  EXPECT_TRUE(readFile(work.file("PROG")) == earlier);
  EXPECT_EQ(workFiles(), (std::set<std::string>{"image.d88", "PROG"}));
}

// The sample image cut short at offsets through the header, the track table
// and the sector data: each output holds every byte of its sectors that is
// there, then zeros, and a warning names every output that came up short.
// The cut lengths are tried in bands of the image, a case each, so that the
// runs spread over the test processes.
struct CutBand {
  std::string name;
  std::size_t from, to;  // the cut lengths tried are those in [from, to)
};

void PrintTo(const CutBand& band, std::ostream* os) {
  *os << "cut lengths from " << band.from << " to " << band.to;
}

// The header and track 0's first records, where the lengths lie 37 bytes
// apart, then the sector data, 1,009 apart, eight tracks at a time; the
// bands meet, and the last runs to the image's end.
std::vector<CutBand> cutBands() {
  std::vector<CutBand> bands = {{"Header", 0, kHeaderBytes},
                                {"Track0FirstRecords", kHeaderBytes, 1500}};
  constexpr int kTracksPerBand = 8;
  for (int first = 0; first < kTracks; first += kTracksPerBand) {
    const int last = first + kTracksPerBand - 1;
    bands.push_back({"Tracks" + std::to_string(first) + "To" + std::to_string(last),
                     first == 0 ? 1500 : recordOffset(first, 1),
                     last == kTracks - 1 ? SIZE_MAX : recordOffset(last + 1, 1)});
  }
  return bands;
}

class D88cutFaultCutShortTest : public D88cutFaultTest,
                                public ::testing::WithParamInterface<CutBand> {};

TEST_P(D88cutFaultCutShortTest, ImageCutShortGivesWhatIsThereAndZeros) {
  const Bytes full = buildDisk(sampleSystemDisk());
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length < 1500; length += 37) lengths.push_back(length);
  for (std::size_t length = 1500; length < full.size(); length += 1009) lengths.push_back(length);
  lengths.push_back(full.size() - 1);
  const CutBand& band = GetParam();
  lengths.erase(
      std::remove_if(lengths.begin(), lengths.end(),
                     [&](std::size_t length) { return length < band.from || length >= band.to; }),
      lengths.end());
  ASSERT_FALSE(lengths.empty()) << "a band without a cut length";

  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    removeOutputs();
    const ProcessResult result =
        cut(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
    expectClearResult(result);
    if (length < recordOffset(0, 1) + 16 + kBootBytesNeeded) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.out, "");
      // Too short for a header, or a header whose disk holds no record.
      const bool noImage = length < recordOffset(0, 1) + 16;
      EXPECT_EQ(result.err,
                noImage
                    ? imagePath + " is not a D88 image (" +
                          (length == 0    ? std::string("it is empty")
                           : length < 688 ? "its " + std::to_string(length) +
                                                " bytes are too few for a disk header"
                                          : std::string("its first disk header is implausible")) +
                          ")\n"
                    : "no system disk found in " + imagePath + "\n");
      continue;
    }
    EXPECT_EQ(result.out, recognitionAndProgress());
    // Each record gives the bytes of it that lie before the cut, also when
    // the cut falls inside its data.
    std::string warnings;
    for (const Output& output : kOutputs) {
      Bytes expected = sampleRunData(output.track, output.r, output.sectors);
      int supplied = 0;
      for (int step = 0; step < output.sectors; ++step) {
        const auto [track, r] = runSector(output.track, output.r, step);
        const std::size_t data = recordOffset(track, r) + 16;
        const std::size_t present =
            length < data ? 0 : std::min<std::size_t>(length - data, kSectorBytes);
        std::fill(expected.begin() + step * kSectorBytes + static_cast<std::ptrdiff_t>(present),
                  expected.begin() + (step + 1) * kSectorBytes, 0);
        supplied += static_cast<int>(present);
      }
      EXPECT_TRUE(readFile(work.file(output.name)) == expected) << output.name;
      if (supplied < output.sectors * kSectorBytes) {
        warnings += std::string(output.name) + ": only " + std::to_string(supplied) + " of " +
                    std::to_string(output.sectors * kSectorBytes) +
                    " bytes could be read; the rest is zero\n";
      }
    }
    EXPECT_EQ(result.err, warnings);
    EXPECT_EQ(result.exitStatus, warnings.empty() ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, D88cutFaultCutShortTest, ::testing::ValuesIn(cutBands()),
                         [](const ::testing::TestParamInfo<CutBand>& info) {
                           return info.param.name;
                         });

// Every bit of the fields that steer the reader, flipped one at a time; a
// case for each field.
struct HeaderField {
  std::string name;
  std::size_t at;
  int width;
};

void PrintTo(const HeaderField& field, std::ostream* os) {
  *os << field.width << " bytes at " << field.at;
}

std::vector<HeaderField> steeringFields() {
  std::vector<HeaderField> fields = {{"DiskSize", kDiskSizeField, 4}};
  for (int track : {0, 4, 9, 14, 51, 61, 62, 63}) {
    fields.push_back({"Track" + std::to_string(track) + "Offset",
                      kTrackTableField + 4 * static_cast<std::size_t>(track), 4});
  }
  for (auto [track, r] : {std::pair{0, 1}, {4, 1}, {4, 16}, {51, 10}, {63, 16}}) {
    const std::size_t record = recordOffset(track, r);
    const std::string sector = "Track" + std::to_string(track) + "Sector" + std::to_string(r);
    fields.push_back({sector + "N", record + 3, 1});
    fields.push_back({sector + "SectorCount", record + kSectorCountField, 2});
    fields.push_back({sector + "DataLength", record + kSectorDataLengthField, 2});
  }
  return fields;
}

class D88cutFaultFlippedBitTest : public D88cutFaultTest,
                                  public ::testing::WithParamInterface<HeaderField> {};

TEST_P(D88cutFaultFlippedBitTest, FlippedHeaderBitsGiveAClearResult) {
  const Bytes good = buildDisk(sampleSystemDisk());
  const HeaderField& field = GetParam();
  for (std::size_t offset = field.at; offset < field.at + static_cast<std::size_t>(field.width);
       ++offset) {
    for (int bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " bit " << bit);
      Bytes flipped = good;
      flipped[offset] ^= static_cast<std::uint8_t>(1 << bit);
      removeOutputs();
      expectClearResult(cut(flipped));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, D88cutFaultFlippedBitTest, ::testing::ValuesIn(steeringFields()),
                         [](const ::testing::TestParamInfo<HeaderField>& info) {
                           return info.param.name;
                         });

// Shapes of images that D88 tools really write, and what the reading rules
// make of them.
TEST_F(D88cutFaultTest, ImagesShapedByOtherToolsAreReadByTheRules) {
  const Bytes sample = buildDisk(sampleSystemDisk());
  const auto sampleSize = static_cast<std::uint32_t>(sample.size());

  const Bytes shortHeader = withShortHeader(sampleSystemDisk());
  Bytes unusedAtEnd = sample;  // tracks 80..163 point at the end of the disk
  for (int track = 80; track < 164; ++track) {
    putFixed32(unusedAtEnd, kTrackTableField + 4 * static_cast<std::size_t>(track), sampleSize);
  }

  DiskLayout oddLengths = sampleSystemDisk();
  findSector(oddLengths, 4, 1)->data.resize(300, 0xEE);  // longer than 128 << N
  findSector(oddLengths, 51, 11)->data.resize(200);      // shorter

  DiskLayout bigCounts = sampleSystemDisk();
  for (auto& [track, sectors] : bigCounts.tracks) {
    for (SectorRecord& sector : sectors) sector.count = 0x1000;
  }

  DiskLayout duplicates = sampleSystemDisk();
  SectorRecord firstProg = *findSector(duplicates, 4, 1);
  firstProg.data.assign(kSectorBytes, 0x55);
  duplicates.tracks[4].insert(duplicates.tracks[4].begin(), firstProg);
  duplicates.tracks[51].push_back(*findSector(duplicates, 51, 10));
  duplicates.tracks[51].back().data.assign(kSectorBytes, 0x66);
  Bytes progFromDuplicate(kSectorBytes, 0x55);
  const Bytes progRest = sampleRunData(4, 2, 175);
  progFromDuplicate.insert(progFromDuplicate.end(), progRest.begin(), progRest.end());

  DiskLayout largeSize = sampleSystemDisk();
  largeSize.sizeField = sampleSize + 100000;

  // A size that ends the disk at track 40: later tracks are absent, and the
  // next "disk" starts in track 40's data, which holds no boot sector.
  DiskLayout smallSize = sampleSystemDisk();
  smallSize.sizeField = static_cast<std::uint32_t>(recordOffset(40, 1));

  // DRIVER's second sector has 200 bytes: they are kept, and the 56 bytes it
  // lacks are zero.
  Bytes driverShort = sampleRunData(51, 10, 6);
  std::fill(driverShort.begin() + 256 + 200, driverShort.begin() + 512, 0);
  std::string missingAfterTrack40;
  std::map<std::string, Bytes> zerosAfterTrack40;
  for (const Output& output : kOutputs) {
    if (output.track < 40) continue;
    const int bytes = output.sectors * kSectorBytes;
    missingAfterTrack40 += std::string(output.name) + ": only 0 of " + std::to_string(bytes) +
                           " bytes could be read; the rest is zero\n";
    zerosAfterTrack40[output.name] = Bytes(static_cast<std::size_t>(bytes), 0);
  }

  struct Case {
    const char* label;
    Bytes image;
    std::string err;                      // the status is 1 exactly when there is one
    std::map<std::string, Bytes> differ;  // outputs that aren't the sample's
  };
  const Case cases[] = {
      {"672-byte header", shortHeader, "", {}},
      {"unused track entries at the end of the disk", unusedAtEnd, "", {}},
      {"data lengths other than 128 << N",
       buildDisk(oddLengths),
       "DRIVER: only 1480 of 1536 bytes could be read; the rest is zero\n",
       {{"DRIVER", driverShort}}},
      {"a sector count of 0x1000", buildDisk(bigCounts), "", {}},
      {"duplicate sector identifiers", buildDisk(duplicates), "", {{"PROG", progFromDuplicate}}},
      {"a size field beyond the file's end", buildDisk(largeSize), "", {}},
      {"a size field inside the disk", buildDisk(smallSize), missingAfterTrack40,
       zerosAfterTrack40},
      {"every track holds 65,535 records, the wanted ones last",
       buildDisk(crowdedSystemDisk()),
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    removeOutputs();
    const ProcessResult result = cut(c.image);
    expectClearResult(result);
    EXPECT_EQ(result.out, recognitionAndProgress());
    EXPECT_EQ(result.err, c.err);
    std::set<std::string> differing;
    for (const auto& [name, bytes] : c.differ) {
      differing.insert(name);
      EXPECT_TRUE(readFile(work.file(name)) == bytes) << name;
    }
    expectOutputs(nullptr, differing);
  }
}

}  // namespace
