#include "d88/format.h"
#include "forms.h"
#include "inspect/disk_map.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace forms {

namespace {

// A gap of a run, with the `count` sectors it stands for: missing sectors
// that follow each other on one track are one entry, so that a disk that
// lacks whole outputs lists a few entries, not hundreds.
Json gapJson(const RunGap& gap, int count) {
  return {{"track", gap.at.track},
          {"c", gap.at.c},
          {"h", gap.at.h},
          {"r", gap.at.r},
          {"n", gap.n},
          {"state", gap.bytesPresent == 0 ? "missing" : "short"},
          {"bytesPresent", gap.bytesPresent},
          {"count", count}};
}

// The gaps as gapJson() writes them, neighbouring missing sectors joined.
Json gapsJson(const std::vector<RunGap>& gaps) {
  Json list = Json::array();
  for (std::size_t i = 0; i < gaps.size();) {
    std::size_t end = i + 1;
    const RunGap& first = gaps[i];
    while (end < gaps.size() && first.bytesPresent == 0 && gaps[end].bytesPresent == 0 &&
           gaps[end].at.track == first.at.track && gaps[end].at.c == first.at.c &&
           gaps[end].at.h == first.at.h && gaps[end].n == first.n &&
           gaps[end].at.r == first.at.r + static_cast<int>(end - i)) {
      ++end;
    }
    list.push_back(gapJson(first, static_cast<int>(end - i)));
    i = end;
  }
  return list;
}

Json diskJson(const DiskReport& disk) {
  Json json = {
      {"index", disk.index}, {"fileOffset", disk.fileOffset}, {"headerRead", disk.headerRead}};
  if (!disk.headerRead) return json;
  const std::string media = d88::format::mediaTypeName(disk.mediaType);
  json["name"] = withSeparatedEscapes(utf8FromShiftJis(disk.nameBytes));
  json["nameBytes"] = bytesJson(disk.nameBytes);
  json["mediaType"] = disk.mediaType;
  json["media"] = media.empty() ? Json(nullptr) : Json(media);
  // A raw image has no size field; its geometry says where its sectors lie.
  json["sizeField"] = disk.raw ? Json(nullptr) : Json(disk.sizeField);
  json["writeProtected"] = disk.writeProtected;
  if (disk.raw) {
    const d88::RawGeometry& raw = *disk.raw;
    json["geometry"] = {{"cylinders", raw.cylinders},
                        {"heads", raw.heads},
                        {"sectorsPerTrack", raw.sectors},
                        {"sectorBytes", raw.sectorBytes},
                        {"from", raw.source == d88::GeometrySource::kSize         ? "size"
                                 : raw.source == d88::GeometrySource::kBootSector ? "bootSector"
                                                                                  : "option"},
                        {"identifiersImplied", true}};
  }
  json["presentTracks"] = disk.presentTracks;
  json["unusedEntries"] = disk.unusedEntries;
  const DiskGeometry& layout = disk.layout;
  json["layout"] = {
      {"cylinders", layout.cylinders},
      {"heads", layout.heads},
      {"sectorsPerTrack", layout.sectorsPerTrack},
      {"sectorBytes", layout.sectorBytes},
      {"encoding", layout.encoding.empty() ? Json(nullptr) : Json(layout.encoding)},
      {"formattedTracks", layout.formattedTracks},
      {"unformattedTracks", layout.unformattedTracks},
      {"missingTracks", layout.missingTracks},
      {"inferredMedia", layout.inferredMedia.empty() ? Json(nullptr) : Json(layout.inferredMedia)}};
  json["systemDisk"] = disk.systemDisk;
  if (!disk.systemDisk) {
    json["systemDiskReason"] = disk.systemDiskReason;
    json["bootLabelBytes"] = bytesJson(disk.bootLabelBytes);
  }
  json["crc32"] = disk.fingerprint.crc32;
  json["sha1"] = disk.fingerprint.sha1;
  json["contentSha256"] =
      disk.fingerprint.contentSha256.empty() ? Json(nullptr) : Json(disk.fingerprint.contentSha256);
  json["findingCount"] = disk.findings.size();
  json["cutsCompletely"] = disk.cutsCompletely();
  json["outputs"] = Json::array();
  for (const OutputVerdict& output : disk.outputs) {
    Json entry = {{"name", output.name}, {"length", output.length}, {"supplied", output.supplied}};
    const Json gaps = gapsJson(output.gaps);
    entry["firstMissing"] = gaps.empty() ? Json(nullptr) : gaps.front();
    entry["gaps"] = gaps;
    entry["readErrorSectors"] = output.readErrorSectors;
    json["outputs"].push_back(entry);
  }
  return json;
}

// One track's records, written one at a time: a track may hold 65,535.
// With `lastTrack` of 0 or more, the entry stands for the tracks from
// summary.track to it, which all start where track "sameAs" does.
void writeTrackJson(Sink& sink, const DiskRecords& records, const TrackSummary& summary,
                    int lastTrack) {
  const char* state = summary.state == TrackState::kFormatted     ? "formatted"
                      : summary.state == TrackState::kUnformatted ? "unformatted"
                                                                  : "missing";
  sink.write("{\"track\":" + std::to_string(summary.track) +
             (lastTrack >= 0 ? ",\"lastTrack\":" + std::to_string(lastTrack) : "") +
             ",\"state\":\"" + state + "\"" +
             (summary.missingRecords() > 0
                  ? ",\"missingRecords\":" + std::to_string(summary.missingRecords())
                  : "") +
             (summary.sameAs >= 0 ? ",\"sameAs\":" + std::to_string(summary.sameAs) : "") +
             ",\"sectors\":[");
  // A run of records is listed once, at the first track that starts there.
  if (summary.sameAs >= 0) {
    sink.write("]}");
    return;
  }
  // The sectors go to the output in pieces, as a track's text line does.
  std::string json;
  const char* separator = "";
  const auto written = [&] {
    separator = ",";
    if (json.size() >= kLinePieceBytes) {
      sink.write(json);
      json.clear();
    }
  };
  forEachListed(
      records, summary.track,
      [&](const d88::TrackRecord& record, bool) {
        // Numbers and a truth value only, so the object is written as it
        // is, without a JSON value built and dumped for each of 65,535
        // records.
        RecordLine line;
        line.put(separator);
        line.put("{\"c\":");
        line.put(record.c);
        line.put(",\"h\":");
        line.put(record.h);
        line.put(",\"r\":");
        line.put(record.r);
        line.put(",\"n\":");
        line.put(record.n);
        line.put(",\"dataLength\":");
        line.put(record.dataLength);
        line.put(",\"density\":");
        line.put(record.density);
        line.put(d88::format::hasDeletedMark(record.deleted) ? ",\"deleted\":true"
                                                             : ",\"deleted\":false");
        line.put(",\"status\":");
        line.put(record.status);
        line.put('}');
        line.appendTo(json);
        written();
      },
      [&](const ListedRecords& listed) {
        // Records that an earlier track lists: where they are in its walk.
        RecordLine line;
        line.put(separator);
        line.put("{\"recordsOfTrack\":");
        line.put(listed.track);
        line.put(",\"from\":");
        line.put(listed.from);
        line.put(",\"count\":");
        line.put(listed.count);
        line.put('}');
        line.appendTo(json);
        written();
      });
  json += "]}";
  sink.write(json);
}

}  // namespace

// The files of a disk's file system: {"kind", "label", "labelBytes",
// "freeBytes", "clusterBytes", "damage", "files": [...]}.
Json fileSystemJson(const DiskFiles& files) {
  const FileSystem& fileSystem = files.fileSystem;
  Json list = Json::array();
  for (std::size_t i = 0; i < fileSystem.files.size(); ++i) {
    const DiskFile& file = fileSystem.files[i];
    Json sectors = Json::array();
    for (const SectorRun& run : file.sectors) {
      sectors.push_back(
          {{"track", run.track}, {"c", run.c}, {"h", run.h}, {"r", run.r}, {"count", run.count}});
    }
    list.push_back({{"name", withSeparatedEscapes(utf8FromShiftJis(file.shownBytes))},
                    {"nameBytes", bytesJson(file.nameBytes)},
                    {"attributes", file.attributes},
                    {"size", file.size},
                    {"modified", file.modified.empty() ? Json(nullptr) : Json(file.modified)},
                    {"loadAddress", file.loadAddress ? Json(*file.loadAddress) : Json(nullptr)},
                    {"runAddress", file.runAddress ? Json(*file.runAddress) : Json(nullptr)},
                    {"sha1", files.facts[i].sha1},
                    {"missingBytes", files.facts[i].missingBytes},
                    {"sectors", sectors},
                    {"damage", file.damage}});
  }
  return {{"kind", fileSystem.kind},
          {"label", withSeparatedEscapes(utf8FromShiftJis(fileSystem.labelBytes))},
          {"labelBytes", bytesJson(fileSystem.labelBytes)},
          {"freeBytes", fileSystem.freeBytes},
          {"clusterBytes", fileSystem.clusterBytes},
          {"damage", fileSystem.damage},
          {"files", list}};
}

void writeDiskJson(Sink& sink, const DiskReport& disk, const ListingOptions& options) {
  Json json = diskJson(disk);
  if (options.dats && disk.headerRead) json["known"] = knownJson(disk.known);
  if (options.files && disk.headerRead) {
    json["fileSystem"] = disk.files ? fileSystemJson(*disk.files) : Json(nullptr);
  }
  if (options.map && disk.headerRead) json["map"] = diskMapRows(disk, false);
  std::string text = dumped(json);
  if (!options.sectors || !disk.headerRead) {
    sink.write(text);
    return;
  }
  text.pop_back();  // the closing brace: the tracks follow, one at a time
  sink.write(text + ",\"tracks\":[");
  for (std::size_t t = 0; t < disk.tracks.size();) {
    if (t > 0) sink.write(",");
    const std::size_t end = sharedStartRunEnd(disk.tracks, t);
    writeTrackJson(sink, *disk.records, disk.tracks[t],
                   end - t > 1 ? disk.tracks[end - 1].track : -1);
    t = end;
  }
  sink.write("]}");
}

}  // namespace forms
