// Path steps: a paths item (a short robot motion as a table of steps around
// one anchor step labelled "0") evaluated into a fixed record of locations,
// and the object-path service that resolves a "...,Contour:" path of another
// item to such a record.
#pragma once

#include <cstdint>

#include "shared/matrix.h"
#include "shared/store_item.h"

constexpr int PATH_STEP_TEXT_SIZE = 80;
constexpr int PATH_STEP_COLUMNS = 12;
// Slots of the result: positions -5..-1 above the anchor, the anchor, 1..5
// below (the job's five approach and five depart positions).
constexpr int PATH_STEPS_ABOVE = 5;
constexpr int PATH_STEPS_BELOW = 5;
constexpr int PATH_STEP_SLOTS = PATH_STEPS_ABOVE + 1 + PATH_STEPS_BELOW;

// Columns of a path's "Path:" table.
constexpr int PATH_COL_LABEL = 0;
constexpr int PATH_COL_RELATIVE_TO = 1;
constexpr int PATH_COL_X = 2;
constexpr int PATH_COL_RZ = 7;
constexpr int PATH_COL_PRECISION = 9;
constexpr int PATH_COL_MOVEMENT = 10;
constexpr int PATH_COL_TOOL = 11;

// Fields of a paths item.
constexpr int PATH_FIELD_TYPE = 0;
constexpr int PATH_FIELD_PATH = 1;
constexpr int PATH_FIELD_IFS = 2;

// One evaluated step.
// Also known as `path_step`.
struct sPath_Step {
  char label[PATH_STEP_TEXT_SIZE];
  char relative_to[PATH_STEP_TEXT_SIZE];
  int32_t position;  // row index minus the anchor's row index
  int32_t values[PATH_STEP_COLUMNS];
  int32_t tool;
  sMatrix matrix;
};

// A path evaluated around its anchor.
struct sPath_Steps {
  int32_t status;  // 0 evaluated; -1 no single anchor
  int32_t fail_count;
  char message[2][100];
  int32_t before_count;  // never more than the slots above the anchor
  int32_t after_count;   // never more than the slots below it
  int32_t tool_count;
  sPath_Step steps[PATH_STEP_SLOTS];  // slot = position + 5
  sMatrix before_matrix;
  sMatrix after_matrix;
};

// The step at a position (-5..4) of an evaluated path, or null outside them.
sPath_Step* path_step_at(sPath_Steps* steps, int position);

// Evaluates the "Path:" table of a paths item; variable cells use the
// variables of that index, else of index 0.
sPath_Steps make_path_steps(sUser* path, int variable_index);

// Resolves the path (ending in ",Contour:") of the item to a paths item and
// fills result with its steps. 1 when the path item was found; otherwise 0,
// with "Not Found" and the path text in the message and one failure counted.
int get_obj_contour(int line, sUser* item, const char* path, sPath_Steps* result);

// Gives the paths group the field list the path steps read when it has none.
void register_path_fields();
