// Names that come from inside an image (a disk's file names, an archive's
// member names) or from the user's files, made into names a file can have
// in a folder on any system: one path component that can't leave the
// folder, reach a terminal as a control, or name a Windows device.

#ifndef OUTPUT_SAFE_NAME_H_
#define OUTPUT_SAFE_NAME_H_

#include <set>
#include <string>

// `name`, UTF-8, as one safe file name: each separator ('/', '\\'), each
// character Windows refuses in a name (: * ? " < > |), each control (C0,
// DEL, C1) and each bidirectional control (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069) becomes '_', and so do the dots and
// spaces that end it (Windows drops them), so that "." and ".." can't be
// given; a Windows device name (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9,
// with or without an extension, in any case) gets a '_' in front; nothing
// gives "_". A byte that is not part of valid UTF-8 becomes '_' too.
std::string safeFileName(const std::string& name);

// The names given out in one folder, kept distinct as Windows and macOS
// compare names (ASCII letters in either case are one name).
class DistinctNames {
 public:
  // `safe` itself when no name given out before is the same, else with
  // "~2", "~3", ... before its extension: "GAME~2.BAS".
  std::string take(const std::string& safe);

 private:
  std::set<std::string> taken_;  // folded to lower case
};

#endif  // OUTPUT_SAFE_NAME_H_
