// Byte-for-byte copying of files and folder trees, appending one file to
// another, and stepping through the files of a folder. Paths are 8-bit
// texts; folders are joined to names with "/". Failures give a warning to
// the host and the result -1.
#pragma once

#include <cstdio>

#include "shared/ondara_api.h"

// The base folder that relative copies start from; set by the program.
extern ONDARA_API char BASE_DIRECTORY[900];

// 0 when every byte was copied, -1 (with a warning) when the source cannot be
// read or the destination cannot be written.
ONDARA_API int make_copy_file(const char* destination, const char* source);
ONDARA_API int copy_file_to_Diff_Dir(const char* name, const char* source_folder,
                                     const char* destination_folder);
ONDARA_API int copy_file_to_Diff_Dir_And_File(const char* source_folder, const char* source_name,
                                              const char* destination_folder,
                                              const char* destination_name);
// Appends every byte of the file at path to the open file: 0, or -1.
ONDARA_API int add_file(FILE* destination, const char* path);

// Copies the files of the source folder, then its sub-folders (not those
// whose names begin with "."), into the destination; returns 1. Entries that
// are neither plain files nor folders (devices, pipes, links to folders) are
// not copied.
ONDARA_API int copy_absolute_directory_from_to(const char* source, const char* destination);
// The same copy of the entries, files and folders alike, that keep takes by
// their names (the store's rule for a store folder); with no keep, as above.
ONDARA_API int copy_directory_kept_from_to(const char* source, const char* destination,
                                           bool (*keep)(const char* name));
ONDARA_API int copy_relative_directory_from_to(const char* source, const char* destination);

// next 0: starts a listing of the files of folder matching pattern ("*" and
// "?", case ignored) and returns the first as "folder/name"; non-zero: the
// next one. Null when there is none. Valid until the next call.
ONDARA_API char* get_a_file_fn(const char* folder, const char* pattern, int next);
