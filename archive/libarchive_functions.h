// The table of libarchive's functions that ImageArchive calls, filled when
// libarchive is loaded at run time (archive_library_posix.cpp). Each entry
// has the type of libarchive's own declaration in <archive.h>, so that every
// call through the table is checked against libarchive's headers as a call
// to the function itself would be. The loader's list must name each entry,
// which it checks.

#ifndef ARCHIVE_LIBARCHIVE_FUNCTIONS_H_
#define ARCHIVE_LIBARCHIVE_FUNCTIONS_H_

#include <archive.h>
#include <archive_entry.h>

struct LibArchiveFunctions {
  decltype(&::archive_read_new) archive_read_new = nullptr;
  decltype(&::archive_read_support_filter_all) archive_read_support_filter_all = nullptr;
  decltype(&::archive_read_support_format_all) archive_read_support_format_all = nullptr;
  decltype(&::archive_read_support_format_raw) archive_read_support_format_raw = nullptr;
  decltype(&::archive_read_open_filename) archive_read_open_filename = nullptr;
  decltype(&::archive_read_open_memory) archive_read_open_memory = nullptr;
  decltype(&::archive_read_next_header) archive_read_next_header = nullptr;
  decltype(&::archive_read_data) archive_read_data = nullptr;
  decltype(&::archive_read_data_skip) archive_read_data_skip = nullptr;
  decltype(&::archive_read_free) archive_read_free = nullptr;
  decltype(&::archive_error_string) archive_error_string = nullptr;
  decltype(&::archive_errno) archive_errno = nullptr;
  decltype(&::archive_format) archive_format = nullptr;
  decltype(&::archive_filter_count) archive_filter_count = nullptr;
  decltype(&::archive_filter_bytes) archive_filter_bytes = nullptr;
  decltype(&::archive_entry_filetype) archive_entry_filetype = nullptr;
  decltype(&::archive_entry_hardlink) archive_entry_hardlink = nullptr;
  decltype(&::archive_entry_is_encrypted) archive_entry_is_encrypted = nullptr;
  decltype(&::archive_entry_pathname) archive_entry_pathname = nullptr;
  decltype(&::archive_entry_pathname_utf8) archive_entry_pathname_utf8 = nullptr;
  decltype(&::archive_entry_size) archive_entry_size = nullptr;
  decltype(&::archive_entry_size_is_set) archive_entry_size_is_set = nullptr;
};

#endif  // ARCHIVE_LIBARCHIVE_FUNCTIONS_H_
