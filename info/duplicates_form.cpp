// The groups of disks that hold the same content (--duplicates), after
// every image is listed.

#include <map>

#include "forms.h"
#include "info/listing.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"

using namespace forms;

bool writeDuplicates(std::FILE* out, const std::vector<DiskEntry>& disks, bool json, int* error) {
  // Groups in the order of their first disk.
  std::vector<std::vector<const DiskEntry*>> groups;
  std::map<std::string, std::size_t> groupOf;
  for (const DiskEntry& disk : disks) {
    if (disk.contentSha256.empty()) continue;  // nothing on it to be the same
    const auto [at, added] = groupOf.emplace(disk.contentSha256, groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(&disk);
  }
  Sink sink(out);
  Json all = Json::array();
  int shown = 0;
  for (const auto& group : groups) {
    if (group.size() < 2) continue;
    ++shown;
    Json members = Json::array();
    if (!json) {
      sink.write(std::to_string(group.size()) + " disks hold the content " +
                 group.front()->contentSha256 + ":\n");
    }
    for (const DiskEntry* disk : group) {
      if (json) {
        Json entry = imageJson(disk->image, disk->member);
        entry["disk"] = disk->disk;
        entry["format"] = disk->raw ? "raw" : "d88";
        entry["name"] = withSeparatedEscapes(utf8FromShiftJis(disk->nameBytes));
        entry["nameBytes"] = bytesJson(disk->nameBytes);
        members.push_back(entry);
      } else {
        sink.write("  " + shownName(disk->image, disk->member) + ": disk " +
                   std::to_string(disk->disk) + ", " +
                   (disk->raw ? "raw sector image" : "name " + quotedText(disk->nameBytes)) + "\n");
      }
    }
    if (json) all.push_back({{"contentSha256", group.front()->contentSha256}, {"disks", members}});
  }
  if (json) {
    sink.write(
        dumped(Json{{"version", kJsonVersion}, {"diskCount", disks.size()}, {"duplicates", all}}) +
        "\n");
  } else if (shown == 0) {
    sink.write("no two of the " + std::to_string(disks.size()) + " disks hold the same content\n");
  }
  *error = sink.finish();
  return *error == 0;
}
