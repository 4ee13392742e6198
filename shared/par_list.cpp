/*
 * Keeps sets of numeric parameters as named variables and mirrors them in one text file per list.
 * add_to_parlist stores a list in the caller's buffer and loads it through create_etc; from then
 * on the values live in the variables, and the list holds only the descriptions. variable_name is
 * the common key: loading, reading, stepping and saving all go through it. For the grid,
 * assign_grid_rows must run before step_parameter, which finds its parameter by the row numbers
 * given there and saves after each step.
 */
#include "shared/par_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

sLangText Parlist_Units[13] = {
    {"vt_title", "vt_title", "", "", 0, {}},
    {"vt_value", "vt_value", "", "", 0, {}},
    {"vt_units", "vt_units", "", "", 0, {}},
    {"vt_up", "vt_up", "", "", 0, {}},
    {"vt_down", "vt_down", "", "", 0, {}},
    {"mm", "mm", "", "", 0, {}},
    {"Newtons", "Newtons", "", "", 0, {}},
    {"Degrees", "Degrees", "", "", 0, {}},
    {"Y/N", "Y/N", "", "", 0, {}},
    {"mm per sec", "mm per sec", "", "", 0, {}},
    {"%", "%", "", "", 0, {}},
    {"Parts", "Parts", "", "", 0, {}},
    {"Times", "Times", "", "", 0, {}},
};

namespace {

// Time of the previous arrow click: a second click within 500 ms steps ten
// times as far.
double previous_click_ms = -1e9;

// Each pair is a flag and its position in Parlist_Units, so reordering that table means changing
// these numbers. The first match wins: flags 0x05 give entry 5, "mm", and never reach degrees.
constexpr int kUnitOrder[][2] = {{PAR_MM, 5},     {PAR_NEWTONS, 6},    {PAR_DEGREES, 7},
                                 {PAR_YES_NO, 8}, {PAR_MM_PER_SEC, 9}, {PAR_PERCENT, 10},
                                 {PAR_PARTS, 11}};

sParList* list_at(S0buffer* lists, int i) {
  return static_cast<sParList*>(position_in_buffer(lists, i));
}

}  // namespace

const char* parameter_unit(const sPara* parameter) {
  if (parameter == nullptr) return "";
  for (const auto& u : kUnitOrder)
    if (parameter->unit_flags & u[0]) return Parlist_Units[u[1]].text;
  return "";
}

void make_mez_vars_run_dir(char* out) {
  if (out == nullptr) return;
  // A base that was never set is the working folder (else the current one),
  // never the root of the file system.
  const char* base = AUTO_DATA_DIRECTORY[0] ? AUTO_DATA_DIRECTORY : WORKING_DIRECTORY[0] ? WORKING_DIRECTORY : ".";
  // The base is cut to leave 20 bytes, enough for the 14 characters of the suffix and the
  // terminator. out must hold TEXT_SIZE bytes.
  snprintf(out, TEXT_SIZE, "%.*s/Run Time Info", TEXT_SIZE - 20, base);
  dll_trace_text("Sel Dir", out);
}

// List "Grip" with parameter "Force" gives "Grip-Force". An index out of range gives just "Grip-"
// rather than null.
char* sParList::variable_name(int i) {
  char* out = astr();
  const char* pname =
      (parameters && i >= 0 && i < count && parameters[i].name) ? parameters[i].name : "";
  snprintf(out, TEXT_SIZE, "%.80s-%.800s", name, pname);
  out[VAR_NAME_SIZE - 1] = 0;  // as the variable list keeps it
  return out;
}

char* sParList::stored_file_name() {
  char folder[TEXT_SIZE];
  make_mez_vars_run_dir(folder);
  char* out = astr();
  snprintf(out, TEXT_SIZE, "%.800s/Parameters %.80s[%d].txt", folder, name, number);
  return out;
}

// A variable that cannot be read gives 0, which the caller cannot tell from a stored 0.
double sParList::get_one_param(int i) {
  double value = 0;
  if (get_variable(variable_name(i), number, &value) != 0) return 0;
  return value;
}

void sParList::create_etc() {
  // All variables are set to 0 first, so a parameter absent from the file, or a missing file,
  // leaves a defined value.
  for (int i = 0; parameters && i < count; i++) make_variable(variable_name(i), number, 0);
  FILE* f = fopen(stored_file_name(), "r");
  if (f != nullptr) {
    char line[TEXT_SIZE];
    while (fgets(line, sizeof line, f)) {
      if (line[0] != '[') continue;
      get_types(line);
      for (int i = 0; parameters && i < count; i++) {
        // The match is exact, and file lines whose name belongs to no current parameter are
        // skipped.
        if (strcmp(bits[0], variable_name(i)) == 0) {
          set_variable(bits[0], number, atof(bits[1]));
          break;
        }
      }
    }
    fclose(f);
  }
  changed = 0;
}

int sParList::save_etc() {
  char path[TEXT_SIZE];
  // A copy, because the path is still needed for the failure trace after further calls have used
  // scratch texts.
  str_set(path, stored_file_name(), sizeof path);
  // The run-time folder is made on first use.
  std::error_code ignored;
  // An error here needs no handling of its own: without the folder the fopen below fails and is
  // reported.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  FILE* f = fopen(path, "w");
  if (f == nullptr) {
    dll_trace_text("Parameters Not Saved", path);
    return -1;
  }
  for (int i = 0; parameters && i < count; i++) {
    double value = 0;
    const char* var = variable_name(i);
    // Two decimals are kept, so 3.14159 comes back as 3.14; the finest arrow step, 0.01, survives.
    // A variable that cannot be read gets no line and therefore loads as 0 next time.
    if (get_variable(var, number, &value) == 0) fprintf(f, "[%s:%7.2f]\n", var, value);
  }
  const bool failed = ferror(f) != 0;
  // Buffered text may reach the disk only in fclose, so its result counts too. It stands first in
  // the condition so that the file is closed even after a write error.
  if (fclose(f) != 0 || failed) {
    dll_trace_text("Parameters Not Saved", path);
    return -1;
  }
  changed = 0;
  return 0;
}

void sParList::refresh_parlist_texts() {
  for (int i = 0; parameters && i < count; i++) {
    sPara& p = parameters[i];
    p.caption.tag = p.name;
    p.caption.text = p.caption.hint = p.caption.description = nullptr;
    toto_one("Parlist", &p.caption);
  }
}

int sParList::assign_grid_rows() {
  const int level = dll_ask_user_level();
  refresh_parlist_texts();
  int rows = 0;
  for (int i = 0; parameters && i < count; i++) {
    sPara& p = parameters[i];
    p.shown = (p.user_level == 0 || p.user_level <= level) ? 1 : 0;
    dll_trace_text(p.name ? p.name : "", p.shown ? "Show" : "NOOO");
    // With user level 2, parameters of level 0, 3 and 2 get row 0, no row and row 1. A hidden
    // parameter keeps its old grid_row, so shown must be tested before the row is used.
    if (p.shown) p.grid_row = rows++;
  }
  return rows;
}

int sParList::step_parameter(int row, int column) {
  if (column != PAR_COL_UP && column != PAR_COL_DOWN) return 0;
  sPara* p = nullptr;
  int index = -1;
  for (int i = 0; parameters && i < count; i++) {
    if (parameters[i].shown && parameters[i].grid_row + 1 == row) {
      p = &parameters[i];
      index = i;
      break;
    }
  }
  if (p == nullptr) return 0;
  const double now = sys_time_ms();
  // The click time is shared by all lists and both arrows, so a quick click on another row also
  // steps by ten.
  const double step = (now - previous_click_ms < 500) ? 10 : 1;
  previous_click_ms = now;
  double value = get_one_param(index);
  double move = step;
  // Real values move by 0.1, or by 0.01 from 0.1 downwards; a quick click makes that 1 and 0.1. A
  // quick down click at 0.05 gives -0.05, which is then raised to 0.
  if (p->real) move = value <= 0.1 ? step / 100 : step / 10;
  value += column == PAR_COL_UP ? move : -move;
  if (value < 0) value = 0;
  make_variable(variable_name(index), number, value);
  save_etc();
  return 1;
}

void wake_parlists(S0buffer* lists) {
  if (lists) quick_allocate_buffer(lists);
}

sParList* add_to_parlist(S0buffer* lists, const char* name, sPara* parameters, int count,
                         int number) {
  if (lists == nullptr) return nullptr;
  if (lists->data == nullptr) quick_allocate_buffer(lists);
  sParList list{};
  str_set(list.name, name ? name : "", sizeof list.name);
  list.parameters = parameters;
  list.count = count;
  list.number = number;
  if (make_room_and_add_to_buffer(lists, &list) != 0) return nullptr;
  // The stored record is loaded, not the local one, which ends with this call. Only the pointer to
  // the parameters was copied, so the caller's array must outlive the list.
  sParList* stored = list_at(lists, num_in_buffer(lists) - 1);
  if (stored) stored->create_etc();
  return stored;
}

sParList* ptr_to_parlist(S0buffer* lists, const char* name, int number) {
  const int n = num_in_buffer(lists);
  for (int i = 0; i < n; i++) {
    sParList* l = list_at(lists, i);
    if (l && l->number == number && strings_compare(l->name, name)) return l;
  }
  return nullptr;
}

// Sets the variable for every list that matches name and number, but writes no file; the value
// reaches the disk with the next save_etc.
void set_one_param(S0buffer* lists, const char* name, int number, int i, float value) {
  const int n = num_in_buffer(lists);
  for (int k = 0; k < n; k++) {
    sParList* l = list_at(lists, k);
    if (l && l->number == number && strings_compare(l->name, name) && i >= 0 && i < l->count)
      set_variable(l->variable_name(i), number, value);
  }
}
