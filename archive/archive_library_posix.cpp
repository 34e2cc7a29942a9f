// ArchiveLibrary on POSIX systems: libarchive opened with dlopen() by its
// versioned soname and its functions looked up with dlsym(), all of them or
// none, so that the tools need libarchive only for the files that need it.

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "archive/archive_library.h"
#include "libarchive_functions.h"

namespace {

// libarchive's soname since 3.0: its ABI, which the table's types are
// written against.
constexpr char kLibArchiveSoname[] = "libarchive.so.13";

// What the tools say when it can't be loaded, before the loader's reason.
constexpr char kFailure[] = "cannot read archives without libarchive (Debian: libarchive13): ";

// Looks up `name` in the library `handle` into `*slot`; false when it isn't
// there, with the loader's reason in `*why` unless it holds one already.
template <typename Function>
bool lookUp(void* handle, const char* name, Function* slot, std::string* why) {
  void* address = dlsym(handle, name);
  if (address == nullptr) {
    const char* reason = dlerror();
    if (why->empty()) *why = reason != nullptr ? reason : std::string(name) + " is missing";
    return false;
  }
  // POSIX gives functions' addresses as object pointers.
  static_assert(sizeof(address) == sizeof(*slot), "a function pointer is an object pointer");
  std::memcpy(slot, &address, sizeof(*slot));
  return true;
}

// Fills `*table` from the library `handle`; false when a function is
// missing, with the loader's reason for the first one in `*why`.
bool lookUpAll(void* handle, LibArchiveFunctions* table, std::string* why) {
  // Each entry is looked up by its own name.
#define D88_LOOK_UP(function) lookUp(handle, #function, &table->function, why)
  const bool found[] = {
      D88_LOOK_UP(archive_read_new),
      D88_LOOK_UP(archive_read_support_filter_all),
      D88_LOOK_UP(archive_read_support_format_all),
      D88_LOOK_UP(archive_read_support_format_raw),
      D88_LOOK_UP(archive_read_open_filename),
      D88_LOOK_UP(archive_read_open_memory),
      D88_LOOK_UP(archive_read_next_header),
      D88_LOOK_UP(archive_read_data),
      D88_LOOK_UP(archive_read_data_skip),
      D88_LOOK_UP(archive_read_free),
      D88_LOOK_UP(archive_error_string),
      D88_LOOK_UP(archive_errno),
      D88_LOOK_UP(archive_format),
      D88_LOOK_UP(archive_filter_count),
      D88_LOOK_UP(archive_filter_bytes),
      D88_LOOK_UP(archive_entry_filetype),
      D88_LOOK_UP(archive_entry_hardlink),
      D88_LOOK_UP(archive_entry_is_encrypted),
      D88_LOOK_UP(archive_entry_pathname),
      D88_LOOK_UP(archive_entry_pathname_utf8),
      D88_LOOK_UP(archive_entry_size),
      D88_LOOK_UP(archive_entry_size_is_set),
  };
#undef D88_LOOK_UP
  // Every entry of the table is in the list above.
  static_assert(
      sizeof(found) / sizeof(found[0]) * sizeof(void (*)()) == sizeof(LibArchiveFunctions),
      "each function of the table is looked up");
  return std::all_of(std::begin(found), std::end(found), [](bool one) { return one; });
}

}  // namespace

bool archivesReadable() { return true; }

ArchiveLibrary::ArchiveLibrary() : ArchiveLibrary(kLibArchiveSoname) {}

ArchiveLibrary::ArchiveLibrary(const char* soname) {
  // RTLD_NODELETE keeps libarchive and what it links mapped once loaded, so
  // that a program that loads it for each archive (the fuzz target) maps
  // them once, and no handler they registered outlives their code.
  handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* reason = dlerror();
    why =
        std::string(kFailure) + (reason != nullptr ? reason : "cannot load " + std::string(soname));
    return;
  }
  auto functions = std::make_unique<LibArchiveFunctions>();
  std::string reason;
  if (!lookUpAll(handle, functions.get(), &reason)) {
    why = kFailure + reason;
    dlclose(handle);
    handle = nullptr;
    return;
  }
  table = std::move(functions);
}

ArchiveLibrary::~ArchiveLibrary() {
  if (handle != nullptr) dlclose(handle);
}

bool ArchiveLibrary::loaded() const { return table != nullptr; }

const std::string& ArchiveLibrary::failure() const { return why; }

const LibArchiveFunctions* ArchiveLibrary::functions() const { return table.get(); }
