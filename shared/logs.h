// Plain-text and CSV log files in the logs folder beside the working folder
// ("<working>/../logs/<name>.TXT" or ".CSV"). CSV rows carry the date and the
// time in their first two cells, then one cell per named column.
#pragma once

#include <cstdio>

#include "shared/lang_text.h"
#include "shared/ondara_api.h"
#include "shared/text_utils.h"

// Flags of a log.
constexpr int LOG_CSV = 0x2;        // extension "CSV", else "TXT"
constexpr int LOG_KEEP_OPEN = 0x4;  // open_log leaves the file open
constexpr int LOG_NO_OPEN = 0x8;    // open_log does not touch the file
constexpr int LOG_DATED = 0x10;  // the file name carries the date; a new file starts with a header

// Column value types.
constexpr int CSV_TEXT = 0;   // char*
constexpr int CSV_INT = 1;    // int*
constexpr int CSV_FLOAT = 2;  // float*

struct ONDARA_API sLog {
  char name[80];
  int flags;
  char path[TEXT_SIZE];
  FILE* file;
  int spare;
  sLangText* column_names;  // their texts are the header
  int column_count;
  const void** values;  // per column, the value to write, or null
  int* types;
  int capacity;  // length of values and types

  // Each returns 0 on success and -1 when the file could not be opened or
  // written (a trace line "Log Open Fail" and the path say so). The logs
  // folder is made when it is missing.
  int open_log(const char* log_name);
  int open_log(const char* log_name, int log_flags);
  void close_log();
  void create_full_file_name(const char* log_name);
  void update_full_file_name();
  int append_to_log(const char* text);

  void register_csv_cols(sLangText* names, int n);
  void csv_newline();
  void csv_data_str(int i, const char* text);
  void csv_data_int(int i, int* value);
  void csv_data_float(int i, float* value);
  // Writes one row from the column values, which are read now.
  int append_to_csv();
  // Writes one row of the given texts; no header, no dated name.
  int append_to_csv(const char* const* texts, int n);
};

extern ONDARA_API sLog vLog_Init;

ONDARA_API int log_open(sLog* log, const char* unused);
ONDARA_API void log_close(sLog* log);
// Writes a line to a log whose file is open; nothing when it is not.
ONDARA_API void log_adds(sLog* log, const char* text);
