// What the records of a walk add up to: marks, statuses, densities, data
// lengths. A track's summary holds those of its walk; the disk's records
// keep them for each stretch as summed from it to the end of the walks, so
// that a walk's are the difference of two.

#ifndef INSPECT_RECORD_COUNTS_H_
#define INSPECT_RECORD_COUNTS_H_

#include <cstdint>

struct RecordCounts {
  int deleted = 0;             // records with the deleted-data mark
  int crcErrors = 0;           // status 0xA0 or 0xB0
  int missingMarks = 0;        // status 0xE0 or 0xF0
  int fmRecords = 0;           // records of single density
  int truncated = 0;           // records whose data the end of the file cuts short
  int lengthMismatch = 0;      // records whose data length isn't 128 << N
  std::int64_t dataBytes = 0;  // the data lengths, summed
  // Stretches whose records disagree on the count, or whose count the next
  // stretch's differs from: for a walk, above 0 when its records disagree.
  int countChanges = 0;

  RecordCounts& operator+=(const RecordCounts& other) {
    deleted += other.deleted;
    crcErrors += other.crcErrors;
    missingMarks += other.missingMarks;
    fmRecords += other.fmRecords;
    truncated += other.truncated;
    lengthMismatch += other.lengthMismatch;
    dataBytes += other.dataBytes;
    countChanges += other.countChanges;
    return *this;
  }
  RecordCounts& operator-=(const RecordCounts& other) {
    deleted -= other.deleted;
    crcErrors -= other.crcErrors;
    missingMarks -= other.missingMarks;
    fmRecords -= other.fmRecords;
    truncated -= other.truncated;
    lengthMismatch -= other.lengthMismatch;
    dataBytes -= other.dataBytes;
    countChanges -= other.countChanges;
    return *this;
  }
};

#endif  // INSPECT_RECORD_COUNTS_H_
