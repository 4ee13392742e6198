/*
 * Builds a log's path from its name and flags, then writes text lines or CSV rows there. An
 * undated log needs its path built before the first append, while the column row writer rebuilds a
 * dated one for each row. An append opens, writes and closes the file in one call. Column values
 * are kept as pointers and read only when a row is written.
 */
#include "shared/logs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "shared/folders.h"
#include "shared/library_trace.h"
#include "shared/report_text.h"
#include "shared/ring_buffer.h"

sLog vLog_Init = {"x.log", 0, {}, nullptr, 0, nullptr, 0, nullptr, nullptr, 0};

namespace {

tm local_now() {
  const time_t now = time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

// The logs folder is made on first use, so a fresh installation logs too.
void make_parent_folder(const char* path) {
  // With an error code passed, a folder that cannot be made does not throw here; it shows up as
  // the failed fopen that follows.
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
}

FILE* open_for(const char* path, const char* mode) {
  make_parent_folder(path);
  FILE* f = fopen(path, mode);
  if (f == nullptr) {
    dll_trace_text("Log Open Fail", path);
    dll_trace_text("Log Open Error", strerror(errno));
  }
  return f;
}

bool exists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}

// tm counts months from 0 and years from 1900, so 5 March 2024 at 9:05:07 gives
// "5/3/2024,9:05:07,".
void write_stamp(FILE* f, const tm& t) {
  fprintf(f, "%d/%d/%04d,", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  fprintf(f, "%d:%02d:%02d,", t.tm_hour, t.tm_min, t.tm_sec);
}

// Closes the file and reports whether everything written reached it.
int finish(FILE*& f) {
  // ferror has to be asked while the file is still open. Buffered text may be written out only in
  // fclose, so its result counts too.
  const bool failed = ferror(f) != 0;
  const bool close_failed = fclose(f) != 0;
  f = nullptr;
  return (failed || close_failed) ? -1 : 0;
}

}  // namespace

void sLog::update_full_file_name() {
  char file_name[TEXT_SIZE];
  if (flags & LOG_DATED) {
    const tm t = local_now();
    // %2d pads one-digit days and months with a blank: name "run" on 5 March 2024 gives "run  5-
    // 3-2024".
    snprintf(file_name, sizeof file_name, "%s %2d-%2d-%d", name, t.tm_mday, t.tm_mon + 1,
             t.tm_year + 1900);
  } else {
    str_set(file_name, name, sizeof file_name);
  }
  // Before the program has set its working folder, the current folder stands in.
  const char* working = WORKING_DIRECTORY[0] ? WORKING_DIRECTORY : ".";
  const int n = snprintf(path, sizeof path, "%s/../logs/%s.%s", working, file_name,
                         (flags & LOG_CSV) ? "CSV" : "TXT");
  if (n >= static_cast<int>(sizeof path)) dll_trace_text("Log Path Cut", path);
}

void sLog::create_full_file_name(const char* log_name) {
  str_set(name, log_name ? log_name : "", sizeof name);
  update_full_file_name();
}

int sLog::open_log(const char* log_name) {
  create_full_file_name(log_name);
  if (flags & LOG_NO_OPEN) return 0;
  close_log();
  // Mode "w" empties an existing file; without LOG_KEEP_OPEN it is then closed at once, and the
  // appends reopen it.
  file = open_for(path, "w");
  if (file == nullptr) return -1;
  dll_trace_text("### Open Log", path);
  if (flags & LOG_KEEP_OPEN) return 0;
  return finish(file);
}

int sLog::open_log(const char* log_name, int log_flags) {
  // The flags come first because the path built in open_log depends on LOG_DATED and LOG_CSV.
  flags = log_flags;
  return open_log(log_name);
}

void sLog::close_log() {
  if (file != nullptr) {
    fclose(file);
    file = nullptr;
  }
}

int sLog::append_to_log(const char* text) {
  close_log();  // a kept-open file would otherwise be lost, still open
  file = open_for(path, "a");
  if (file == nullptr) return -1;
  fprintf(file, "%s\n", text ? text : "");
  return finish(file);
}

// The names array is kept by pointer, so it must outlive its use in the header. The value arrays
// only grow: going from 4 to 6 columns copies 4 entries.
void sLog::register_csv_cols(sLangText* names, int n) {
  column_names = names;
  column_count = n;
  if (n <= capacity) return;
  void* new_values = nullptr;
  void* new_types = nullptr;
  // Both new arrays are obtained before the old ones are released, so a failure leaves the old
  // pair usable.
  if (check_jelly("Log Values", &new_values, n, sizeof(void*)) != 0 ||
      check_jelly("Log Types", &new_types, n, sizeof(int)) != 0) {
    std::free(new_values);
    std::free(new_types);
    column_count = capacity;  // keep only the columns there is room for
    return;
  }
  if (capacity > 0) {
    memcpy(new_values, values, sizeof(void*) * capacity);
    memcpy(new_types, types, sizeof(int) * capacity);
  }
  std::free(values);
  std::free(types);
  values = static_cast<const void**>(new_values);
  types = static_cast<int*>(new_types);
  capacity = n;
}

void sLog::csv_newline() {
  for (int i = 0; i < capacity; i++) {
    values[i] = nullptr;
    types[i] = CSV_TEXT;
  }
}

namespace {
void set_column(sLog* log, int i, const void* value, int type) {
  if (i < 0 || i >= log->capacity) return;
  log->values[i] = value;
  log->types[i] = type;
}
}  // namespace

void sLog::csv_data_str(int i, const char* text) { set_column(this, i, text, CSV_TEXT); }
void sLog::csv_data_int(int i, int* value) { set_column(this, i, value, CSV_INT); }
void sLog::csv_data_float(int i, float* value) { set_column(this, i, value, CSV_FLOAT); }

int sLog::append_to_csv() {
  bool header_due = false;
  if (flags & LOG_DATED) {
    update_full_file_name();
    // Asked before opening, since mode "a" creates a missing file. With the path just rebuilt, a
    // change of date leads to a new file.
    header_due = !exists(path);
  }
  const tm t = local_now();
  close_log();
  file = open_for(path, "a");
  if (file == nullptr) return -1;
  const int columns = column_count < capacity ? column_count : capacity;
  if (header_due && column_names != nullptr && column_count > 0) {
    fputs(",,", file);
    for (int i = 0; i < column_count; i++)
      fprintf(file, "%s,", csv_field(column_names[i].text, ',').c_str());
    fputc('\n', file);
  }
  write_stamp(file, t);
  for (int i = 0; i < columns; i++) {
    // A null value leaves its cell empty, but the comma is still written so that later columns
    // stay in place.
    if (values[i] != nullptr) {
      switch (types[i]) {
        case CSV_INT:
          fprintf(file, "%d", *static_cast<const int*>(values[i]));
          break;
        case CSV_FLOAT:
          fprintf(file, "%7.2f", *static_cast<const float*>(values[i]));
          break;
        default:
          // A text with a comma, a quote or a line end is one quoted field.
          fputs(csv_field(static_cast<const char*>(values[i]), ',').c_str(), file);
      }
    }
    fputc(',', file);
  }
  fputc('\n', file);
  return finish(file);
}

int sLog::append_to_csv(const char* const* texts, int n) {
  const tm t = local_now();
  close_log();
  file = open_for(path, "a");
  if (file == nullptr) return -1;
  write_stamp(file, t);
  for (int i = 0; i < n && texts != nullptr; i++) fprintf(file, "%s,", csv_field(texts[i], ',').c_str());
  fputc('\n', file);
  return finish(file);
}

int log_open(sLog* log, const char*) {
  if (log == nullptr) return -1;
  // open_log copies its argument into name, so the name is passed from a separate buffer rather
  // than copied onto itself.
  char stored[sizeof log->name];
  str_set(stored, log->name, sizeof stored);
  return log->open_log(stored);
}

void log_close(sLog* log) {
  if (log) log->close_log();
}

void log_adds(sLog* log, const char* text) {
  // open_log leaves the file open only with LOG_KEEP_OPEN, and an append closes it, after which
  // lines are dropped here until the log is opened again.
  if (log == nullptr || log->file == nullptr) return;
  fprintf(log->file, "%s\n", text ? text : "");
  fflush(log->file);  // readable by others, and kept should the program end
  dll_trace_text("As Log", text);
}
