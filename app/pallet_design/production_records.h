// Production records: what the palletising lines produce, collected from the
// robots' counters and from single "produced" events, kept in a pending list
// and appended to one day file per calendar day by the task "Record"; the
// robot counters already turned into records are kept in
// "Robot_Counters.txt" so that a restart does not count them again; the day
// files are read back window by window for the statistics.
#pragma once

#include <cstdint>
#include <ctime>

#include "app/cell/app_setup.h"  // history_setup_item
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

// Date-times count days since 30 December 1899 00:00, local time, the time
// of day being the fraction (0.5 is noon).

struct sProd_Record {
  char name[50];      // product or pattern name
  char category[50];  // the pattern's "Pall_Cat:"
  int32_t keys[10];   // [0] line, [1] source, [2] kind (1), the rest 0
  int32_t units;
  int32_t pallets;
  double first;  // date-time of the earliest event merged in
  double last;   // date-time of the latest event merged in
  double rate;   // units per day between first and last; only set on reading
};

struct sLine_Counters {
  int32_t pallets;
  int32_t units;
};

// Distinct records kept between two flushes.
constexpr int PENDING_CAPACITY = 100;
constexpr int STATS_CAPACITY = 100;
// A day-file line carries at most this many records and stays below the
// 900 characters a reader takes of a line.
constexpr int DAY_LINE_RECORDS = 10;
constexpr int DAY_LINE_LIMIT = 899;

// A fixed list: its records lie behind its header.
extern S0buffer& pending_production;
extern double pending_flush_time;
extern S0buffer stats_records;
extern sLine_Counters robot_line_counters[30];
// Field keys of the history set-up item.
extern const char* const HISTORY_COLLECT_SIGNALS;
extern const char* const HISTORY_COLLECT_ROBOT;
extern const char* const HISTORY_POLL_MINS;

// The wall clock for date_time_now: null reads the system clock; tests set
// it to fixed moments; production_clock_ms adds milliseconds to its second
// (the system clock has them).
extern time_t (*production_clock)();
extern int production_clock_ms;

// Gives the group "historys" its fields and callback; before the groups load.
void register_history_group();
long historys_Gui_FN(const char* text, long code, sUser* item);

void register_production_tasks();
int record_production(int line, int source, int units, int pallets);
int record_production_for_line(int line, int units, int pallets);
int record_production_for_source(int source, int units, int pallets);
int count_produced_if_enabled(int line);
// 0 when the record was merged or kept, -1 when the pending list is full and
// the record was not kept.
int queue_production_record(const sProd_Record* record);
// The flush: one line (or more, when more records are pending than one line
// carries) appended to the day file. 0 written, -1 when the file could not
// be opened (the records wait for the next flush).
int write_production_day_file();
int poll_robot_counters();
int poll_robot_line(int line);
// The exit function: the pending records, when there are any, go to the
// day file (nothing is appended when none wait).
int write_pending_production_at_exit();
void store_robot_line_counters(int line, int pallets, int units);
void reset_robot_line_counters(int line);
// Both files: "Pending_Production.txt" (the counters and the records
// pending, written first) and "Robot_Counters.txt".
int write_robot_counters();
// Robot_Counters.txt, then the pending records a stop before the flush left
// in Pending_Production.txt, queued again unless their day file holds them.
int read_robot_counters();
// Forgets the names each source's production is booked under: until its
// line is initialised again it books under the names the line shows.
void forget_counted_names();
// The names each source's production is booked under since its line's last
// initialisation, kept in "<working>/Misc_Vars/Counted_Names.txt" (one line
// "Counted_Names:<source>:<product>:<pattern>:<category>" a source, the
// names as the day file holds them), so that a restart books on under them.
// read_robot_counters reads them back.
int write_counted_names();
int read_counted_names();
using Stats_Window_FN = void (*)(double start, double step, intptr_t user);
int read_production_windows(double start, double end, double step, Stats_Window_FN callback,
                            intptr_t user);
void clear_stats_records();
double date_time_now();
// The local date-time of a moment of the system clock.
double local_date_time(time_t when);

// The folders: "<working>/../production" and "<working>/Misc_Vars".
void production_folder(char* out, int size);
void robot_counters_folder(char* out, int size);
// A name or category as the day file holds it: the characters that separate
// groups and fields there (",", ":", "[", "]", "<", ">", "(", ")") and "%"
// itself as "%" and two hexadecimal digits; and back.
void encode_day_text(const char* text, char* out, int size);
void decode_day_text(const char* text, int length, char* out, int size);
