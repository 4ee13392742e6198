// Whether files and folders exist. Paths may use "\" or "/" and the wildcards
// "*" and "?"; a name that does not exist as written is looked up again
// without regard to case, as the cell's Windows-made configuration expects.
#pragma once

#include "shared/ondara_api.h"

ONDARA_API int file_exist_qn(const char* path);
ONDARA_API int dir_exist_qn(const char* path);
ONDARA_API const char* is_such_Dir(const char* path);
// The entry the path names, as written or else without regard to case, into
// out (at most size - 1 characters): 1 when one exists; otherwise 0 and out
// holds the path as given.
ONDARA_API int existing_path(const char* path, char* out, int size);
// 1 when the path has no wildcards, brackets or backslashes: where it exists
// as written, existing_path gives it unchanged.
ONDARA_API int is_plain_path(const char* path);
