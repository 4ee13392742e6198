#include "app/shell/event_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/shell/basics.h"
#include "app/shell/development_menus.h"
#include "app/shell/link_icons.h"
#include "app/shell/message_line.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace_format.h"
#include "platform/vcl/screen_controls.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

sLangText Log_Types[NUM_LOG_TYPES] = {
    {"ev_send_rs", "ev_send_rs"},
    {"ev_get_rs", "ev_get_rs"},
    {"ev_ext_req", "ev_ext_req"},
    {"ev_ext_download", "ev_ext_download"},
    {"ev_send_dde", "ev_send_dde"},
    {"ev_get_dde", "ev_get_dde"},
    {"ev_set_io", "ev_set_io"},
    {"ev_com_errors", "ev_com_errors"},
    {"ev_user_on", "ev_user_on"},
    {"ev_user_off", "ev_user_off"},
    {"ev_alarm_on", "ev_alarm_on"},
    {"ev_alarm_off", "ev_alarm_off"},
    {"ev_warning", "ev_warning"},
    {"ev_lot_warning", "ev_lot_warning"},
    {"ev_production", "ev_production"},
    {"ev_param", "ev_param"},
    {"ev_robot_bring_pall", "ev_robot_bring_pall"},
    {"ev_robot_bring_paper", "ev_robot_bring_paper"},
    {"ev_robot_bring_boxs", "ev_robot_bring_boxs"},
    {"ev_robot_state_3", "ev_robot_state_3"},
    {"ev_robot_state_4", "ev_robot_state_4"},
    {"ev_robot_state_5", "ev_robot_state_5"},
    {"ev_software_error", "ev_software_error"},
    {"ev_lot_enters", "ev_lot_enters"},
    {"ev_lot_categorised", "ev_lot_categorised"},
    {"ev_lot_to_conveyor", "ev_lot_to_conveyor"},
    {"ev_lot_picked_robot", "ev_lot_picked_robot"},
};
sLangText Log_Columns[7] = {{"Date", "Date"},         {"Time", "Time"},
                            {"Event Type", "Event Type"}, {"LOT ID", "LOT ID"},
                            {"Line", "Line"},         {"Details A", "Details A"},
                            {"Details B", "Details B"}};
sLangText Log_Files[2] = {{"General", "General"}, {"Production", "Production"}};
int log_category_mask = 0;

namespace {

const int type_categories[NUM_LOG_TYPES] = {
    LOG_CAT_COM,   LOG_CAT_COM,   LOG_CAT_LOTS,  LOG_CAT_LOTS,  LOG_CAT_COM,    LOG_CAT_COM,
    LOG_CAT_COM,   LOG_CAT_COM | LOG_CAT_ALARMS, LOG_CAT_USERS, LOG_CAT_USERS,  LOG_CAT_ALARMS,
    LOG_CAT_ALARMS, LOG_CAT_ALARMS, LOG_CAT_LOTS | LOG_CAT_ALARMS, LOG_CAT_LOTS, LOG_CAT_USERS,
    LOG_CAT_ROBOT, LOG_CAT_ROBOT, LOG_CAT_ROBOT, LOG_CAT_LOTS,  LOG_CAT_LOTS,   LOG_CAT_LOTS,
    LOG_CAT_ALARMS, LOG_CAT_LOTS, LOG_CAT_LOTS,  LOG_CAT_LOTS,  LOG_CAT_LOTS,
};

const int grid_widths[7] = {70, 45, 110, 200, 80, 240, 600};

// A field's text as written: "|", CR and LF would let outside text (robot
// messages, DDE, the external link) add fields or forge whole lines, so they
// become blanks.
void copy_field(char* out, const char* text, int size) {
  str_set(out, text ? text : "", size);
  for (char* p = out; *p; ++p)
    if (*p == '|' || *p == '\r' || *p == '\n') *p = ' ';
}

sLog_Event make_event(int type, const char* subject, long value, const char* a, const char* b) {
  sLog_Event e{};
  e.type = type;
  copy_field(e.subject, subject, LOG_SUBJECT_SIZE);
  e.value = static_cast<int32_t>(value);
  copy_field(e.text_a, a, LOG_TEXT_SIZE);
  copy_field(e.text_b, b, LOG_TEXT_SIZE);
  return e;
}

const char* type_name(int type) {
  return type >= 0 && type < NUM_LOG_TYPES && Log_Types[type].text ? Log_Types[type].text : "";
}

// The fields of a line between its "|", empty ones kept; the line end dropped.
std::vector<std::string> line_fields(const char* line) {
  std::vector<std::string> fields(1);
  for (const char* p = line; *p && *p != '\n' && *p != '\r'; ++p) {
    if (*p == '|')
      fields.emplace_back();
    else
      fields.back() += *p;
  }
  return fields;
}

std::string trimmed(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

// The type number of a line: the start of its third field; false when the
// line has no such field.
bool line_type(const char* line, int* type) {
  std::vector<std::string> f = line_fields(line);
  if (f.size() < 3 || f[2].empty()) return false;
  *type = atoi(f[2].c_str());
  return true;
}

int run_event_counter = 0;

// The lines of a log file that could not be written, oldest first, and the
// number of lines given up because too many waited.
struct sHeld_Lines {
  std::string path;  // of the file they are held for
  std::deque<std::string> lines;
  long lost = 0;
};
sHeld_Lines held_lines[2];
// When each file's warning was last shown (sys_time_ms).
std::map<std::string, double> log_warned_at;

std::string event_line(const struct tm& t, int type, const char* subject, long value, const char* a,
                       const char* b) {
  char line[LOG_LINE_SIZE + 64];
  snprintf(line, sizeof line, "%d/%d/%02d|%d:%02d|%d,%s|%s |%ld| %s| %s\n", t.tm_mday, t.tm_mon + 1,
           t.tm_year + 1900, t.tm_hour, t.tm_min, type, type_name(type), subject, value, a, b);
  return line;
}

// Appends the lines held for file n, a line that counts the lines given up
// when some were, and then the line given (when one is); a line that
// cannot be written is held, and false returned.
bool append_log_lines(int n, const std::string* line) {
  sHeld_Lines& held = held_lines[n];
  const char* path = log_file_path(n);
  // Lines held for a file of another working folder are not this file's.
  if (held.path != path) held = sHeld_Lines{path, {}, 0};
  if (line) {
    if (held.lines.size() >= LOG_HELD_LINES) {
      held.lines.pop_front();
      held.lost++;
    }
    held.lines.push_back(*line);
  }
  if (held.lines.empty()) return true;
  FILE* f = fopen(path, "a");
  if (!f) {
    warn_of_log_file("Couldnt open File to write", path);
    return false;
  }
  if (held.lost > 0) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    const std::string lost =
        event_line(t, EV_SOFTWARE_ERROR, "", held.lost, "Log Lines Lost", "the log folder could not be written");
    if (fputs(lost.c_str(), f) >= 0) held.lost = 0;
  }
  while (!held.lines.empty() && fputs(held.lines.front().c_str(), f) >= 0) held.lines.pop_front();
  const bool whole = fclose(f) == 0 && held.lines.empty() && held.lost == 0;
  if (!whole) warn_of_log_file("Couldnt open File to write", path);
  return whole;
}

int write_held_log_lines() {
  for (int n = 0; n < 2; ++n) append_log_lines(n, nullptr);
  return 0;
}

}  // namespace

bool warn_of_log_file(const char* message, const char* path) {
  const std::string key = path ? path : "";
  const double now = sys_time_ms();
  const auto [at, first] = log_warned_at.try_emplace(key, now);
  if (!first && now - at->second < LOG_WARNING_GAP_MS) return false;
  at->second = now;
  trace_pair(message, key.c_str());
  char text[TEXT_SIZE];
  format_text(text, sizeof text, "%s %s", message ? message : "", key.c_str());
  flash_message(text);
  return true;
}

int held_log_lines(int n) {
  return n >= 0 && n < 2 ? static_cast<int>(held_lines[n].lines.size()) : 0;
}

long lost_log_lines(int n) { return n >= 0 && n < 2 ? held_lines[n].lost : 0; }

void forget_held_log_lines() {
  for (sHeld_Lines& held : held_lines) held = sHeld_Lines{};
  log_warned_at.clear();
}

char* log_file_path(int n) {
  static char path[TEXT_SIZE];
  format_text(path, sizeof path, "%s/../logs/%s", WORKING_DIRECTORY, n == 0 ? "log.txt" : "production.txt");
  return path;
}

int write_log_event(const sLog_Event* event) {
  if (!event) return -1;
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  char a[LOG_TEXT_SIZE], b[LOG_TEXT_SIZE];
  str_set(a, event->text_a, LOG_TEXT_SIZE);
  str_set(b, event->text_b, LOG_TEXT_SIZE);
  rtrail(a);
  rtrail(b);
  const std::string line =
      event_line(t, event->type, event->subject, static_cast<long>(event->value), a, b);
  int result = 0;
  // Each file is written on its own: one that cannot be opened does not cost
  // the other its line. Its line waits, with those before it, for the file
  // to be writable again; the warning is on the message line, at most once a
  // minute for a file, so the tick goes on.
  for (int n = 0; n < 2; ++n)
    if (!append_log_lines(n, &line)) result = -1;
  return result;
}

void log_event_value(int type, const char* subject, long value, const char* a, const char* b) {
  sLog_Event e = make_event(type, subject, value, a, b);
  write_log_event(&e);
}

void log_event_subject(int type, const char* subject, const char* b) {
  log_event_value(type, subject, 0, nullptr, b);
}

void log_event_subject_texts(int type, const char* subject, const char* a, const char* b) {
  log_event_value(type, subject, 0, a, b);
}

void log_event_texts(int type, const char* a, const char* b) {
  log_event_value(type, nullptr, 0, a, b);
}

void log_event_texts_b(int type, const char* a, const char* b) {
  log_event_value(type, nullptr, 0, a, b);
}

void log_software_error(const char* a, const char* b) { log_event_texts(EV_SOFTWARE_ERROR, a, b); }

void report_log_failure(const char* message, const char* detail) {
  if (warn_of_log_file(message, detail)) log_software_error(message, detail);
}

long log_hour_stamp(int year, int month, int day, int hour) {
  return ((static_cast<long>(year) * 12 + month) * 30 + day) * 24 + hour;
}

int prune_log_file(const char* path, int days, long now) {
  FILE* in = fopen(path, "r");
  if (!in) {
    report_log_failure("Couldnt open File to read", path);
    return -1;
  }
  // The cut file is written beside the log first; the log is replaced only
  // once it is complete, and the old log stays as the backup "log.bak".
  std::string fresh = std::string(path) + ".new";
  FILE* out = fopen(fresh.c_str(), "w");
  if (!out) {
    fclose(in);
    report_log_failure("Couldnt open File to write", fresh.c_str());
    return -1;
  }
  char line[LOG_LINE_SIZE + 2];
  bool keeping = false, ok = true;
  while (fgets(line, sizeof line, in)) {
    if (!keeping) {
      int day = 0, month = 0, year = 0, hour = 0;
      if (sscanf(line, "%d/%d/%d|%d", &day, &month, &year, &hour) != 4) continue;
      long diff = labs(now - log_hour_stamp(year, month, day, hour));
      if (diff > static_cast<long>(days) * 24) continue;
      keeping = true;
    }
    if (fputs(line, out) < 0) ok = false;
  }
  fclose(in);
  if (fclose(out) != 0) ok = false;
  if (!ok) {
    remove(fresh.c_str());
    report_log_failure("Couldnt open File to write", fresh.c_str());
    return -1;
  }
  std::string backup(path);
  if (backup.size() >= 3) backup.replace(backup.size() - 3, 3, "bak");
  remove(backup.c_str());
  if (rename(path, backup.c_str()) != 0 || rename(fresh.c_str(), path) != 0) {
    report_log_failure("Couldnt open File to write", path);
    return -1;
  }
  return 0;
}

int prune_log() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  int days = atoi(item_field_value(setup_item(), 7));
  long stamp = log_hour_stamp(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour);
  return prune_log_file(log_file_path(0), days, stamp);
}

int log_type_category(int type) {
  return type >= 0 && type < NUM_LOG_TYPES ? type_categories[type] : LOG_CAT_LOTS;
}

bool log_line_passes(const char* line, int mask) {
  int type = 0;
  return line_type(line, &type) && (log_type_category(type) & mask) != 0;
}

// Each column is as wide as its widest text, heading included, and not
// narrower than its set width: a date or a time is never cut.
static void widen_to_texts(TStringGrid* grid) {
  for (int c = 0; c < 7; ++c) {
    int width = grid_widths[c];
    for (int r = 0; r < grid->RowCount; ++r) width = std::max(width, text_width_in(grid, grid->Cells[c][r]) + 10);
    grid->ColWidths[c] = width;
  }
}

int fill_log_grid(int n, TStringGrid* grid) {
  if (!grid) return -1;
  grid->ColCount = 7;
  for (int c = 0; c < 7; ++c) {
    grid->ColWidths[c] = grid_widths[c];
    grid->Cells[c][0] = Log_Columns[c].text;
  }
  const char* path = log_file_path(n);
  FILE* f = fopen(path, "r");
  if (!f) {
    grid->RowCount = 1;
    report_log_failure("Couldnt open File to read", path);
    return -1;
  }
  char line[LOG_LINE_SIZE + 2];
  int count = 0;
  while (fgets(line, sizeof line, f))
    if (log_line_passes(line, log_category_mask)) ++count;
  grid->RowCount = count + 1;
  if (count > 0) grid->FixedRows = 1;
  trace_number("GRIUD ROWS !!!", count + 1);
  rewind(f);
  int row = count;
  while (row > 0 && fgets(line, sizeof line, f)) {
    if (!log_line_passes(line, log_category_mask)) continue;
    std::vector<std::string> fields = line_fields(line);
    for (int c = 0; c < 7; ++c) {
      std::string text = c < static_cast<int>(fields.size()) ? trimmed(fields[c]) : "";
      if (c == 2) text = type_name(atoi(text.c_str()));
      grid->Cells[c][row] = text.c_str();
    }
    --row;
  }
  fclose(f);
  widen_to_texts(grid);
  return count;
}

static void add_log_task(const char* name, int period_ms, prance_fn fn) {
  prs task{};
  str_set(task.name, name, sizeof task.name);
  task.flags = 0;
  task.clock_type = CLOCK_TIME_MS;
  task.period = period_ms;
  task.fn = fn;
  add_any_prance(&SYS_prance, task);
}

void wake_up_log() {
  add_log_task("Prune Log", 3600000, prune_log);
  // Lines held while the log folder could not be written go to their files
  // once it can be again.
  add_log_task("Held Log Lines", 60000, write_held_log_lines);
  // The texts point into the language table, which a language change
  // reloads: they are translated again on every change.
  add_fresh_text_fn("event log texts", translate_event_log_texts);
}

void translate_event_log_texts() {
  toto_list("LOG", Log_Types, NUM_LOG_TYPES);
  toto_list("LOG", Log_Columns, 7);
  toto_list("LOG", Log_Files, 2);
}

int find_last_production_event(sLog_Event* event, const char* subject) {
  if (!event) return -1;
  *event = sLog_Event{};
  FILE* f = fopen(log_file_path(1), "r");
  if (!f) return -1;
  std::string wanted = trimmed(subject ? subject : "");
  char line[LOG_LINE_SIZE + 2];
  int found = -1;
  while (fgets(line, sizeof line, f)) {
    std::vector<std::string> fields = line_fields(line);
    if (fields.size() < 7 || atoi(fields[2].c_str()) != EV_PRODUCTION) continue;
    if (trimmed(fields[3]) != wanted) continue;
    // Texts were written after one blank.
    auto detail = [](const std::string& s) { return trimmed(s.empty() ? s : s.substr(1)); };
    *event = make_event(EV_PRODUCTION, wanted.c_str(), atol(fields[4].c_str()),
                        detail(fields[5]).c_str(), detail(fields[6]).c_str());
    found = 0;
  }
  fclose(f);
  return found;
}

void make_run_event_id(char* output) {
  if (!output) return;
  snprintf(output, 32, "%d-%d", program_runs, run_event_counter++);
}

void register_event_grid_menu() {
  add_menu_items("MGRP_Egrid", {"Add Production Event"});
}
