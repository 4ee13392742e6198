// Production statistics: the statistics window (an hour, a day, a week or a
// month, optionally cut into sub-periods), its bar graph and table on the
// History tab, and the same table as HTML and CSV reports built from the
// snippet files of the installation.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/pallet_design/production_records.h"
#include "platform/vcl/screen_controls.h"

extern int stats_mode;  // 0 hour, 1 day, 2 week, 3 month
extern double stats_start, stats_end, stats_length, stats_step;
extern int stats_subdivide;

// Output kinds of the table.
constexpr int STATS_SCREEN = 0;
constexpr int STATS_HTML = 1;
constexpr int STATS_CSV = 2;
// The conversions of a text set as a report key: none (the screen), HTML
// text, a CSV field of the reports' separator.
constexpr int REPORT_HTML_TEXT = 1;
constexpr int REPORT_CSV_FIELD = 2;
constexpr char REPORT_CSV_SEPARATOR = ';';

struct sReport_Key {
  char key[60];
  char value[900];
};
constexpr int MAX_REPORT_KEYS = 20;
extern S0buffer report_keys;

void stats_time_now(int mode);
void set_stats_window_start(double x, int mode);
void show_production_stats();
// The window's end by its mode and start, as show_production_stats sets it.
double stats_window_end(double start, int mode);
void draw_stats_graph(TRChart* chart, double start, double end);
void draw_stats_window_bars(double t, double step, intptr_t chart);
void fill_stats_table(double start, double end, int kind);
void emit_stats_window_rows(double t, double step, intptr_t kind);
void format_stats_window_text(char* text, double from, double to);
int record_colour(const sProd_Record* record);
const char* format_rate_per_minute(double rate);

// Asks for a report name and writes both reports: -1 cancelled, -2 a name
// that is not a plain folder name, -3 the report folder could not be made
// (or exists already), else the CSV writer's result. Every refusal and
// failure is told to the operator.
int save_stats_report();
// The report of that name in "<working>/../reports/<name>/": 0 written, -1 when the
// file could not be written.
int write_stats_html(const char* name);
int write_stats_csv(const char* name);
// A report name is one plain folder name: not empty, not "." or "..", no
// "/" or "\", no control characters.
bool plain_report_name(const char* name);

void set_report_key(const char* key, const char* value, int conversion);
void set_row_cell_key(int column, const char* text, int conversion);
void set_row_cell_number(int column, int value, int conversion);
void clear_row_cell_keys();
void substitute_report_keys(const char* in, char* out);
void emit_snippet(const char* name, FILE* file, int kind);
