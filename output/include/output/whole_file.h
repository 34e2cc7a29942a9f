// Files written whole. The bytes go to a new hidden file beside the name
// (".NAME.XXXXXX", created exclusively, never through an existing name),
// reach the device, and only then take the name in one rename, so that
// whoever reads the name sees the old file or the whole new one, never a
// part, and a step that fails leaves the name as it was. Used by every
// command that writes files: d88cut's cuts, d88info's extracted files.
//
// Paths are UTF-8 on Windows (files are created and renamed by their UTF-16
// names there) and bytes as they are on POSIX.

#ifndef OUTPUT_WHOLE_FILE_H_
#define OUTPUT_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WholeFileRules {
  // A file the output must never be, under any name (also through a hard or
  // symbolic link): the image being read. Null for none.
  const char* notOver = nullptr;
  // Whether what is at the name already (a file, a symbolic link, a FIFO)
  // is replaced; it never is written through. When false, the write is
  // refused with kExists, also for a name taken while the bytes were
  // written.
  bool replace = true;
};

enum class WholeFileOutcome {
  kWritten,
  kExists,     // the name is taken and the rules keep it
  kIsInput,    // the name is `notOver`: "it is the image being read"
  kFailed,     // a step failed, or the name is a file this user could not
               // write in place (a read-only file, for anyone but root)
  kAbandoned,  // the WholeFileContent gave up; nothing was written
};

struct WholeFileResult {
  WholeFileOutcome outcome = WholeFileOutcome::kWritten;
  std::string reason;  // what went wrong, as a line's end: "No space left on device"
  bool written() const { return outcome == WholeFileOutcome::kWritten; }
};

// Writes the `length` bytes at `data` as the file `path`, by the rules. A
// regular file's permission bits pass to the new file (a new name gets 0666
// less the umask). No temporary file is left behind, also when SIGINT,
// SIGTERM or SIGHUP ends the run while it is written (the signal then ends
// the process as it would have).
WholeFileResult writeWholeFile(const std::string& path, const std::uint8_t* data,
                               std::size_t length, const WholeFileRules& rules);

// Appends `length` bytes to the file being written; false once a write has
// failed (the file is then not written, whatever follows).
using AppendBytes = std::function<bool(const std::uint8_t* data, std::size_t length)>;
// A file's bytes, supplied in pieces through `append`, so that a file made
// a part at a time needs no room for all of it. Returns true when all are
// supplied, false to abandon the file.
using WholeFileContent = std::function<bool(const AppendBytes& append)>;

// The same with the bytes supplied by `content`. A file abandoned by
// `content` is not written (kAbandoned); what the name held stays.
WholeFileResult writeWholeFile(const std::string& path, const WholeFileContent& content,
                               const WholeFileRules& rules);

// Many files written whole, by the same rules as writeWholeFile(), faster:
// each file's bytes go to its temporary file as add() is called and the
// device's writes of them begin; finish() then waits for each to reach the
// device and gives it its name, in the order added. Waiting for writes that
// overlap, rather than for one file's before the next is written, is
// several times faster for many small files. At most
// WholeFileBatch::kMostPending files wait at once: add() finishes those
// first when one more comes. Whatever is not finished when the batch ends
// is removed.
class WholeFileBatch {
 public:
  static constexpr std::size_t kMostPending = 32;

  WholeFileBatch() = default;
  WholeFileBatch(const WholeFileBatch&) = delete;
  WholeFileBatch& operator=(const WholeFileBatch&) = delete;
  ~WholeFileBatch();

  // Writes the bytes for `path` to a temporary file beside it. A result that
  // is not written (the name taken, the image, a step that failed) is the
  // file's own; a written one says only that the bytes are waiting, and
  // finish() says the rest. Earlier files may be finished first, their
  // results kept for finish().
  WholeFileResult add(const std::string& path, const std::uint8_t* data, std::size_t length,
                      const WholeFileRules& rules);

  // Flushes and renames the waiting files; returns a result for each file
  // whose add() was written, in the order added, since the last finish().
  std::vector<WholeFileResult> finish();

 private:
  struct Pending {
    std::string temporary, path;
    bool replace = true;
  };
  void flushPending();
  std::vector<Pending> pending_;
  std::vector<WholeFileResult> done_;
};

#endif  // OUTPUT_WHOLE_FILE_H_
