// A library that stands in for libarchive with all but one of the functions
// the tools call (archive_entry_size_is_set is missing), so that the tests
// see a library that loads yet lacks a function refused whole. Built as
// libarchive.so.13 in a folder of its own, it is found in libarchive's place
// through LD_LIBRARY_PATH. None of these is ever called.

extern "C" {
void archive_read_new() {}
void archive_read_support_filter_all() {}
void archive_read_support_format_all() {}
void archive_read_support_format_raw() {}
void archive_read_open_filename() {}
void archive_read_open_memory() {}
void archive_read_next_header() {}
void archive_read_data() {}
void archive_read_data_skip() {}
void archive_read_free() {}
void archive_error_string() {}
void archive_errno() {}
void archive_format() {}
void archive_filter_count() {}
void archive_filter_bytes() {}
void archive_entry_filetype() {}
void archive_entry_hardlink() {}
void archive_entry_is_encrypted() {}
void archive_entry_pathname() {}
void archive_entry_pathname_utf8() {}
void archive_entry_size() {}
}
