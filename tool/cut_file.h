// Cutting runs of sectors out of the selected disk into output files.

#ifndef TOOL_CUT_FILE_H_
#define TOOL_CUT_FILE_H_

// Reads `skip` + `length` bytes of the run of sectors from (track, c, h, r)
// with size code `n` into transferBuffer (see readRun()), prints
// "cutting ... NAME" and writes `length` bytes from offset `skip` to the file
// `name` in the current directory. Every byte a record supplies is kept, also
// after a sector that is missing or short; the bytes that no record supplies
// are zeros, with a warning on standard error, and sectors whose status marks
// a read error get a warning of their own. Returns true when records
// supplied every byte and the file was written in full. Requires
// skip + length <= kTransferBufferSize.
bool cutFile(const char* name, int track, int c, int h, int r, int n, int skip, int length);

// Makes every cut of extractionPlan() on the selected disk, going on after a
// failed one. Returns true when every cut succeeded. Needs the sector range
// R 1..16.
bool runExtractionPlan();

#endif  // TOOL_CUT_FILE_H_
