/*
 * Builds the expected side of the d88cut tests and runs the command for them. The table of outputs
 * drives both the expected console lines and the file checks, so its order is the order in which
 * progress lines must appear. Expected bytes come either from the sample data, optionally
 * transformed, or from a walk over a possibly damaged layout. The fixture writes the image, runs
 * the process in its work directory, then reads the results back from there.
 */
#include "d88cut_harness.h"

#include <algorithm>
#include <filesystem>

#include "test_paths.h"

const std::string kOpenError =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";
const std::string kRecognised =
    "\x55\x6C\x74\x69\x6D\x61\x20\x44\x69\x73\x6B\x20\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD\x2E\x0A";

// The fields after the name are start track, start sector and sector count. PROG covers 176 / 16 =
// 11 tracks, 4 to 14, which makes 45056 bytes. MUS01 and MUS02 share track 62, split after sector
// 8.
const std::vector<Output> kOutputs = {
    {"PROG", 4, 1, 176}, {"DRIVER", 51, 10, 6}, {"MUS00", 61, 9, 5}, {"MUS01", 62, 1, 8},
    {"MUS02", 62, 9, 8}, {"MUS03", 63, 1, 8},   {"MUS04", 63, 9, 8},
};

std::string recognitionAndProgress() {
  std::string lines = kRecognised;
  for (const Output& output : kOutputs) lines += "cutting ... " + std::string(output.name) + "\n";
  return lines;
}

// Matches on r alone and throws if the track is absent. The pointer is valid only until that
// track's vector changes.
SectorRecord* findSector(DiskLayout& disk, int track, int r) {
  for (SectorRecord& sector : disk.tracks.at(track)) {
    if (sector.r == r) return &sector;
  }
  return nullptr;
}

void removeSector(DiskLayout& disk, int track, int r) {
  auto& sectors = disk.tracks.at(track);
  // The sector must exist: a null result would make this pointer subtraction undefined.
  sectors.erase(sectors.begin() + (findSector(disk, track, r) - sectors.data()));
}

Bytes outputFromLayout(const DiskLayout& disk, const Output& output, int* supplied) {
  constexpr int kSectorBytes = 256;
  Bytes bytes;
  int present = 0;
  int track = output.track;
  int r = output.r;
  for (int step = 0; step < output.sectors; ++step) {
    // Starting from zeros keeps a missing or short sector at 256 bytes, so later sectors stay at
    // their offsets.
    Bytes sector(kSectorBytes, 0);
    const auto found = disk.tracks.find(track);
    if (found != disk.tracks.end()) {
      for (const SectorRecord& record : found->second) {
        // Track 51, for example, needs c 25 and h 1.
        if (record.c == track / 2 && record.h == track % 2 && record.r == r && record.n == 1) {
          const std::size_t length = std::min<std::size_t>(record.data.size(), kSectorBytes);
          std::copy_n(record.data.begin(), length, sector.begin());
          present += static_cast<int>(length);
          break;
        }
      }
    }
    bytes.insert(bytes.end(), sector.begin(), sector.end());
    if (r == 16) {
      ++track;
      r = 1;
    } else {
      ++r;
    }
  }
  if (supplied != nullptr) *supplied = present;
  return bytes;
}

Bytes variantOf(const Bytes& data) {
  Bytes changed = data;
  for (std::uint8_t& byte : changed) byte ^= 0x20;
  return changed;
}

DiskLayout variantSystemDisk() {
  DiskLayout disk = sampleSystemDisk(true);
  for (auto& [track, sectors] : disk.tracks) {
    for (SectorRecord& sector : sectors) {
      // The boot sector keeps its label, so the variant is still recognised.
      if (track != 0 || sector.r != 1) sector.data = variantOf(sector.data);
    }
  }
  return disk;
}

ProcessResult D88cutTest::run(const std::vector<std::string>& args, const ProcessOptions& options) {
  std::vector<std::string> argv = {kD88cutPath};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, work.path(), options);
}

ProcessResult D88cutTest::cut(const Bytes& image, const ProcessOptions& options) {
  writeFile(imagePath, image);
  ProcessResult result = run({imagePath}, options);
  EXPECT_EQ(readFile(imagePath), image) << "the image was changed";
  return result;
}

std::set<std::string> D88cutTest::workFiles() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::set<std::string> D88cutTest::allFiles() const {
  std::set<std::string> names = {std::filesystem::path(imagePath).filename().string()};
  for (const Output& output : kOutputs) names.insert(output.name);
  return names;
}

void D88cutTest::expectOutputs(Bytes (*transform)(const Bytes&),
                               const std::set<std::string>& except) {
  for (const Output& output : kOutputs) {
    if (except.count(output.name)) continue;
    SCOPED_TRACE(output.name);
    Bytes expected = sampleRunData(output.track, output.r, output.sectors);
    if (transform) expected = transform(expected);
    const Bytes actual = readFile(work.file(output.name));
    // A size mismatch ends this function, leaving later outputs unchecked, but the calling test
    // goes on.
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
  }
}
