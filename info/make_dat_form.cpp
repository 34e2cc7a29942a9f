// d88info --make-dat: a Logiqx dat of the images listed, which ROM managers
// read and which d88info --dat reads back, by file and by content.

#include <set>

#include "forms.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace forms {

namespace {

// `text` (escaped already, so printable UTF-8) as XML character data or an
// attribute value.
std::string xmlText(const std::string& text) {
  std::string xml;
  for (const char c : text) {
    switch (c) {
      case '&':
        xml += "&amp;";
        break;
      case '<':
        xml += "&lt;";
        break;
      case '>':
        xml += "&gt;";
        break;
      case '"':
        xml += "&quot;";
        break;
      default:
        xml += c;
    }
  }
  return xml;
}

// The last part of a path or of an archive member's name.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` without its extension, and the extension with its dot.
std::pair<std::string, std::string> splitExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// Entry names made unique: a name met before gets " (2)", " (3)"...
class EntryNames {
 public:
  std::string unique(const std::string& name) {
    std::string candidate = name;
    for (int n = 2; !taken.insert(candidate).second; ++n) {
      candidate = name + " (" + std::to_string(n) + ")";
    }
    return candidate;
  }

 private:
  std::set<std::string> taken;
};

std::string entryXml(const std::string& name, const std::string& description,
                     const std::string& romName, const StoredHashes& hashes,
                     const std::string& contentSha256) {
  std::string xml = "\t<game name=\"" + xmlText(name) + "\">\n";
  if (!contentSha256.empty()) {
    xml += "\t\t<comment>" + std::string(kContentComment) + contentSha256 + "</comment>\n";
  }
  xml += "\t\t<description>" + xmlText(description) + "</description>\n";
  xml += "\t\t<rom name=\"" + xmlText(romName) + "\" size=\"" + std::to_string(hashes.size) +
         "\" crc=\"" + hashes.crc32 + "\" md5=\"" + hashes.md5 + "\" sha1=\"" + hashes.sha1 +
         "\"/>\n";
  return xml + "\t</game>\n";
}

}  // namespace

std::string logiqxDat(const std::string& name, const std::vector<ImageHashes>& images,
                      const std::vector<DiskEntry>& disks) {
  const std::string shownName = xmlText(escapedText(name));
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
      "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
      "<datafile>\n"
      "\t<header>\n"
      "\t\t<name>" +
      shownName + "</name>\n\t\t<description>" + shownName +
      "</description>\n"
      "\t\t<version>1</version>\n"
      "\t\t<author>d88info " D88_VERSION
      "</author>\n"
      "\t</header>\n";
  EntryNames names;
  for (const ImageHashes& image : images) {
    const std::string file =
        escapedPath(baseName(image.member.empty() ? image.image : image.member));
    const auto [stem, extension] = splitExtension(file);
    const auto first = disks.begin() + static_cast<std::ptrdiff_t>(image.firstDisk);
    const std::vector<DiskEntry> own(first, first + static_cast<std::ptrdiff_t>(image.disks));
    // A file of one disk that is the whole file: the file's entry is the
    // disk's, content and all.
    const bool oneDisk = own.size() == 1 && !own.front().stored;
    const std::string oneName = oneDisk ? utf8FromShiftJis(own.front().nameBytes) : "";
    xml += entryXml(names.unique(stem), file + (oneName.empty() ? "" : ": " + oneName), file,
                    image.file, oneDisk ? own.front().contentSha256 : "");
    if (oneDisk) continue;
    for (const DiskEntry& disk : own) {
      if (!disk.stored) continue;
      const std::string label = " (disk " + std::to_string(disk.disk) + ")";
      const std::string diskName = utf8FromShiftJis(disk.nameBytes);
      xml += entryXml(
          names.unique(stem + label),
          file + " disk " + std::to_string(disk.disk) + (diskName.empty() ? "" : ": " + diskName),
          stem + label + extension, *disk.stored, disk.contentSha256);
    }
  }
  return xml + "</datafile>\n";
}

}  // namespace forms
