#include "info/disk_report.h"

#include <cstdio>

#include "tool/extraction_plan.h"
#include "tool/system_disk.h"

namespace {

// The position of the sector `steps` sectors after `start` in a run, stepping
// the way D88Image::readSectors() does: after the range's last R, on to the
// next track at its first R, on the other head.
SectorPosition stepRun(SectorPosition position, int steps) {
  for (int step = 0; step < steps; ++step) {
    if (position.r == kLastSector) {
      ++position.track;
      position.c += position.h == 0 ? 0 : 1;
      position.h = position.h == 0 ? 1 : 0;
      position.r = kFirstSector;
    } else {
      ++position.r;
    }
  }
  return position;
}

OutputVerdict judgeCut(D88Image& image, const Cut& cut, std::uint8_t* buffer) {
  OutputVerdict verdict;
  verdict.name = cut.name;
  verdict.length = cut.length;
  const int bytesRead =
      image.readSectors(cut.track, cut.c, cut.h, cut.r, cut.n, buffer, cut.skip + cut.length);
  verdict.supplied = suppliedBytes(bytesRead, cut.skip, cut.length);
  if (verdict.supplied < verdict.length) {
    // The run stopped before this sector: it is missing or shorter than
    // a whole sector.
    const int sectorBytes = kSizeCodeZeroBytes << cut.n;
    const SectorPosition missing =
        stepRun({cut.track, cut.c, cut.h, cut.r, cut.n}, bytesRead / sectorBytes);
    verdict.firstMissing = missing;
    verdict.firstMissingBytes = image.readSector(missing.track, missing.c, missing.h, missing.r,
                                                 missing.n, buffer, sectorBytes);
  }
  return verdict;
}

std::vector<TrackSectors> listTracks(D88Image& image) {
  std::vector<TrackSectors> tracks;
  std::vector<SectorId> ids(kMaxListedSectors);
  for (int track = 0; track < D88Image::kTrackCount; ++track) {
    if (!image.trackPresent(track)) continue;
    const int bytes = image.readSectorIds(track, reinterpret_cast<std::uint8_t*>(ids.data()),
                                          static_cast<int>(ids.size() * sizeof(SectorId)));
    const auto end = ids.begin() + bytes / static_cast<int>(sizeof(SectorId));
    tracks.push_back({track, std::vector<SectorId>(ids.begin(), end)});
  }
  return tracks;
}

}  // namespace

std::vector<DiskReport> inspectImage(D88Image& image, bool listSectors) {
  // Every read goes through one buffer as large as d88cut's, so that a
  // disk's verdict comes from exactly the calls d88cut makes.
  std::vector<std::uint8_t> buffer(kTransferBufferSize);
  const std::vector<Cut> plan = extractionPlan();
  image.setSectorRange(kFirstSector, kLastSector);

  std::vector<DiskReport> reports;
  for (int index = 0; index < image.diskCount(); ++index) {
    DiskReport report;
    report.index = index;
    report.fileOffset = image.diskFileOffset(index);
    report.headerRead = image.selectDisk(index);
    if (report.headerRead) {
      report.name = image.diskName();
      report.mediaType = image.mediaType();
      report.sizeField = image.diskSizeField();
      for (int track = 0; track < D88Image::kTrackCount; ++track) {
        if (image.trackPresent(track)) ++report.presentTracks;
      }
      report.systemDisk = isSystemDisk(image, buffer.data());
      if (report.systemDisk) {
        for (const Cut& cut : plan) report.outputs.push_back(judgeCut(image, cut, buffer.data()));
      }
      if (listSectors) report.tracks = listTracks(image);
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

std::string mediaTypeName(int mediaType) {
  switch (mediaType) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "";
  }
}

std::string escapedBytes(const std::string& bytes) {
  std::string text;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      text += ch;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}
