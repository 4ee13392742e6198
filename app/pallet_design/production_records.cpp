#include "app/pallet_design/production_records.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/pallet_design/pall_line_hooks.h"
#include "app/plant_io/io_polling.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/basics.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_boxes.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace_format.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/periodic_tasks.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

struct sPending_Store {
  S0buffer header;
  sProd_Record slots[PENDING_CAPACITY];
};
sPending_Store pending_store = {};

constexpr int RECORD_PERIOD_MS = 300000;
constexpr int MIN_POLL_SECONDS = 30;
constexpr int VARS_FIRST_COUNTER = 48;

#define YES_NO_FIELD(key) {key, key, nullptr, nullptr, TYPE_OPTIONS, 0, Types_Yes_No, 2, 0, 0}
sTitles historys_fields[] = {
    YES_NO_FIELD("Collect_Via_Signals:"),
    YES_NO_FIELD("Collect_Via_Robot:"),
    YES_NO_FIELD("Display_Categories:"),
    YES_NO_FIELD("Print_Option:"),
    {"Poll_Robot_Mins:", "Poll_Robot_Mins:", nullptr, nullptr, 0, 0, nullptr, 0, 0, 0},
};
#undef YES_NO_FIELD

const char* history_field(const char* key) {
  const char* v = get_item_field_value(&history_setup_item, key, 0);
  return v ? v : "";
}

bool history_switch(const char* key) {
  char text[TEXT_SIZE];
  str_set(text, history_field(key), TEXT_SIZE);
  rtrail(text);
  return is_yes_text(text);
}

bool is_line_number(int n) { return n >= 0 && n < MAX_PALL_LINES; }

bool same_record(const sProd_Record* a, const sProd_Record* b) {
  for (int k = 0; k < 4; k++)
    if (a->keys[k] != b->keys[k]) return false;
  return strings_compare(a->name, b->name) != 0;
}

// Record i of a list (0 the oldest) lies at (write index - count + i)
// modulo the capacity; the lists here are searched for every record read.
sProd_Record* find_record(S0buffer* list, const sProd_Record* record) {
  if (!list->data || list->capacity <= 0 || list->record_length != sizeof(sProd_Record)) return nullptr;
  const int n = std::min(list->count, list->capacity);
  int slot = ((list->write_index - n) % list->capacity + list->capacity) % list->capacity;
  auto* records = reinterpret_cast<sProd_Record*>(list->data);
  for (int i = 0; i < n; i++) {
    if (same_record(&records[slot], record)) return &records[slot];
    if (++slot == list->capacity) slot = 0;
  }
  return nullptr;
}

void make_folder(const char* folder) {
  if (!dir_exist_qn(folder)) mkdir(folder, 0777);
}

void day_file_path(char* out, int size, int day) {
  char folder[TEXT_SIZE];
  production_folder(folder, TEXT_SIZE);
  format_text(out, size, "%s/%d.DAY", folder, day);
}

void counters_file_path(char* out, int size) {
  char folder[TEXT_SIZE];
  robot_counters_folder(folder, TEXT_SIZE);
  format_text(out, size, "%s/Robot_Counters.txt", folder);
}

// The records waiting for the next flush, with the counters they were
// counted up to, kept so that a start after a crash books them.
void pending_file_path(char* out, int size) {
  char folder[TEXT_SIZE];
  robot_counters_folder(folder, TEXT_SIZE);
  format_text(out, size, "%s/Pending_Production.txt", folder);
}

void counted_names_file_path(char* out, int size) {
  char folder[TEXT_SIZE];
  robot_counters_folder(folder, TEXT_SIZE);
  format_text(out, size, "%s/Counted_Names.txt", folder);
}

// One record's three groups as the day file holds them.
std::string day_record_text(const sProd_Record* r) {
  char name[3 * sizeof r->name], category[3 * sizeof r->category];
  encode_day_text(r->name, name, sizeof name);
  encode_day_text(r->category, category, sizeof category);
  char text[TEXT_SIZE];
  std::string out;
  format_text(text, TEXT_SIZE, "[%s,%s]", name, category);
  out += text;
  format_text(text, TEXT_SIZE, "[%10.5f,%10.5f,%ld,%ld]", r->first, r->last,
              static_cast<long>(r->units), static_cast<long>(r->pallets));
  out += text;
  out += "[";
  for (int k = 0; k < 10; k++) {
    format_text(text, TEXT_SIZE, k ? ",%d" : "%d", r->keys[k]);
    out += text;
  }
  out += "]";
  return out;
}

std::string day_line(double when, const std::string& records, int count) {
  char head[TEXT_SIZE];
  format_text(head, TEXT_SIZE, "[%f,%d]", when, count);
  return head + records + "\n";
}

// Whether a day file opened for appending is empty or ends with a whole
// line; the file is left positioned at its end.
bool ends_with_line_end(FILE* f) {
  bool whole = true;
  if (std::fseek(f, -1, SEEK_END) == 0) whole = std::fgetc(f) == '\n';
  std::fseek(f, 0, SEEK_END);
  return whole;
}

int pending_count() { return pending_production.kind == 'F' ? num_in_buffer(&pending_production) : 0; }

// The lines a flush stamped so appends for the pending records: as many as
// they need, each of at most 10 records and below 900 characters; one line
// of no record when none pend.
std::string pending_day_lines(double stamp) {
  const int n = pending_count();
  std::string records;
  int in_line = 0;
  std::string out;
  for (int i = 0; i < n; i++) {
    const std::string one = day_record_text(static_cast<sProd_Record*>(position_in_buffer(&pending_production, i)));
    const bool full = in_line == DAY_LINE_RECORDS || day_line(stamp, records + one, in_line + 1).size() > DAY_LINE_LIMIT;
    if (in_line > 0 && full) {
      out += day_line(stamp, records, in_line);
      records.clear();
      in_line = 0;
    }
    records += one;
    in_line++;
  }
  if (in_line > 0 || n == 0) out += day_line(stamp, records, in_line);
  return out;
}

bool write_misc_file(void (*file_path)(char*, int), const std::function<bool(FILE*)>& write_lines);

bool write_counter_lines(FILE* f) {
  const int lines = line_hook_count();
  bool ok = true;
  for (int i = 0; i < lines; i++) {
    const sLine_Counters& c = robot_line_counters[i];
    ok = std::fprintf(f, "Robot_Line_Counters:%d:%ld:%ld\n", i, static_cast<long>(c.pallets),
                      static_cast<long>(c.units)) > 0 && ok;
  }
  return ok;
}

// "Pending_Production.txt": the counters as Robot_Counters.txt has them and
// the pending records as the day file gets them (stamped 0, or with the
// stamp of the flush under way). It is written before Robot_Counters.txt at
// every change of the counters, so a stop between a poll and the next
// flush no longer loses what the poll took from the robot, and around every
// flush. A file that could not be written is removed: it must never hold
// older counters than Robot_Counters.txt.
void keep_pending_file(double stamp) {
  const std::string lines = pending_count() > 0 ? pending_day_lines(stamp) : "";
  const bool written = write_misc_file(pending_file_path, [&lines](FILE* f) {
    const bool ok = write_counter_lines(f);
    return std::fputs(lines.c_str(), f) >= 0 && ok;
  });
  if (written) return;
  char path[TEXT_SIZE];
  pending_file_path(path, TEXT_SIZE);
  unlink(path);
}

void clear_pending() {
  std::memset(static_cast<void*>(&pending_store), 0, sizeof pending_store);
  pending_flush_time = 0;
}

// ------------------------------------------------------------ reading a day line

// A field of a day-file line: where it begins in the line and its length.
struct sDay_Field {
  const char* text;
  int length;
};
constexpr int DAY_GROUPS = 3 * DAY_LINE_RECORDS + 1;
constexpr int DAY_FIELDS = 10;
struct sDay_Line {
  sDay_Field fields[DAY_GROUPS][DAY_FIELDS];
  int counts[DAY_GROUPS];
};

// The characters that mean something in a day-file line (and the end of
// the line); every other one is skipped at once.
const std::array<bool, 256> day_separators = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\0', '\n', '(', ')', ',', ':', '<', '[', '>', ']'}) t[c] = true;
  return t;
}();
inline bool is_day_separator(char c) { return day_separators[static_cast<unsigned char>(c)]; }

// Splits a line into its bracket groups and their fields the way every
// bracketed text of the system is split: a closing "]" or ">" ends a group,
// "," and ":" outside parentheses end a field, opening brackets are dropped.
void split_day_line(const char* line, sDay_Line* out) {
  std::memset(out->counts, 0, sizeof out->counts);
  int g = 0, f = 0, depth = 0;
  const char* start = line;
  auto close_field = [&](const char* end) {
    if (g < DAY_GROUPS && f < DAY_FIELDS) {
      out->fields[g][f] = {start, static_cast<int>(end - start)};
      out->counts[g] = f + 1;
    }
  };
  for (const char* p = line;; p++) {
    while (!is_day_separator(*p)) p++;
    const char c = *p;
    if (c == 0 || c == '\n') break;
    if (c == '(') depth++;
    if (c == ')') depth--;
    if ((c == ',' || c == ':') && depth <= 0) {
      close_field(p);
      f++;
      start = p + 1;
    } else if (c == '<' || c == '[') {
      depth = 0;
      start = p + 1;
    } else if (c == '>' || c == ']') {
      close_field(p);
      if (++g >= DAY_GROUPS) return;
      f = 0;
      depth = 0;
      start = p + 1;
    }
  }
}

sDay_Field day_field(const sDay_Line* line, int g, int f) {
  if (g >= DAY_GROUPS || f >= line->counts[g]) return {"", 0};
  return line->fields[g][f];
}

// A decimal number as the day file writes it ("%f", "%10.5f": blanks, a
// sign, digits, a point, digits): its digits as one whole number divided by
// the power of ten, which is exactly what strtod gives while the digits fit
// 15 places. Anything else (an exponent, more digits) goes to strtod.
double day_real(const char* text, const char** end = nullptr) {
  static const double powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = text;
  while (*p == ' ') p++;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  int64_t digits = 0;
  int count = 0, decimals = 0;
  for (; *p >= '0' && *p <= '9'; p++, count++) digits = digits * 10 + (*p - '0');
  if (*p == '.') {
    for (p++; *p >= '0' && *p <= '9'; p++, decimals++) digits = digits * 10 + (*p - '0');
    count += decimals;
  }
  if (count == 0 || count > 15 || *p == 'e' || *p == 'E') {
    char* stop = nullptr;
    const double value = std::strtod(text, &stop);
    if (end) *end = stop;
    return value;
  }
  if (end) *end = p;
  const double value = static_cast<double>(digits) / powers[decimals];
  return negative ? -value : value;
}

long day_long(const char* text, const char** end = nullptr) {
  const char* p = text;
  while (*p == ' ') p++;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  long value = 0;
  int count = 0;
  for (; *p >= '0' && *p <= '9' && count < 18; p++, count++) value = value * 10 + (*p - '0');
  if (end) *end = count ? p : text;
  return negative ? -value : value;
}

// Numbers stop at the field's separator by themselves.
long field_long(sDay_Field f) { return f.length ? day_long(f.text) : 0; }
double field_real(sDay_Field f) { return f.length ? day_real(f.text) : 0; }

void merge_stats_record(const sProd_Record* r) {
  sProd_Record* held = find_record(&stats_records, r);
  if (!held) {
    add_to_buffer(&stats_records, r);  // a full list drops it
    return;
  }
  held->units += r->units;
  held->pallets += r->pallets;
  held->first = std::min(held->first, r->first);
  held->last = std::max(held->last, r->last);
  if (held->last != held->first) held->rate = held->units / (held->last - held->first);
}

// The line as the flush writes it, read in one pass: "[stamp,N]" and N
// records of "[name,category][first,last,units,pallets][k0,...,k9]" into
// records (room for DAY_LINE_RECORDS). N, or -1 for a line of any other
// shape.
int parse_written_day_line(const char* p, sProd_Record* records) {
  auto expect = [&p](char c) {
    if (*p != c) return false;
    p++;
    return true;
  };
  auto number_end = [&p](const char* end) {
    if (end == p) return false;
    p = end;
    return true;
  };
  const char* end = nullptr;
  if (!expect('[')) return -1;
  day_real(p, &end);
  if (!number_end(end) || !expect(',')) return -1;
  const long n = day_long(p, &end);
  if (!number_end(end) || !expect(']') || n < 0 || n > DAY_LINE_RECORDS) return -1;
  for (long k = 0; k < n; k++) {
    sProd_Record& r = records[k];
    r = sProd_Record{};
    // Names and categories hold no separators: the writer escapes them.
    const char* texts[2];
    int lengths[2];
    if (!expect('[')) return -1;
    bool escaped[2] = {false, false};
    for (int t = 0; t < 2; t++) {
      texts[t] = p;
      for (; !is_day_separator(*p); p++) escaped[t] |= *p == '%';
      lengths[t] = static_cast<int>(p - texts[t]);
      if (!expect(t == 0 ? ',' : ']')) return -1;
    }
    char* outs[2] = {r.name, r.category};
    for (int t = 0; t < 2; t++) {
      if (escaped[t]) {
        decode_day_text(texts[t], lengths[t], outs[t], sizeof r.name);
      } else {
        const int n = std::min(lengths[t], static_cast<int>(sizeof r.name) - 1);
        std::memcpy(outs[t], texts[t], static_cast<size_t>(n));
        outs[t][n] = 0;
      }
    }
    if (!expect('[')) return -1;
    r.first = day_real(p, &end);
    if (!number_end(end) || !expect(',')) return -1;
    r.last = day_real(p, &end);
    if (!number_end(end) || !expect(',')) return -1;
    r.units = static_cast<int32_t>(day_long(p, &end));
    if (!number_end(end) || !expect(',')) return -1;
    r.pallets = static_cast<int32_t>(day_long(p, &end));
    if (!number_end(end) || !expect(']') || !expect('[')) return -1;
    for (int key = 0; key < 4; key++) {
      r.keys[key] = static_cast<int32_t>(day_long(p, &end));
      if (!number_end(end) || !expect(',')) return -1;
    }
    // The six further keys are not read.
    while ((*p >= '0' && *p <= '9') || *p == ',' || *p == '-' || *p == ' ') p++;
    if (!expect(']')) return -1;
  }
  return static_cast<int>(n);
}

// A line the flush wrote is merged at once; false (and nothing merged) for a
// line of any other shape, which the general split then reads.
bool read_written_day_line(const char* p) {
  sProd_Record records[DAY_LINE_RECORDS];
  const int n = parse_written_day_line(p, records);
  for (int k = 0; k < n; k++) merge_stats_record(&records[k]);
  return n >= 0;
}

void read_day_line(const char* text) {
  if (read_written_day_line(text)) return;
  static sDay_Line line;
  split_day_line(text, &line);
  int n = static_cast<int>(field_long(day_field(&line, 0, 1)));
  n = std::clamp(n, 0, DAY_LINE_RECORDS);
  for (int k = 0; k < n; k++) {
    sProd_Record r{};
    const int g = 3 * k + 1;
    sDay_Field name = day_field(&line, g, 0), category = day_field(&line, g, 1);
    decode_day_text(name.text, name.length, r.name, sizeof r.name);
    decode_day_text(category.text, category.length, r.category, sizeof r.category);
    r.first = field_real(day_field(&line, g + 1, 0));
    r.last = field_real(day_field(&line, g + 1, 1));
    r.units = static_cast<int32_t>(field_long(day_field(&line, g + 1, 2)));
    r.pallets = static_cast<int32_t>(field_long(day_field(&line, g + 1, 3)));
    for (int key = 0; key < 4; key++)
      r.keys[key] = static_cast<int32_t>(field_long(day_field(&line, g + 2, key)));
    merge_stats_record(&r);
  }
}

void read_day_file_window(int day, double t, double step) {
  char path[TEXT_SIZE];
  day_file_path(path, TEXT_SIZE, day);
  FILE* f = std::fopen(path, "r");
  if (!f) return;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, f) > 0) {
    const double stamp = line[0] ? day_real(line + 1) : 0;
    if (stamp < t) continue;
    if (stamp > t + step) break;
    read_day_line(line);
  }
  std::free(line);
  std::fclose(f);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_digits(const char* text) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}

}  // namespace

S0buffer& pending_production = pending_store.header;
double pending_flush_time = 0;
S0buffer stats_records = heap_buffer("stats_records", sizeof(sProd_Record), STATS_CAPACITY);
sLine_Counters robot_line_counters[30] = {};

namespace {

// What a source's production is booked under: the product, pattern and
// category it ran when its line was last initialised. A new product is
// chosen before its initialisation, which polls the robot first: what the
// robot placed until then is the old product's.
struct sCounted_Names {
  bool known;
  char product[50], pattern[50], category[50];
};
sCounted_Names counted_names[30] = {};

void take_counted_names(int source) {
  if (!is_line_number(source) || source >= 30) return;
  sCounted_Names& c = counted_names[source];
  const char* category = line_hook_category(source);
  str_set(c.product, line_hook_product(source), sizeof c.product);
  str_set(c.pattern, line_hook_pattern(source), sizeof c.pattern);
  str_set(c.category, category ? category : "", sizeof c.category);
  c.known = true;
  write_counted_names();
}

// One field of a "Counted_Names:" line: the text up to the next ':' (the
// names are written encoded, so they hold none), decoded; empty fields are
// kept. Null past the line's end.
const char* counted_field(const char* from, char* out, int size) {
  if (!from) return nullptr;
  const char* end = std::strchr(from, ':');
  const int length = end ? static_cast<int>(end - from) : static_cast<int>(std::strlen(from));
  decode_day_text(from, length, out, size);
  return end ? end + 1 : from + length;
}

}  // namespace
const char* const HISTORY_COLLECT_SIGNALS = "Collect_Via_Signals:";
const char* const HISTORY_COLLECT_ROBOT = "Collect_Via_Robot:";
const char* const HISTORY_POLL_MINS = "Poll_Robot_Mins:";
time_t (*production_clock)() = nullptr;
int production_clock_ms = 0;

void register_history_group() {
  sAny_Group* group = store_group(GRP_HISTORYS);
  if (!group) return;
  group->fields = historys_fields;
  group->field_count = static_cast<int>(sizeof historys_fields / sizeof historys_fields[0]);
  group->callback = historys_Gui_FN;
}

long historys_Gui_FN(const char*, long, sUser*) { return 0; }

void production_folder(char* out, int size) {
  format_text(out, size, "%s/../production", WORKING_DIRECTORY);
}

void robot_counters_folder(char* out, int size) {
  format_text(out, size, "%s/Misc_Vars", WORKING_DIRECTORY);
}

void encode_day_text(const char* text, char* out, int size) {
  int n = 0;
  if (size <= 0) return;
  for (const char* p = text ? text : ""; *p; p++) {
    const auto c = static_cast<unsigned char>(*p);
    const bool escape = c < 0x20 || std::strchr(",:[]<>()%", c) != nullptr;
    if (n + (escape ? 3 : 1) >= size) break;
    if (escape) {
      std::snprintf(out + n, 4, "%%%02X", c);
      n += 3;
    } else {
      out[n++] = static_cast<char>(c);
    }
  }
  out[n] = 0;
}

void decode_day_text(const char* text, int length, char* out, int size) {
  int n = 0;
  if (size <= 0) return;
  if (!std::memchr(text, '%', static_cast<size_t>(length))) {
    n = std::min(length, size - 1);
    std::memcpy(out, text, static_cast<size_t>(n));
    out[n] = 0;
    return;
  }
  for (int i = 0; i < length && n < size - 1; i++) {
    int hi, lo;
    if (text[i] == '%' && i + 2 < length && (hi = hex_digit(text[i + 1])) >= 0 &&
        (lo = hex_digit(text[i + 2])) >= 0) {
      out[n++] = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out[n++] = text[i];
    }
  }
  out[n] = 0;
}

double local_date_time(time_t when) {
  tm local;
  localtime_r(&when, &local);
  sDate_Words w{};
  w.year = static_cast<uint16_t>(local.tm_year + 1900);
  w.month = static_cast<uint16_t>(local.tm_mon + 1);
  w.day = static_cast<uint16_t>(local.tm_mday);
  w.hour = static_cast<uint16_t>(local.tm_hour);
  w.minute = static_cast<uint16_t>(local.tm_min);
  w.second = static_cast<uint16_t>(local.tm_sec);
  return encode_date_time(w);
}

double date_time_now() {
  if (!production_clock) return now_date_time();
  return local_date_time(production_clock()) + production_clock_ms / (1000.0 * 86400);
}

int write_pending_production_at_exit() {
  return pending_count() > 0 ? write_production_day_file() : 0;
}

namespace {
void write_pending_production_at_exit_fn() { write_pending_production_at_exit(); }
}  // namespace

void register_production_tasks() {
  if (std::strcmp(item_field_value(&Plint_Setup, SETUP_FIELD_ONLINE), "On") != 0) return;
  // What waits for the next "Record" is written when the program ends (the
  // table of exit functions keeps one entry of it).
  add_exit_fn(write_pending_production_at_exit_fn);
  prs task{};
  str_set(task.name, "Record", sizeof task.name);
  task.flags = 0;
  task.clock_type = CLOCK_TIME_MS;
  task.period = RECORD_PERIOD_MS;
  task.fn = [] { return write_production_day_file(); };
  add_any_prance(&SYS_prance, task);
  read_robot_counters();
  const double minutes = std::atof(history_field(HISTORY_POLL_MINS));
  if (!(minutes > 0)) return;
  const int seconds = static_cast<int>(std::max(minutes * 60, static_cast<double>(MIN_POLL_SECONDS)));
  prs poll{};
  str_set(poll.name, "Poll_Robot", sizeof poll.name);
  poll.flags = 0;
  poll.clock_type = CLOCK_TIME_MS;
  poll.period = seconds * 1000;
  poll.fn = poll_robot_counters;
  add_any_prance(&SYS_prance, poll);
}

int record_production(int line, int source, int units, int pallets) {
  const double now = date_time_now();
  tracef("%s:%d:%d:%d", "Produced", line, source, units);
  sProd_Record r{};
  r.keys[0] = line;
  r.keys[1] = source;
  r.units = units;
  r.pallets = pallets;
  r.first = r.last = now;
  if (!is_line_number(line) || !is_line_number(source)) return -1;
  const char* use_products = get_item_field_value(&Plint_Setup_Application, "Use_Products_Selection:", 0);
  const bool products = use_products && std::strcmp(use_products, "Yes") == 0;
  const sCounted_Names* counted = source < 30 && counted_names[source].known ? &counted_names[source] : nullptr;
  if (counted)
    str_set(r.name, products ? counted->product : counted->pattern, sizeof r.name);
  else
    str_set(r.name, products ? line_hook_product(source) : line_hook_pattern(source), sizeof r.name);
  r.keys[2] = 1;
  if (const char* category = counted ? (counted->category[0] ? counted->category : nullptr) : line_hook_category(source)) {
    str_set(r.category, category, sizeof r.category);
    tracef("%s %s", "Category", r.category);
  }
  return queue_production_record(&r);
}

int record_production_for_line(int line, int units, int pallets) {
  return record_production(line, line_hook_source(line), units, pallets);
}

int record_production_for_source(int source, int units, int pallets) {
  return record_production(line_hook_of_source(source), source, units, pallets);
}

int count_produced_if_enabled(int line) {
  if (!history_switch(HISTORY_COLLECT_SIGNALS)) return 0;
  return record_production_for_line(line, 1, 0);
}

int queue_production_record(const sProd_Record* record) {
  if (!record) return -1;
  if (pending_production.kind != 'F')
    init_fixed_buffer(&pending_production, "pending_production", 0, PENDING_CAPACITY,
                      sizeof(sProd_Record));
  sProd_Record* held = find_record(&pending_production, record);
  if (held) {
    held->units += record->units;
    held->pallets += record->pallets;
    held->last = std::max(held->last, record->last);
    tracef("%s =%d", "New Q", record->units);
  } else if (add_to_buffer(&pending_production, record) != 0) {
    tracef("%s =%d", "Pending production full, record not kept", record->units);
    return -1;
  }
  return 0;
}

int write_production_day_file() {
  // The flush is stamped, and its day file chosen, by its time as the line
  // writes it ("%f", six decimals): in the last 43 ms of a day the stamp
  // rounds to the next day's 0.000000, which the day's own window (it ends
  // before midnight) does not take, nor the next day's, which does not read
  // this day's file.
  pending_flush_time = day_real(day_line(date_time_now(), "", 0).c_str() + 1);
  char folder[TEXT_SIZE], path[TEXT_SIZE];
  production_folder(folder, TEXT_SIZE);
  make_folder(folder);
  day_file_path(path, TEXT_SIZE, static_cast<int>(std::floor(pending_flush_time)));
  FILE* f = std::fopen(path, "a+");
  if (!f) {
    // The records wait for the next flush; nothing is written.
    tracef("%s %s", "Could not open day file, records kept", path);
    pending_flush_time = 0;
    return -1;
  }
  const int n = pending_count();
  std::string out = pending_day_lines(pending_flush_time);
  // The pending file holds the lines as they go: a start after a stop
  // within the append finds them in the day file or books them.
  if (n > 0) keep_pending_file(pending_flush_time);
  // A file cut off within a line (the program stopped while it was being
  // written) gets its line ended first: joined to it, the new line would be
  // read as the rest of the broken one and its records lost.
  if (!ends_with_line_end(f)) out.insert(out.begin(), '\n');
  // On a full disk the lines do not all go: the file is cut back to where
  // it ended and the records wait for the next flush, so none is lost or
  // counted twice.
  const long ended = std::ftell(f);
  bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  written = std::fflush(f) == 0 && written;
  if (!written && ended >= 0 && ftruncate(fileno(f), ended) != 0)
    tracef("%s %s", "Day file not cut back", path);
  if (std::fclose(f) != 0 || !written) {
    tracef("%s %s", "Day file not written whole, records kept", path);
    pending_flush_time = 0;
    return -1;
  }
  clear_pending();
  if (n > 0) keep_pending_file(0);
  return 0;
}

int poll_robot_counters() {
  const int lines = line_hook_count();
  for (int i = 0; i < lines; i++) {
    if (!line_hook_active(i)) continue;
    const int result = poll_robot_line(i);
    if (result != 0) return result;
  }
  return 0;
}

int poll_robot_line(int line) {
  if (!history_switch(HISTORY_COLLECT_ROBOT)) return 0;
  if (!is_line_number(line)) return 0;
  const int robot = line_hook_robot(line);
  const int v = line_hook_var_base(line) + VARS_FIRST_COUNTER;
  // An operation that does not reach the robot (off line, simulated) leaves
  // its destination as it is: the stored counters, so nothing is counted.
  int pallets = robot_line_counters[line].pallets, units = robot_line_counters[line].units;
  int result = robot_read_d(&robot_driver_table, robot, v, &pallets);
  if (result != 0) return result;
  result = robot_read_d(&robot_driver_table, robot, v + 1, &units);
  if (result != 0) return result;
  hook_call(pall_line_hooks.robot_counts_read, "robot_counts_read", line, pallets, units);
  const int dp = pallets - robot_line_counters[line].pallets;
  const int du = units - robot_line_counters[line].units;
  if (dp == 0 && du == 0) return 0;
  if (dp < 0 || du < 0) {
    // The robot's counters were reset behind the program's back: they are the
    // new base, and nothing is recorded.
    tracef("%s:%d:%d:%d", "Robot counters reset", line, pallets, units);
    store_robot_line_counters(line, pallets, units);
    return 0;
  }
  // The counters advance only for a record that was kept.
  if (record_production_for_line(line, du, dp) == 0) store_robot_line_counters(line, pallets, units);
  return 0;
}

void store_robot_line_counters(int line, int pallets, int units) {
  if (!is_line_number(line)) return;
  robot_line_counters[line] = {pallets, units};
  write_robot_counters();
}

void reset_robot_line_counters(int line) {
  if (!is_line_number(line)) return;
  take_counted_names(line_hook_source(line));
  robot_line_counters[line] = {0, 0};
  write_robot_counters();
}

namespace {

// A file of the Misc_Vars folder, written beside and moved over the old
// one, so that a stop half-way never leaves a file that would count old
// production again or book it under other names; false when it was not
// written.
bool write_misc_file(void (*file_path)(char*, int), const std::function<bool(FILE*)>& write_lines) {
  char folder[TEXT_SIZE], path[TEXT_SIZE], part[TEXT_SIZE];
  robot_counters_folder(folder, TEXT_SIZE);
  make_folder(folder);
  file_path(path, TEXT_SIZE);
  format_text(part, TEXT_SIZE, "%s.part", path);
  FILE* f = std::fopen(part, "w");
  if (!f) {
    tracef("%s %s", "Could not write", path);
    return false;
  }
  bool ok = write_lines(f);
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part, path) != 0) {
    tracef("%s %s", "Could not write", path);
    unlink(part);
    return false;
  }
  return true;
}

}  // namespace

int write_robot_counters() {
  keep_pending_file(0);
  write_misc_file(counters_file_path, write_counter_lines);
  return 0;
}

void forget_counted_names() {
  for (sCounted_Names& c : counted_names) c = sCounted_Names{};
}

int write_counted_names() {
  return write_misc_file(counted_names_file_path, [](FILE* f) {
    bool ok = true;
    for (int source = 0; source < 30; source++) {
      const sCounted_Names& c = counted_names[source];
      if (!c.known) continue;
      char product[3 * sizeof c.product], pattern[3 * sizeof c.pattern], category[3 * sizeof c.category];
      encode_day_text(c.product, product, sizeof product);
      encode_day_text(c.pattern, pattern, sizeof pattern);
      encode_day_text(c.category, category, sizeof category);
      ok = std::fprintf(f, "Counted_Names:%d:%s:%s:%s\n", source, product, pattern, category) > 0 && ok;
    }
    return ok;
  }) ? 0 : -1;
}

int read_counted_names() {
  forget_counted_names();
  char path[TEXT_SIZE];
  counted_names_file_path(path, TEXT_SIZE);
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  char line[TEXT_SIZE], number[16];
  const char* const key = "Counted_Names:";
  while (std::fgets(line, TEXT_SIZE, f)) {
    rtrail(line);
    if (std::strncmp(line, key, std::strlen(key)) != 0) continue;
    const char* p = counted_field(line + std::strlen(key), number, sizeof number);
    const int source = std::atoi(number);
    sCounted_Names c{};
    p = counted_field(p, c.product, sizeof c.product);
    p = counted_field(p, c.pattern, sizeof c.pattern);
    p = counted_field(p, c.category, sizeof c.category);
    if (!p || !is_digits(number) || !is_line_number(source) || source >= 30) {
      tracef("%s %s", "Counted_Names.txt: line skipped", line);
      continue;
    }
    c.known = true;
    counted_names[source] = c;
  }
  std::fclose(f);
  return 0;
}

namespace {

// A line of Robot_Counters.txt (or of the pending file, which holds the
// same lines): sets its line's pair.
void read_counter_line(const char* text, const char* file) {
  char line[TEXT_SIZE];
  str_set(line, text, TEXT_SIZE);
  rtrail(line);
  get_broke(line);
  if (!strings_compare(broke[0][0], "Robot_Line_Counters")) return;
  const int n = std::atoi(broke[0][1]);
  if (!is_digits(broke[0][1]) || !is_line_number(n)) {
    tracef("%s: line skipped %s", file, line);
    return;
  }
  robot_line_counters[n] = {static_cast<int32_t>(std::atol(broke[0][2])),
                            static_cast<int32_t>(std::atol(broke[0][3]))};
}

// Calls read_line with every line of a file (its line end cut off); false
// when the file is missing.
bool for_each_file_line(const char* path, const std::function<void(const std::string&)>& read_line) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char* text = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&text, &capacity, f)) > 0) {
    std::string line(text, static_cast<size_t>(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    read_line(line);
  }
  std::free(text);
  std::fclose(f);
  return true;
}

// Whether the day file of a flush's stamp holds the line the flush wrote.
bool day_file_holds(const std::string& line, double stamp) {
  char path[TEXT_SIZE];
  day_file_path(path, TEXT_SIZE, static_cast<int>(std::floor(stamp)));
  bool found = false;
  for_each_file_line(path, [&](const std::string& held) { found = found || held == line; });
  return found;
}

// The pending file a run left behind (a stop between a poll and the next
// flush): its counters are the newest, as it is written first, and its
// records wait again, those of a flush whose line reached its day file
// excepted, so none is booked twice.
void take_pending_file() {
  char path[TEXT_SIZE];
  pending_file_path(path, TEXT_SIZE);
  int units = 0;
  bool records_held = false;
  std::vector<std::string> counter_lines;
  const bool found = for_each_file_line(path, [&](const std::string& line) {
    if (line.empty() || line[0] != '[') {
      counter_lines.push_back(line);
      return;
    }
    sProd_Record records[DAY_LINE_RECORDS];
    const int n = parse_written_day_line(line.c_str(), records);
    records_held = records_held || n > 0;
    const double stamp = day_real(line.c_str() + 1);
    if (n <= 0 || (stamp > 0 && day_file_holds(line, stamp))) return;
    for (int k = 0; k < n; k++)
      if (queue_production_record(&records[k]) == 0) units += records[k].units;
  });
  // Without records the file's counters are those of Robot_Counters.txt, or
  // older where that file was set by hand since: they are not taken.
  if (!found || !records_held) return;
  for (const std::string& line : counter_lines) read_counter_line(line.c_str(), "Pending_Production.txt");
  if (units > 0) tracef("%s =%d", "Pending production taken back", units);
  write_robot_counters();
}

}  // namespace

int read_robot_counters() {
  // The names each line's production is booked under since its last
  // initialisation, as the run before left them.
  read_counted_names();
  char path[TEXT_SIZE];
  counters_file_path(path, TEXT_SIZE);
  for_each_file_line(path, [](const std::string& line) { read_counter_line(line.c_str(), "Robot_Counters.txt"); });
  take_pending_file();
  return 0;
}

void clear_stats_records() { quick_allocate_buffer(&stats_records); }

int read_production_windows(double start, double end, double step, Stats_Window_FN callback,
                            intptr_t user) {
  if (step == 0) return -1;
  const long n = std::lrint(std::nearbyint((end - start) / step));
  double t = start;
  for (long w = 0; w < n; w++) {
    clear_stats_records();
    const int last_day = static_cast<int>(std::floor(t + step));
    for (int d = static_cast<int>(std::floor(t)); d <= last_day; d++) read_day_file_window(d, t, step);
    if (callback) callback(t, step, user);
    t += step;
  }
  return 0;
}
