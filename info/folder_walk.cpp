#include "info/folder_walk.h"

#include <algorithm>

namespace {

// Where an entry sorts among those of its folder: a folder's name with the
// slash its paths continue with, so that the walk, taking each folder's
// entries in this order and going into a folder where it sorts, gives the
// paths in byte order: "a.d88" (0x2E) before the folder "a" ("a/", 0x2F),
// and the folder "a" before "a0".
std::string sortKey(const FolderEntry& entry) {
  return entry.kind == EntryKind::kFolder ? entry.name + "/" : entry.name;
}

// Appends the walk of the folder at `folder` to `inputs`.
void walk(const std::string& folder, bool followLink, std::vector<Input>* inputs) {
  std::vector<FolderEntry> entries;
  int error = 0;
  if (!readFolder(folder, followLink, &entries, &error)) {
    Input unreadable;
    unreadable.kind = Input::Kind::kFolderError;
    unreadable.path = folder;
    unreadable.error = error;
    inputs->push_back(std::move(unreadable));
    return;
  }
  std::vector<std::pair<std::string, FolderEntry>> sorted;
  sorted.reserve(entries.size());
  for (FolderEntry& entry : entries) sorted.emplace_back(sortKey(entry), std::move(entry));
  // std::string compares as memcmp() does: by unsigned bytes.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, entry] : sorted) {
    const std::string path = pathInFolder(folder, entry.name);
    if (entry.kind == EntryKind::kFolder) {
      walk(path, false, inputs);
      continue;
    }
    Input input;
    input.kind = entry.kind == EntryKind::kFile ? Input::Kind::kFile : Input::Kind::kNotRead;
    input.path = path;
    input.entry = entry.kind;
    inputs->push_back(std::move(input));
  }
}

}  // namespace

std::vector<Input> commandInputs(const std::vector<const char*>& paths) {
  std::vector<Input> inputs;
  for (const char* path : paths) {
    Input named;
    named.path = path;
    if (!isFolder(named.path)) {
      inputs.push_back(std::move(named));
      continue;
    }
    walk(named.path, true, &inputs);
    named.kind = Input::Kind::kFolderEnd;
    inputs.push_back(std::move(named));
  }
  return inputs;
}
