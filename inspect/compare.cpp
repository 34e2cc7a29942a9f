/*
 * Finds what differs between the disks of two images, and separately reduces a disk to sorted
 * hashes of its records. compareImages() reports on all disks, pairs them by content and then by
 * order, and compares each pair track by track, matching records by identifier and occurrence.
 * recordHashes() and differingRecords() are the cheaper way: two lists in the same order are
 * merged and their differences collected up to a limit. Walks and reads work on the disk that is
 * selected in the image, so recordHashes() needs it selected beforehand, and compareImages()
 * changes the selection in both images.
 */
#include "inspect/compare.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "d88/coding.h"
#include "d88/format.h"
#include "inspect/digest.h"
#include "inspect/disk_report.h"

namespace {

// Tracks 0 to 163 are gone through, whether present or not.
constexpr int kTracks = 164;

// A record of a track's walk with what its data is.
struct Walked {
  d88::TrackRecord header;
  int occurrence = 0;
  std::string sha1;  // of the bytes the file holds of its data
};

using Key = std::tuple<int, int, int, int, int>;  // C, H, R, N, occurrence

// The occurrence keeps records with the same C, H, R and N apart, so within one walk no two keys
// are equal.
Key keyOf(const Walked& record) {
  const d88::TrackRecord& h = record.header;
  return {h.c, h.h, h.r, h.n, record.occurrence};
}

// Asks for the bytes the file is said to hold, not for the length the record claims. A short read
// shortens the result and a failed one leaves it empty, so callers have to go by its size.
std::vector<std::uint8_t> dataOf(d88::D88Image& image, const d88::TrackRecord& record) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(record.dataPresent));
  const int got = bytes.empty()
                      ? 0
                      : image.readFileBytes(record.headerOffset + d88::D88Image::kSectorHeaderSize,
                                            bytes.data(), record.dataPresent);
  bytes.resize(static_cast<std::size_t>(std::max(0, got)));
  return bytes;
}

// The SHA-1 of each record's data read so far, by where its header lies:
// tracks whose walks share records hash each of them once.
using DataHashes = std::unordered_map<std::int64_t, std::string>;

// The records of track `track` of the disk selected in `image`, in the
// walk's order, each with the SHA-1 of its data.
std::vector<Walked> walkOf(d88::D88Image& image, int track, DataHashes& hashes) {
  // The walk only collects the headers; data is read once it is over.
  std::vector<Walked> records;
  image.walkTrack(track, [&](const d88::TrackRecord& record) {
    records.push_back({record, 0, ""});
    return true;
  });
  std::map<std::tuple<int, int, int, int>, int> seen;
  for (Walked& record : records) {
    const d88::TrackRecord& h = record.header;
    // A new entry starts at 0 and is raised after use: three records C 0 H 0 R 1 N 1 become
    // occurrences 0, 1 and 2 in the order of the walk.
    record.occurrence = seen[{h.c, h.h, h.r, h.n}]++;
    // An empty string means not hashed yet. A record without data can't be mistaken for that,
    // since even no bytes have a SHA-1 of 40 digits. The offsets are places in one file, so each
    // image needs a map of its own.
    std::string& sha1 = hashes[h.headerOffset];
    if (sha1.empty()) {
      const std::vector<std::uint8_t> bytes = dataOf(image, h);
      Digest digest({DigestKind::kSha1});
      digest.add(bytes.data(), bytes.size());
      sha1 = digest.hex(DigestKind::kSha1);
    }
    record.sha1 = sha1;
  }
  return records;
}

bool sameMarks(const d88::TrackRecord& a, const d88::TrackRecord& b) {
  return a.status == b.status && a.deleted == b.deleted && a.density == b.density;
}

// The length is compared besides the hash because the hash covers only the bytes present: two
// records cut off at the same place can hash alike and yet claim different lengths.
bool sameRecord(const Walked& a, const Walked& b) {
  return keyOf(a) == keyOf(b) && sameMarks(a.header, b.header) && a.sha1 == b.sha1 &&
         a.header.dataLength == b.header.dataLength;
}

// Fills in what every kind has in common; marks and byte counts are added by compareTrack() for
// the kinds that have them.
RecordDifference differenceOf(RecordDifference::Kind kind, const Walked& record) {
  RecordDifference difference;
  difference.kind = kind;
  difference.c = record.header.c;
  difference.h = record.header.h;
  difference.r = record.header.r;
  difference.n = record.header.n;
  difference.occurrence = record.occurrence;
  return difference;
}

// The bytes of two records' data that differ, a difference in length
// counted as bytes that differ.
std::int64_t differingBytes(d88::D88Image& a, const d88::TrackRecord& ra, d88::D88Image& b,
                            const d88::TrackRecord& rb) {
  const std::vector<std::uint8_t> da = dataOf(a, ra), db = dataOf(b, rb);
  // Starts with the bytes that have no counterpart and then adds one for each unequal pair.
  // Lengths of 256 and 512, both wholly present, start at 512 - 256 = 256, and the first 256 bytes
  // are compared.
  std::int64_t differing = std::max(ra.dataLength, rb.dataLength) -
                           static_cast<std::int64_t>(std::min(da.size(), db.size()));
  for (std::size_t i = 0; i < std::min(da.size(), db.size()); ++i) differing += da[i] != db[i];
  return differing;
}

// The differences of one track of the two selected disks.
TrackDifference compareTrack(d88::D88Image& a, DataHashes& hashesA, d88::D88Image& b,
                             DataHashes& hashesB, int track) {
  TrackDifference result;
  result.track = track;
  const std::vector<Walked> ra = walkOf(a, track, hashesA), rb = walkOf(b, track, hashesB);
  // The usual case of equal tracks: the same records in the same order need no matching, and the
  // result stays without differences.
  if (ra.size() == rb.size() && std::equal(ra.begin(), ra.end(), rb.begin(), sameRecord)) {
    return result;
  }
  std::map<Key, std::size_t> inB;
  // The keys within a track are distinct, so emplace() drops no record.
  for (std::size_t i = 0; i < rb.size(); ++i) inB.emplace(keyOf(rb[i]), i);
  std::vector<bool> matchedB(rb.size(), false);
  std::vector<std::size_t> orderInB;  // B's places of the records both hold, in A's order
  for (const Walked& record : ra) {
    const auto found = inB.find(keyOf(record));
    if (found == inB.end()) {
      result.records.push_back(differenceOf(RecordDifference::Kind::kOnlyInA, record));
      continue;
    }
    const Walked& other = rb[found->second];
    matchedB[found->second] = true;
    orderInB.push_back(found->second);
    // Marks and data are judged apart, so one record can give two differences.
    if (!sameMarks(record.header, other.header)) {
      RecordDifference marks = differenceOf(RecordDifference::Kind::kMarks, record);
      marks.statusA = record.header.status;
      marks.statusB = other.header.status;
      marks.deletedA = record.header.deleted;
      marks.deletedB = other.header.deleted;
      marks.densityA = record.header.density;
      marks.densityB = other.header.density;
      result.records.push_back(marks);
    }
    if (record.sha1 != other.sha1 || record.header.dataLength != other.header.dataLength) {
      RecordDifference data = differenceOf(RecordDifference::Kind::kData, record);
      data.differingBytes = differingBytes(a, record.header, b, other.header);
      result.records.push_back(data);
    }
  }
  // What no record of A matched is only in B, and is listed after A's differences in B's order.
  for (std::size_t i = 0; i < rb.size(); ++i) {
    if (!matchedB[i])
      result.records.push_back(differenceOf(RecordDifference::Kind::kOnlyInB, rb[i]));
  }
  // Places that go up mean one order. With R 1, 2, 3 in A and 1, 3, 2 in B they are 0, 2, 1, so
  // the order differs; with 1, 3 in B they are 0, 1, and the lacking record alone doesn't count as
  // a change of order.
  result.orderDiffers = !std::is_sorted(orderInB.begin(), orderInB.end());
  return result;
}

std::vector<HeaderDifference> headerDifferences(const DiskReport& a, const DiskReport& b) {
  using Field = HeaderDifference::Field;
  std::vector<HeaderDifference> differences;
  if (a.nameBytes != b.nameBytes) differences.push_back({Field::kName, a.nameBytes, b.nameBytes});
  // For the fields that are numbers: the two texts stay empty, and a flag is compared as 0 or 1.
  const auto number = [&](Field field, std::int64_t va, std::int64_t vb) {
    if (va != vb) differences.push_back({field, "", "", va, vb});
  };
  number(Field::kWriteProtect, a.writeProtected, b.writeProtected);
  number(Field::kMediaType, a.mediaType, b.mediaType);
  number(Field::kSizeField, a.sizeField, b.sizeField);
  return differences;
}

// The track table's entry of `track` of the disk selected in `image`.
std::uint32_t startOf(d88::D88Image& image, int track) {
  // Entries take four bytes each, so track 3 is read 12 bytes into the table.
  return d88::decodeFixed32(image.diskHeader() + d88::format::kTrackTableOffset + 4 * track);
}

}  // namespace

// Names each kind once however many records show it, in a fixed order that doesn't depend on where
// the differences lie.
std::vector<std::string> DiskPair::kinds() const {
  bool order = false, marks = false, data = false, records = false;
  for (const TrackDifference& track : tracks) {
    order = order || track.orderDiffers;
    for (const RecordDifference& record : track.records) {
      marks = marks || record.kind == RecordDifference::Kind::kMarks;
      data = data || record.kind == RecordDifference::Kind::kData;
      records = records || record.kind == RecordDifference::Kind::kOnlyInA ||
                record.kind == RecordDifference::Kind::kOnlyInB;
    }
  }
  std::vector<std::string> kinds;
  if (!header.empty()) kinds.push_back("header");
  if (order) kinds.push_back("order");
  if (marks) kinds.push_back("marks");
  if (data) kinds.push_back("data");
  if (records) kinds.push_back("records");
  return kinds;
}

// The hash is left out on purpose: differingRecords() needs two records of one identity to rank as
// equal, so that it can then compare their hashes.
bool RecordHash::operator<(const RecordHash& other) const {
  return std::tie(track, c, h, r, n, occurrence) <
         std::tie(other.track, other.c, other.h, other.r, other.n, other.occurrence);
}

// The result is sorted by operator<, as differingRecords() needs it. Its hashes come from
// std::hash, which promises equal values only within one run of the program, so they are not for
// storing.
std::vector<RecordHash> recordHashes(d88::D88Image& image, std::size_t mostRecords, bool* tooMany) {
  *tooMany = false;
  std::vector<RecordHash> hashes;
  std::vector<d88::TrackRecord> walked;
  std::vector<std::uint8_t> data;
  // A record read already (tracks that share records) is hashed once.
  std::unordered_map<std::int64_t, std::uint64_t> byOffset;
  for (int track = 0; track < kTracks; ++track) {
    walked.clear();
    image.walkTrack(track, [&](const d88::TrackRecord& record) {
      walked.push_back(record);
      // Stops the walk at the first record over the limit: with a limit of 100 and 95 hashes so
      // far, the track's sixth record makes 101 and ends it.
      return hashes.size() + walked.size() <= mostRecords;
    });
    if (hashes.size() + walked.size() > mostRecords) {
      *tooMany = true;
      // The list is empty here as for a disk without records; only `tooMany` tells the two apart.
      return {};
    }
    const std::size_t first = hashes.size();
    for (const d88::TrackRecord& record : walked) {
      // The 0 is a placeholder, filled in below when the offset is new; otherwise `at` leads to
      // the hash made earlier.
      const auto [at, added] = byOffset.emplace(record.headerOffset, 0);
      if (added) {
        data.resize(static_cast<std::size_t>(record.dataPresent));
        const int got = data.empty() ? 0
                                     : image.readFileBytes(
                                           record.headerOffset + d88::D88Image::kSectorHeaderSize,
                                           data.data(), record.dataPresent);
        // Only the bytes really read are hashed, as `data` keeps its size after a short read.
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()),
                                     static_cast<std::size_t>(std::max(got, 0)));
        // The deleted mark and the length with the data: a record marked
        // deleted, or cut short, differs.
        at->second = std::hash<std::string_view>{}(bytes) ^
                     (record.deleted != 0 ? 0x9E3779B97F4A7C15ULL : 0) ^
                     static_cast<std::uint64_t>(record.dataLength) << 40;
      }
      // The occurrence stays 0 until the track is sorted, so records of one identifier rank as
      // equal and the stable sort keeps them in the walk's order.
      hashes.push_back({track, record.c, record.h, record.r, record.n, 0, at->second});
    }
    // Records of one identifier are told apart by their order on the walk.
    std::stable_sort(hashes.begin() + static_cast<std::ptrdiff_t>(first), hashes.end());
    // Each record builds on the one before it, which has its number already: three alike become 0,
    // 1, 2. Tracks are added in rising order, so the whole list stays sorted.
    for (std::size_t i = first + 1; i < hashes.size(); ++i) {
      RecordHash& previous = hashes[i - 1];
      RecordHash& record = hashes[i];
      if (std::tie(previous.c, previous.h, previous.r, previous.n) ==
          std::tie(record.c, record.h, record.r, record.n)) {
        record.occurrence = previous.occurrence + 1;
      }
    }
  }
  return hashes;
}

// Steps through both lists at once; both must be sorted by operator<. It stops at `most` + 1
// records, so a result larger than `most` means that the limit was passed, not how many records
// differ.
std::vector<RecordHash> differingRecords(const std::vector<RecordHash>& a,
                                         const std::vector<RecordHash>& b, std::size_t most) {
  std::vector<RecordHash> differing;
  std::size_t i = 0, j = 0;
  while ((i < a.size() || j < b.size()) && differing.size() <= most) {
    // The end of B is tested first, which keeps b[j] from being read past it.
    if (j == b.size() || (i < a.size() && a[i] < b[j])) {
      differing.push_back(a[i++]);
    } else if (i == a.size() || b[j] < a[i]) {
      differing.push_back(b[j++]);
    } else {
      // A record that both hold with different hashes counts once, as A's.
      if (a[i].hash != b[j].hash) differing.push_back(a[i]);
      ++i;
      ++j;
    }
  }
  return differing;
}

// Header differences don't count here, but a disk left without a partner does.
bool Comparison::sameRecords() const {
  return unpairedA.empty() && unpairedB.empty() &&
         std::all_of(pairs.begin(), pairs.end(),
                     [](const DiskPair& pair) { return pair.sameRecords; });
}

Comparison compareImages(d88::D88Image& a, d88::D88Image& b) {
  std::vector<DiskReport> disksA, disksB;
  for (int i = 0; i < a.diskCount(); ++i)
    disksA.push_back(inspectDisk(a, i, Fingerprints::kContentOnly));
  for (int i = 0; i < b.diskCount(); ++i)
    disksB.push_back(inspectDisk(b, i, Fingerprints::kContentOnly));
  // Disks of one content pair first, in order; the others then by their
  // order.
  std::vector<int> partner(disksA.size(), -1);
  std::vector<bool> takenB(disksB.size(), false);
  // Each disk of A takes the first free disk of B with its content, so disks that only changed
  // places still meet. An empty content never pairs here: it says that no track is formatted, not
  // that two disks are alike.
  for (std::size_t i = 0; i < disksA.size(); ++i) {
    const std::string& content = disksA[i].fingerprint.contentSha256;
    for (std::size_t j = 0; j < disksB.size() && !content.empty(); ++j) {
      if (!takenB[j] && disksB[j].headerRead && disksB[j].fingerprint.contentSha256 == content) {
        partner[i] = static_cast<int>(j);
        takenB[j] = true;
        break;
      }
    }
  }
  // `nextB` only moves forward, past disks that are taken or have no readable header. If A holds
  // X, Y, Z and B holds Z, W, then Z meets Z above, X gets W here, and Y is left without a
  // partner.
  std::size_t nextB = 0;
  for (std::size_t i = 0; i < disksA.size(); ++i) {
    if (partner[i] >= 0 || !disksA[i].headerRead) continue;
    while (nextB < disksB.size() && (takenB[nextB] || !disksB[nextB].headerRead)) ++nextB;
    if (nextB == disksB.size()) break;
    partner[i] = static_cast<int>(nextB);
    takenB[nextB] = true;
  }
  Comparison comparison;
  for (std::size_t i = 0; i < disksA.size(); ++i) {
    if (partner[i] < 0) {
      comparison.unpairedA.push_back(static_cast<int>(i));
      continue;
    }
    const DiskReport& da = disksA[i];
    const DiskReport& db = disksB[static_cast<std::size_t>(partner[i])];
    DiskPair pair;
    pair.a = static_cast<int>(i);
    pair.b = partner[i];
    pair.sameContent = da.fingerprint.contentSha256 == db.fingerprint.contentSha256;
    pair.header = headerDifferences(da, db);
    // The track table, the presence tests and the walks below all read the selected disk, so both
    // have to be selected first.
    a.selectDisk(pair.a);
    b.selectDisk(pair.b);
    DataHashes hashesA, hashesB;
    // Tracks that start where an earlier one starts, in both disks, walk
    // the same records: their differences are that track's.
    std::map<std::pair<std::uint32_t, std::uint32_t>, TrackDifference> byStarts;
    for (int track = 0; track < kTracks; ++track) {
      // A track that only one disk has, or neither, is compared on its own and not remembered by
      // its start.
      const bool both = a.trackPresent(track) && b.trackPresent(track);
      const std::pair<std::uint32_t, std::uint32_t> starts = {startOf(a, track), startOf(b, track)};
      const auto known = both ? byStarts.find(starts) : byStarts.end();
      TrackDifference difference =
          known != byStarts.end() ? known->second : compareTrack(a, hashesA, b, hashesB, track);
      // A difference taken over from an earlier track still bears that track's number.
      difference.track = track;
      if (known == byStarts.end() && both) {
        // Stored as a copy, which has to happen before the difference is moved into the pair
        // below.
        byStarts.emplace(starts, difference);
      }
      if (difference.orderDiffers || !difference.records.empty()) {
        pair.tracks.push_back(std::move(difference));
      }
    }
    // Only tracks that differ were kept, so none means that the records are the same.
    pair.sameRecords = pair.tracks.empty();
    comparison.pairs.push_back(std::move(pair));
  }
  for (std::size_t j = 0; j < disksB.size(); ++j) {
    // This takes in disks of B whose header couldn't be read, as they are never given a partner.
    if (!takenB[j]) comparison.unpairedB.push_back(static_cast<int>(j));
  }
  return comparison;
}
