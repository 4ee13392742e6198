// Named variables: the system's shared numeric signals (alarms, robot and
// line states, counters, pulses), addressed by a name and an index. They are
// declared by the Names items of the store and also made by code at run time,
// and all live in one ring buffer, buf_Vars. Three built-in pulse variables
// toggle on the task "Timers".
#pragma once

#include "shared/ondara_api.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

constexpr int MAX_VARIABLES = 700;
constexpr int VAR_RECORD_SIZE = 1152;
constexpr int VAR_NAME_SIZE = 80;

// One variable; a new record is all zero before its fields are filled.
struct sVar {
  char name[VAR_NAME_SIZE];  // compared without regard to case
  char wildcard;             // '*': answers for every index
  int index;
  double value;
  double previous_value;  // seen by the last timer run
  double change_time;     // dog_time when the timer run last saw the value change
  double unchanged_time;  // milliseconds from the change time to the last timer run
  char operand_a[80];     // calculated variables: kept, not evaluated
  char operation[80];
  char operand_b[80];
  int failed;  // non-zero: the last value written was not measured; 0 when made
  char spare[VAR_RECORD_SIZE - 364];
};
static_assert(sizeof(sVar) == VAR_RECORD_SIZE, "variable records are 1,152 bytes");

extern ONDARA_API S0buffer buf_Vars;

// The combo-list exchange: the program asks for item Dynamic_Combo_Num and
// reads the answer from Dynamic_Combo_Item.
extern ONDARA_API int Dynamic_Combo_Num;
extern ONDARA_API char Dynamic_Combo_Item[TEXT_SIZE];
extern ONDARA_API int Dynamic_Combo_rr;
extern ONDARA_API int Dynamic_Combo_cc;

// Sets the variable that answers for (name, index), or adds it. 0 when set or
// added; -1 when the list is full (700): nothing is added and a trace line
// "Vars Full" names it.
ONDARA_API int make_variable(const char* name, int index, double value);
// 0 when set, -1 when no variable answers.
ONDARA_API int set_variable(const char* name, int index, double value);
// 0 when read, -1 when no variable answers (out is then untouched).
ONDARA_API int get_variable(const char* name, int index, double* out);

// The first record, oldest first, whose name equals the name without regard
// to case and whose wildcard is '*' or whose index equals the index.
ONDARA_API sVar* get_pnt_variable(const char* name, int index);
ONDARA_API sVar* get_pnt_variable_dig(const char* name, int index);
ONDARA_API sVar* find_complete_variable(const char* name, int index);
ONDARA_API sVar* find_var_in_buf(S0buffer* buf, const char* name, int index);

ONDARA_API sVar* nth_variable(int n);
// The name of the n-th record with this index whose name begins with the
// prefix (any prefix when it is null or empty), or null.
ONDARA_API const char* find_nth_var_name(int n, const char* prefix, int index);
ONDARA_API int Var_Combo_Prepare(const char* prefix, int index);

// Adds the variables of the Names items that are not there yet; returns the
// number of variables.
ONDARA_API int Refresh_Var_List();
ONDARA_API int Make_sure_Var_List_is_init();

// Start-up: refresh, make the pulse variables, register the task "Timers".
ONDARA_API void gogo_names();
ONDARA_API int fn_inc_timers();
ONDARA_API void flip_pulse(const char* name, double period_ms);
ONDARA_API void flip_pulse_deb();
