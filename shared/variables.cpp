/*
 * Keeps the list of named, indexed numeric variables in buf_Vars and looks them up by name,
 * ignoring case, and index. Records come from the Names items through Refresh_Var_List or singly
 * through make_variable, and both append through add_variable_record. Lookups hand out pointers
 * into the list itself, so a write through one changes the shared variable. A periodic pass
 * registered by gogo_names measures how long each value has stood unchanged, and the pulse
 * variables flip on that measure.
 */
#include "shared/variables.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "shared/library_trace.h"
#include "shared/names.h"
#include "shared/periodic_tasks.h"
#include "shared/watchdog.h"

S0buffer buf_Vars = heap_buffer("Vars", VAR_RECORD_SIZE, MAX_VARIABLES);

int Dynamic_Combo_Num = 0;
char Dynamic_Combo_Item[TEXT_SIZE];
int Dynamic_Combo_rr = 0;
int Dynamic_Combo_cc = 0;

namespace {

// A record whose wildcard is '*' answers to every index, so one record can serve all units of a
// name.
bool answers(const sVar* v, const char* name, int index) {
  return (v->wildcard == '*' || v->index == index) &&
         strncasecmp(v->name, name, VAR_NAME_SIZE) == 0;
}

struct Wanted {
  const char* name;
  int index;
};

int answers_wanted(void* record, void* user) {
  const Wanted* w = static_cast<const Wanted*>(user);
  return answers(static_cast<const sVar*>(record), w->name, w->index) ? 1 : 0;
}

sVar* record_at(S0buffer* buf, int i) { return static_cast<sVar*>(position_in_buffer(buf, i)); }

}  // namespace

sVar* find_var_in_buf(S0buffer* buf, const char* name, int index) {
  if (buf == nullptr || name == nullptr) return nullptr;
  Wanted wanted{name, index};
  return static_cast<sVar*>(run_over_buffer(*buf, answers_wanted, &wanted));
}

sVar* get_pnt_variable(const char* name, int index) {
  return find_var_in_buf(&buf_Vars, name, index);
}
sVar* get_pnt_variable_dig(const char* name, int index) { return get_pnt_variable(name, index); }
sVar* find_complete_variable(const char* name, int index) { return get_pnt_variable(name, index); }

namespace {
// Adds a record (zero but for the caller's fields); null when the list is full.
sVar* add_variable_record(const sVar& record) {
  // The storage is allocated on first use, so a variable can be made before any refresh has run.
  if (buf_Vars.data == nullptr && quick_allocate_buffer(&buf_Vars) != 0) return nullptr;
  if (add_to_buffer(&buf_Vars, &record) != 0) {
    dll_trace_text("Vars Full", record.name);
    return nullptr;
  }
  return record_at(&buf_Vars, num_in_buffer(&buf_Vars) - 1);
}

}  // namespace

int make_variable(const char* name, int index, double value) {
  if (name == nullptr) return -1;
  // An existing variable only gets the new value. With a wildcard record that is the shared one,
  // whatever index was asked for.
  if (sVar* v = get_pnt_variable(name, index)) {
    v->value = value;
    return 0;
  }
  sVar record{};
  str_set(record.name, name, sizeof record.name);
  record.index = index;
  record.value = value;
  return add_variable_record(record) ? 0 : -1;
}

int set_variable(const char* name, int index, double value) {
  sVar* v = get_pnt_variable(name, index);
  if (v == nullptr) return -1;
  v->value = value;
  return 0;
}

// A null out turns the call into a plain test of existence.
int get_variable(const char* name, int index, double* out) {
  const sVar* v = get_pnt_variable(name, index);
  if (v == nullptr) return -1;
  if (out) *out = v->value;
  return 0;
}

sVar* nth_variable(int n) {
  if (n < 0 || n >= num_in_buffer(&buf_Vars)) return nullptr;
  return record_at(&buf_Vars, n);
}

// Counts only the records with this exact index, wildcard or not, and a matching prefix, from n =
// 0. With matches A, B and C, n = 2 returns C and n = 3 returns null.
const char* find_nth_var_name(int n, const char* prefix, int index) {
  const bool any = prefix == nullptr || prefix[0] == 0;
  const size_t plen = any ? 0 : strlen(prefix);
  const int count = num_in_buffer(&buf_Vars);
  for (int i = 0, seen = 0; i < count; i++) {
    const sVar* v = record_at(&buf_Vars, i);
    if (v == nullptr || v->index != index) continue;
    if (!any && strncasecmp(v->name, prefix, plen) != 0) continue;
    if (seen++ == n) return v->name;
  }
  return nullptr;
}

int Var_Combo_Prepare(const char* prefix, int index) {
  // Refreshing only at number 0 picks up new declarations when a walk through the names begins,
  // not at each step.
  if (Dynamic_Combo_Num == 0) Refresh_Var_List();
  const char* name = find_nth_var_name(Dynamic_Combo_Num, prefix, index);
  if (name == nullptr) return 0;
  str_set(Dynamic_Combo_Item, name, sizeof Dynamic_Combo_Item);
  return 1;
}

namespace {

// A refresh asks for this very name and index: a wildcard record declared
// with several units still gets one record per unit.
bool declared(const char* name, int index) {
  const int n = num_in_buffer(&buf_Vars);
  for (int i = 0; i < n; i++) {
    const sVar* v = record_at(&buf_Vars, i);
    if (v != nullptr && v->index == index && strncasecmp(v->name, name, VAR_NAME_SIZE) == 0)
      return true;
  }
  return false;
}

bool list_full() { return num_in_buffer(&buf_Vars) >= MAX_VARIABLES; }

// Adds the variables of one table of a Names item; false once the list is full.
bool declare_rows(sUser* item, const char* key, bool calculated) {
  S0buffer* rows = item_table_rows(item, key);
  const int n = rows ? num_in_buffer(rows) : 0;
  for (int r = 0; r < n; r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    const char* name = bline_cell(row, NAME_COL_NAME);
    if (row == nullptr || name[0] == 0) continue;
    const long units = atol(bline_cell(row, NAME_COL_UNITS));
    // Units of 3 declare indexes 0, 1 and 2; an empty or non-numeric cell reads as 0 and declares
    // nothing.
    for (long k = 0; k < units; k++) {
      char cut[VAR_NAME_SIZE];
      // The name is cut to the stored size before the test, otherwise an overlong name would never
      // match its own record and would be added again by each refresh.
      str_set(cut, name, sizeof cut);
      // A record already present is left alone, so a refresh keeps its current value.
      if (declared(cut, static_cast<int>(k))) continue;
      if (list_full()) {
        dll_trace_text("Vars Full", cut);
        return false;
      }
      sVar record{};
      str_set(record.name, cut, sizeof record.name);
      record.index = static_cast<int>(k);
      if (calculated) {
        record.wildcard = bline_cell(row, NAME_COL_WILD)[0];
        str_set(record.operand_a, bline_cell(row, CALC_COL_EVAR_A), sizeof record.operand_a);
        str_set(record.operation, bline_cell(row, CALC_COL_OPERATION), sizeof record.operation);
        str_set(record.operand_b, bline_cell(row, CALC_COL_EVAR_B), sizeof record.operand_b);
      } else {
        record.value = atof(bline_cell(row, NAME_COL_VALUE));
      }
      if (add_variable_record(record) == nullptr) return false;
    }
  }
  return true;
}

}  // namespace

int Refresh_Var_List() {
  if (buf_Vars.data == nullptr) quick_allocate_buffer(&buf_Vars);
  const int items = num_in_buffer(&vNames_B.items);
  for (int i = 0; i < items; i++) {
    sUser* item = static_cast<sUser*>(position_in_buffer(&vNames_B.items, i));
    if (item == nullptr) continue;
    if (!declare_rows(item, "nm_list:", false) || !declare_rows(item, "Calculated:", true)) break;
  }
  return num_in_buffer(&buf_Vars);
}

int Make_sure_Var_List_is_init() { return Refresh_Var_List(); }

// Steps the value 0, 1, 0 and so on, at most once per period as measured by unchanged_time. That
// field is only brought up to date by fn_inc_timers.
void flip_pulse(const char* name, double period_ms) {
  const int n = num_in_buffer(&buf_Vars);
  for (int i = 0; i < n; i++) {
    sVar* v = record_at(&buf_Vars, i);
    if (v == nullptr || !strings_compare(v->name, name) || v->unchanged_time < period_ms) continue;
    v->value += 1;
    if (v->value < 0 || v->value >= 2) v->value = 0;
  }
}

void flip_pulse_deb() { flip_pulse("$Var_Pulse_Debug", 1000); }

int fn_inc_timers() {
  // The pulses flip before the loop, so the same pass sees the change and restarts their unchanged
  // time at 0.
  flip_pulse("$Var_Pulse_5", 5000);
  flip_pulse("$Var_Pulse_20", 20000);
  const int n = num_in_buffer(&buf_Vars);
  for (int i = 0; i < n; i++) {
    sVar* v = record_at(&buf_Vars, i);
    if (v == nullptr) continue;
    // New records start with previous_value 0, so a nonzero starting value counts as a change in
    // the first pass.
    if (v->value != v->previous_value) {
      v->change_time = dog_time;
      v->previous_value = v->value;
    }
    v->unchanged_time = dog_time - v->change_time;
  }
  return 0;
}

void gogo_names() {
  Refresh_Var_List();
  // Made after the refresh, so these start at 0 even when a Names item declares them with another
  // value.
  make_variable("$Var_Pulse_5", 0, 0);
  make_variable("$Var_Pulse_20", 0, 0);
  make_variable("$Var_Pulse_Debug", 0, 0);
  prs timers{};
  str_set(timers.name, "Timers", sizeof timers.name);
  timers.clock_type = CLOCK_TIME_MS;
  timers.period = 5000;
  timers.fn = fn_inc_timers;
  add_sys_prance(timers);
}
