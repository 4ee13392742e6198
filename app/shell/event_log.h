// The event log: one text line per event (log-ons, robot traffic, alarms,
// batch movements, production, software errors), appended to the general
// log and the production log, the general log cut back hourly to the set-up's
// "Log_Days:", and the Logs tab that shows it filtered by category.
#pragma once

#include <cstdint>

#include "platform/vcl/vcl.h"
#include "shared/lang_text_record.h"
#include "shared/store_item.h"

constexpr int NUM_LOG_TYPES = 27;
constexpr int LOG_SUBJECT_SIZE = 80;
constexpr int LOG_TEXT_SIZE = 250;
constexpr int LOG_LINE_SIZE = 900;

// Event types other code names.
constexpr int EV_COM_ERRORS = 7;
constexpr int EV_USER_ON = 8;
constexpr int EV_USER_OFF = 9;
constexpr int EV_ALARM_ON = 10;
constexpr int EV_ALARM_OFF = 11;
constexpr int EV_LOT_WARNING = 13;
constexpr int EV_PRODUCTION = 14;
constexpr int EV_SOFTWARE_ERROR = 22;

// Category bits of log_category_mask.
constexpr int LOG_CAT_COM = 0x1;
constexpr int LOG_CAT_LOTS = 0x2;
constexpr int LOG_CAT_ALARMS = 0x8;
constexpr int LOG_CAT_USERS = 0x10;
constexpr int LOG_CAT_ROBOT = 0x100;

struct sLog_Event {
  int type;
  char subject[LOG_SUBJECT_SIZE];
  int32_t value;
  char text_a[LOG_TEXT_SIZE];
  char text_b[LOG_TEXT_SIZE];
};

// Block "LOG": the type names, the grid's column titles, the file titles.
extern sLangText Log_Types[NUM_LOG_TYPES];
extern sLangText Log_Columns[7];
extern sLangText Log_Files[2];
// The categories the Logs tab shows; 0 shows nothing.
extern int log_category_mask;

int write_log_event(const sLog_Event* event);
void log_event_value(int type, const char* subject, long value, const char* text_a, const char* text_b);
void log_event_subject(int type, const char* subject, const char* text_b);
void log_event_subject_texts(int type, const char* subject, const char* text_a, const char* text_b);
void log_event_texts(int type, const char* text_a, const char* text_b);
void log_event_texts_b(int type, const char* text_a, const char* text_b);
void log_software_error(const char* text_a, const char* text_b);
// The warning and a software-error event, the event only when the warning
// was shown (see warn_of_log_file).
void report_log_failure(const char* message, const char* detail);

// A log file that cannot be written keeps its newest lines (up to
// LOG_HELD_LINES, each line given up beyond counted) until a later event or
// the task "Held Log Lines" can write them, the count of those given up first.
constexpr size_t LOG_HELD_LINES = 1000;
constexpr double LOG_WARNING_GAP_MS = 60000;
// The warning about a log file on the message line, at most once in
// LOG_WARNING_GAP_MS for a path, never in a box that holds the tick; true
// when it was shown.
bool warn_of_log_file(const char* message, const char* path);
int held_log_lines(int n);
long lost_log_lines(int n);
// Forgets the held lines, their counts and the times of the warnings.
void forget_held_log_lines();

// "<working folder>/../logs/log.txt" for 0, ".../production.txt" for 1.
char* log_file_path(int n);

// The hour stamp that pruning compares: 30 days a month, 360 a year.
long log_hour_stamp(int year, int month, int day, int hour);
// Cuts a log file back: lines before the first one within days x 24 hours of
// the stamp now are dropped. 0, or -1 when the file cannot be read or the
// new one written (the old file then stays as it was).
int prune_log_file(const char* path, int days, long now);
// The task "Prune Log": the general log by "Log_Days:" of the set-up.
int prune_log();

// The category bits of a type; unknown types are batch movements.
int log_type_category(int type);
// Whether a log line's type is in the mask.
bool log_line_passes(const char* line, int mask);
// Fills the grid with the lines of file n that pass log_category_mask, the
// newest in row 1; the number of lines shown, or -1 when unreadable.
int fill_log_grid(int n, TStringGrid* grid);

void wake_up_log();
// The type names, column headings and file names in the current language;
// they point into the language table, so a language change calls it first.
void translate_event_log_texts();

// The last production event (type 14) of that subject in the production
// log: 0, or -1 with an empty event when there is none.
int find_last_production_event(sLog_Event* event, const char* subject);
// "<run number>-<counter>", the counter counting calls from 0.
void make_run_event_id(char* output);
void register_event_grid_menu();
