// Cutting runs of sectors out of the selected disk into output files.

#ifndef TOOL_CUT_FILE_H_
#define TOOL_CUT_FILE_H_

// Reads `skip` + `length` bytes of the run of sectors from (track, c, h, r)
// with size code `n` into transferBuffer, prints "cutting ... NAME" and
// writes `length` bytes from offset `skip` to the file `name` in the current
// directory. Bytes that the run can't supply (a sector missing or short) are
// written as zeros, with a warning on standard error. Returns true when the
// whole run was read and the file written in full. Requires
// skip + length <= kTransferBufferSize.
bool cutFile(const char* name, int track, int c, int h, int r, int n, int skip, int length);

// Makes every cut of extractionPlan() on the selected disk, going on after a
// failed one. Returns true when every cut succeeded. Needs the sector range
// R 1..16.
bool runExtractionPlan();

#endif  // TOOL_CUT_FILE_H_
