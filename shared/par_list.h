// Parameter lists: named, numbered sets of tunable numeric parameters that
// live as named variables ("<list>-<parameter>", index = the list's number)
// and are kept between runs in a small text file, one line "[name:value]"
// per parameter, in "<AUTO_DATA_DIRECTORY>/Run Time Info". This is the data
// side; the grid that shows and steps them belongs to the window layer.
#pragma once

#include "shared/lang_text_record.h"
#include "shared/ondara_api.h"
#include "shared/ring_buffer.h"

// Unit flags of a parameter, in the order the unit is chosen.
constexpr int PAR_MM = 0x01;
constexpr int PAR_DEGREES = 0x04;
constexpr int PAR_NEWTONS = 0x08;
constexpr int PAR_MM_PER_SEC = 0x10;
constexpr int PAR_YES_NO = 0x20;
constexpr int PAR_PERCENT = 0x40;
constexpr int PAR_PARTS = 0x80;

// Grid columns of a parameter row: caption, value, unit, up, down.
constexpr int PAR_COL_UP = 3;
constexpr int PAR_COL_DOWN = 4;

struct sPara {
  char owner[80];  // the owner's data
  unsigned char unit_flags;
  unsigned char more_flags;
  int user_level;  // shown only when 0 or not above the user's level
  int real;        // non-zero: a real value ("%7.1f"), else an integer ("%d")
  const char* name;
  sLangText caption;  // the name translated in the group "Parlist"
  int shown;
  int grid_row;
  int spare;
};

struct ONDARA_API sParList {
  char name[80];
  sPara* parameters;
  int count;
  int number;   // the variables' index and part of the file name
  int changed;  // 0 after every load and save

  double get_one_param(int i);
  // Makes (or resets to 0) every parameter's variable, then reads the file.
  void create_etc();
  // 0 when written; -1 when the file could not be written (traced).
  int save_etc();
  // Full path of the list's file, in a scratch text.
  char* stored_file_name();
  void refresh_parlist_texts();
  // The name of parameter i's variable, in a scratch text.
  char* variable_name(int i);

  // Data side of the grid: marks the parameters the current user may see
  // and gives them consecutive rows from 0; returns how many are shown.
  int assign_grid_rows();
  // A click on the up (3) or down (4) arrow of a grid row (headings are row
  // 0): steps the parameter shown there and saves the list. 1 when a
  // parameter was stepped.
  int step_parameter(int row, int column);
};

// The unit label of a parameter by its flags; "" when it has none.
ONDARA_API const char* parameter_unit(const sPara* parameter);
// The column headings and unit labels, translated in the group "Parlist".
extern ONDARA_API sLangText Parlist_Units[13];

ONDARA_API void wake_parlists(S0buffer* lists);
ONDARA_API sParList* add_to_parlist(S0buffer* lists, const char* name, sPara* parameters, int count,
                                    int number);
ONDARA_API sParList* ptr_to_parlist(S0buffer* lists, const char* name, int number);
ONDARA_API void set_one_param(S0buffer* lists, const char* name, int number, int i, float value);
ONDARA_API void make_mez_vars_run_dir(char* out);
