// d88info --compare A B: each pair of disks and what differs between them,
// a line for each difference, then a summary line; or one JSON document.

#include "forms.h"
#include "inspect/compare.h"
#include "text/escaped_text.h"
#include "text/shift_jis.h"

namespace forms {

namespace {

using Field = HeaderDifference::Field;
using Kind = RecordDifference::Kind;

// The same names serve the text and the JSON, so changing one here changes the "field" values of
// the document too.
std::string fieldName(Field field) {
  switch (field) {
    case Field::kName:
      return "name";
    case Field::kWriteProtect:
      return "write protect";
    case Field::kMediaType:
      return "media type";
    case Field::kSizeField:
      return "size field";
  }
  return "";
}

// One side of a header difference as the text listing shows it.
std::string fieldText(const HeaderDifference& difference, bool first) {
  // Names are held apart in nameA and nameB, while the other fields share the numbers a and b, so
  // value isn't used for kName.
  const std::int64_t value = first ? difference.a : difference.b;
  switch (difference.field) {
    case Field::kName:
      return quotedText(first ? difference.nameA : difference.nameB);
    case Field::kWriteProtect:
      return value != 0 ? "yes" : "no";
    case Field::kMediaType:
      return mediaText(static_cast<int>(value));
    case Field::kSizeField:
      return std::to_string(value);
  }
  return "";
}

// "C 1 H 0 R 5 N 1", and which of the records of that identifier it is
// where the track has several.
std::string recordText(const RecordDifference& record) {
  std::string text = "C " + std::to_string(record.c) + " H " + std::to_string(record.h) + " R " +
                     std::to_string(record.r) + " N " + std::to_string(record.n);
  // occurrence counts from 0 but is shown from 1: 0 adds nothing, and 1 gives "(record 2 of that
  // identifier)".
  if (record.occurrence > 0) {
    text += " (record " + std::to_string(record.occurrence + 1) + " of that identifier)";
  }
  return text;
}

// Turns the words of DiskPair::kinds() into phrases. A word not tested here gets the last phrase,
// so a new kind needs a line of its own.
std::string kindWords(const std::string& kind) {
  if (kind == "header") return "the header";
  if (kind == "order") return "the order of records";
  if (kind == "marks") return "statuses and marks";
  if (kind == "data") return "data";
  return "records one holds and the other lacks";
}

// Shows both sides of each difference, A's first, such as "write protect yes / no", joined by
// commas. An empty list gives an empty string.
std::string headerText(const std::vector<HeaderDifference>& header) {
  std::vector<std::string> parts;
  for (const HeaderDifference& difference : header) {
    parts.push_back(fieldName(difference.field) + " " + fieldText(difference, true) + " / " +
                    fieldText(difference, false));
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// Names only the marks that differ, each as A's byte and then B's. If all three match, the text is
// empty.
std::string marksText(const RecordDifference& record) {
  std::vector<std::string> parts;
  if (record.statusA != record.statusB) {
    parts.push_back("status " + hexByte(record.statusA) + " / " + hexByte(record.statusB));
  }
  if (record.deletedA != record.deletedB) {
    parts.push_back("deleted mark " + hexByte(record.deletedA) + " / " + hexByte(record.deletedB));
  }
  if (record.densityA != record.densityB) {
    parts.push_back("density " + hexByte(record.densityA) + " / " + hexByte(record.densityB));
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// One side's three marks. Unlike the text, the JSON gives all of them, whether or not they differ.
Json marksJson(int status, int deleted, int density) {
  return {{"status", status}, {"deleted", deleted}, {"density", density}};
}

}  // namespace

// Writes the pairs first, then the disks left without a partner, then one summary line. A pair
// with the same records takes a single line; any other gets a line with the kinds of difference, a
// header line if the headers differ, and a line for each differing record.
std::string comparisonText(const Comparison& comparison, const std::string& shownA,
                           const std::string& shownB) {
  std::string text;
  int same = 0;
  for (const DiskPair& pair : comparison.pairs) {
    const std::string names = shownA + " disk " + std::to_string(pair.a) + " and " + shownB +
                              " disk " + std::to_string(pair.b);
    // Sameness rests on the records alone, so a pair whose headers differ still counts as the same
    // in the summary, though its line says how the headers differ.
    if (pair.sameRecords) {
      ++same;
      text +=
          names + ": the same" +
          (pair.header.empty() ? "" : " records; the header differs: " + headerText(pair.header)) +
          "\n";
      continue;
    }
    std::string kinds;
    for (const std::string& kind : pair.kinds()) {
      kinds += (kinds.empty() ? "" : "; ") + kindWords(kind);
    }
    text += names + ": differ in " + kinds + "\n";
    if (!pair.header.empty()) text += "  header: " + headerText(pair.header) + "\n";
    for (const TrackDifference& track : pair.tracks) {
      const std::string where = "  track " + std::to_string(track.track);
      // The order and the records are looked at separately, so a track can have this line and
      // record lines as well.
      if (track.orderDiffers) text += where + ": the records come in another order\n";
      for (const RecordDifference& record : track.records) {
        text += where + ", " + recordText(record) + ": ";
        switch (record.kind) {
          case Kind::kMarks:
            text += marksText(record);
            break;
          case Kind::kData:
            text += record.differingBytes == 1
                        ? std::string("1 byte of data differs")
                        : std::to_string(record.differingBytes) + " bytes of data differ";
            break;
          case Kind::kOnlyInA:
            text += "only in " + shownA;
            break;
          case Kind::kOnlyInB:
            text += "only in " + shownB;
            break;
        }
        text += "\n";
      }
    }
  }
  for (const int disk : comparison.unpairedA) {
    text += shownA + " disk " + std::to_string(disk) + ": no disk of " + shownB + " to pair with\n";
  }
  for (const int disk : comparison.unpairedB) {
    text += shownB + " disk " + std::to_string(disk) + ": no disk of " + shownA + " to pair with\n";
  }
  const std::size_t pairs = comparison.pairs.size();
  // With 3 pairs, 2 of them the same, and 1 disk left over, the counts end as "2 the same, 1
  // differing; 1 unpaired". same grows at most once for each pair, so the unsigned subtraction
  // can't wrap. The verdict comes from comparison.sameRecords(), not from these counts.
  text += shownA + " and " + shownB + ": " +
          (comparison.sameRecords() ? std::string("the same records") : std::string("differ")) +
          "; " + counted(static_cast<std::int64_t>(pairs), "pair", "pairs") + " of disks, " +
          std::to_string(same) + " the same, " +
          std::to_string(pairs - static_cast<std::size_t>(same)) + " differing; " +
          std::to_string(comparison.unpairedA.size() + comparison.unpairedB.size()) + " unpaired\n";
  return text;
}

// Where the text stops at one line for a pair with the same records, this writes the same set of
// fields for each pair, with empty arrays where there is nothing to list.
std::string comparisonJson(const Comparison& comparison, const std::string& pathA,
                           const std::string& pathB) {
  Json pairs = Json::array();
  for (const DiskPair& pair : comparison.pairs) {
    Json header = Json::array();
    for (const HeaderDifference& difference : pair.header) {
      Json entry = {{"field", fieldName(difference.field)}};
      if (difference.field == Field::kName) {
        // A name is given twice: as text converted from Shift JIS for reading, and as its bytes,
        // so that names whose text looks alike can still be told apart.
        entry["a"] = withSeparatedEscapes(utf8FromShiftJis(difference.nameA));
        entry["b"] = withSeparatedEscapes(utf8FromShiftJis(difference.nameB));
        entry["aBytes"] = bytesJson(difference.nameA);
        entry["bBytes"] = bytesJson(difference.nameB);
      } else if (difference.field == Field::kWriteProtect) {
        // Written as a JSON boolean, while the media type and the size field stay numbers.
        entry["a"] = difference.a != 0;
        entry["b"] = difference.b != 0;
      } else {
        entry["a"] = difference.a;
        entry["b"] = difference.b;
      }
      header.push_back(entry);
    }
    Json tracks = Json::array();
    for (const TrackDifference& track : pair.tracks) {
      Json records = Json::array();
      for (const RecordDifference& record : track.records) {
        // occurrence stays counted from 0 here, while the text form adds 1.
        Json entry = {{"c", record.c},
                      {"h", record.h},
                      {"r", record.r},
                      {"n", record.n},
                      {"occurrence", record.occurrence}};
        switch (record.kind) {
          case Kind::kMarks:
            entry["kind"] = "marks";
            entry["a"] = marksJson(record.statusA, record.deletedA, record.densityA);
            entry["b"] = marksJson(record.statusB, record.deletedB, record.densityB);
            break;
          case Kind::kData:
            entry["kind"] = "data";
            entry["differingBytes"] = record.differingBytes;
            break;
          // Both cases share the kind "onlyIn", and "image" says which side holds the record.
          case Kind::kOnlyInA:
          case Kind::kOnlyInB:
            entry["kind"] = "onlyIn";
            entry["image"] = record.kind == Kind::kOnlyInA ? "a" : "b";
            break;
        }
        records.push_back(entry);
      }
      tracks.push_back(
          {{"track", track.track}, {"orderDiffers", track.orderDiffers}, {"records", records}});
    }
    pairs.push_back({{"a", pair.a},
                     {"b", pair.b},
                     {"sameRecords", pair.sameRecords},
                     {"sameContent", pair.sameContent},
                     {"differences", pair.kinds()},
                     {"header", header},
                     {"tracks", tracks}});
  }
  // The unpaired lists are kept apart by side, since a disk number means something only within its
  // own image.
  const Json document = {{"version", kJsonVersion},
                         {"a", pathJson(pathA)},
                         {"b", pathJson(pathB)},
                         {"sameRecords", comparison.sameRecords()},
                         {"pairs", pairs},
                         {"unpaired", {{"a", comparison.unpairedA}, {"b", comparison.unpairedB}}}};
  return dumped(document) + "\n";
}

}  // namespace forms
