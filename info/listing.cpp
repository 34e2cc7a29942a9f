#include "info/listing.h"

#include <cstdint>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Keys in the order they are set, the order of the text listing.
using Json = nlohmann::ordered_json;

// The width of the label column of a disk block.
constexpr int kLabelWidth = 13;

std::string hexByte(int value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << value;
  return text.str();
}

std::string mediaText(int mediaType) {
  const std::string name = mediaTypeName(mediaType);
  return name.empty() ? hexByte(mediaType) : name + " (" + hexByte(mediaType) + ")";
}

void writeField(std::ostringstream& out, const char* label, const std::string& value) {
  out << "  " << std::left << std::setw(kLabelWidth) << label << value << '\n';
}

void writeOutputs(std::ostringstream& out, const std::vector<OutputVerdict>& outputs) {
  out << "  output   supplied         first sector not supplied\n";
  for (const OutputVerdict& output : outputs) {
    out << "  " << std::left << std::setw(7) << output.name << std::right << std::setw(7)
        << output.supplied << " of " << std::setw(5) << output.length;
    if (output.firstMissing) {
      const SectorPosition& at = *output.firstMissing;
      out << "   track " << at.track << " C " << at.c << " H " << at.h << " R " << at.r << " N "
          << at.n << ", ";
      if (output.firstMissingBytes == 0) {
        out << "missing";
      } else {
        out << "short: " << output.firstMissingBytes << " of " << (kSizeCodeZeroBytes << at.n)
            << " bytes";
      }
    }
    out << '\n';
  }
}

void writeTracks(std::ostringstream& out, const std::vector<TrackSectors>& tracks) {
  out << "  sectors of each present track (C H R N, in file order)\n";
  for (const TrackSectors& track : tracks) {
    out << "    track " << std::right << std::setw(3) << track.track << ":";
    if (track.sectors.empty()) out << " none";
    const char* separator = " ";
    for (const SectorId& id : track.sectors) {
      out << separator << int{id.c} << ' ' << int{id.h} << ' ' << int{id.r} << ' ' << int{id.n};
      separator = ", ";
    }
    out << '\n';
  }
}

Json sectorJson(const SectorPosition& at) {
  return {{"track", at.track}, {"c", at.c}, {"h", at.h}, {"r", at.r}, {"n", at.n}};
}

Json tracksJson(const std::vector<TrackSectors>& tracks) {
  Json json = Json::array();
  for (const TrackSectors& track : tracks) {
    Json sectors = Json::array();
    for (const SectorId& id : track.sectors) {
      sectors.push_back({{"c", id.c}, {"h", id.h}, {"r", id.r}, {"n", id.n}});
    }
    json.push_back({{"track", track.track}, {"sectors", sectors}});
  }
  return json;
}

Json diskJson(const DiskReport& disk, bool withSectors) {
  Json json = {
      {"index", disk.index}, {"fileOffset", disk.fileOffset}, {"headerRead", disk.headerRead}};
  if (!disk.headerRead) return json;
  const std::string media = mediaTypeName(disk.mediaType);
  json["name"] = disk.name;
  json["nameBytes"] = std::vector<std::uint8_t>(disk.name.begin(), disk.name.end());
  json["mediaType"] = disk.mediaType;
  json["media"] = media.empty() ? Json(nullptr) : Json(media);
  json["sizeField"] = disk.sizeField;
  json["presentTracks"] = disk.presentTracks;
  json["systemDisk"] = disk.systemDisk;
  json["outputs"] = Json::array();
  for (const OutputVerdict& output : disk.outputs) {
    Json entry = {{"name", output.name}, {"length", output.length}, {"supplied", output.supplied}};
    if (output.firstMissing) {
      entry["firstMissing"] = sectorJson(*output.firstMissing);
      entry["firstMissing"]["bytesPresent"] = output.firstMissingBytes;
    } else {
      entry["firstMissing"] = nullptr;
    }
    json["outputs"].push_back(entry);
  }
  if (withSectors) json["tracks"] = tracksJson(disk.tracks);
  return json;
}

}  // namespace

std::string textListing(const std::string& imagePath, const std::vector<DiskReport>& reports,
                        bool withSectors) {
  std::ostringstream out;
  out << imagePath << ": " << reports.size() << (reports.size() == 1 ? " disk\n" : " disks\n");
  for (const DiskReport& disk : reports) {
    out << "\ndisk " << disk.index << '\n';
    writeField(out, "file offset", std::to_string(disk.fileOffset));
    if (!disk.headerRead) {
      writeField(out, "header", "can't be read");
      continue;
    }
    writeField(out, "name", '"' + escapedBytes(disk.name) + '"');
    writeField(out, "media type", mediaText(disk.mediaType));
    writeField(out, "size field", std::to_string(disk.sizeField));
    writeField(out, "tracks", std::to_string(disk.presentTracks) + " present");
    writeField(out, "system disk", disk.systemDisk ? "yes" : "no");
    if (disk.systemDisk) writeOutputs(out, disk.outputs);
    if (withSectors) writeTracks(out, disk.tracks);
  }
  return out.str();
}

std::string jsonListing(const std::string& imagePath, const std::vector<DiskReport>& reports,
                        bool withSectors) {
  Json disks = Json::array();
  for (const DiskReport& disk : reports) disks.push_back(diskJson(disk, withSectors));
  const Json document = {{"image", imagePath}, {"diskCount", reports.size()}, {"disks", disks}};
  constexpr int kIndent = 2;
  return document.dump(kIndent, ' ', false, Json::error_handler_t::replace) + '\n';
}
