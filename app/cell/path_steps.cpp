/*
 * Evaluates the step table of a paths item into fixed slots around its anchor, each step with a
 * matrix. make_path_steps finds the one row labelled 0, turns the cells of the rows into numbers,
 * stores each step by its distance from that row, and then lets compose_side chain the steps that
 * refer to nearer ones. A variable that cannot be used is counted and evaluation goes on, so
 * callers have to look at fail_count as well as status. get_obj_contour finds the item first and
 * then evaluates it the same way.
 */
#include "app/cell/path_steps.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

#define OPTION(t) {t, t, nullptr, nullptr, 0, {}}
sLangText Types_Path[3] = {OPTION("General"), OPTION("Pick"), OPTION("Place")};
sLangText Types_Path_Condition[5] = {OPTION("=="), OPTION(">"), OPTION(">="), OPTION("<"),
                                     OPTION("<=")};
#undef OPTION

// The meaning of count depends on the type: the number of options or sub-columns, or for TYPE_LINK
// the group linked to.
constexpr sTitles column(const char* key, int type = 0, void* options = nullptr, int count = 0,
                         const char* hint = nullptr) {
  return sTitles{key, key, hint, nullptr, type, 0, options, count};
}

// The order is fixed by the PATH_COL_ constants, which make_path_steps uses to read the cells.
sTitles Path_Cols[PATH_STEP_COLUMNS] = {
    column("Step_Label"), column("Relative_To", TYPE_RUNTIME_CHOICE),
    column("X", TYPE_RUNTIME_CHOICE), column("Y", TYPE_RUNTIME_CHOICE),
    column("Z", TYPE_RUNTIME_CHOICE), column("RX", TYPE_RUNTIME_CHOICE),
    column("RY", TYPE_RUNTIME_CHOICE), column("RZ", TYPE_RUNTIME_CHOICE),
    column("Speed"), column("Precision"), column("Type_Movement"), column("Tool"),
};
sTitles Ifs_Cols[4] = {
    column("Var.", TYPE_RUNTIME_CHOICE),
    column("Condition.", TYPE_OPTIONS, Types_Path_Condition, 5, "Bit Index"),
    column("Value."),
    column("Instead:", TYPE_LINK, nullptr, GRP_PATHS),
};
// Must stay in the order of the PATH_FIELD_ constants.
sTitles Paths_Fields[3] = {
    column("Type:", TYPE_OPTIONS, Types_Path, 3),
    column("Path:", TYPE_TABLE, Path_Cols, PATH_STEP_COLUMNS, "Division into sub parts"),
    column("Ifs:", TYPE_TABLE, Ifs_Cols, 4, "Division into sub parts"),
};

// Messages are formatted here, not in the shared scratch text, which the
// trace and the message line they go to use for their own lines.
char message[TEXT_SIZE];

// Only the first character decides: -12 and .5 are numbers, Height is a name. An empty cell is not
// a name, so it never counts as a failed variable.
bool names_variable(const char* cell) {
  const unsigned char c = static_cast<unsigned char>(cell[0]);
  return c != 0 && !std::isdigit(c) && c != '.' && c != '-' && c != '+';
}

// A cell naming a variable: its value cut toward zero. A missing variable
// reads 0, and one whose last value was not measured keeps that value; both
// count as failures, so that no job moves the robot to such a step.
int32_t variable_cell(sPath_Steps* result, sUser* path, const char* cell, int variable_index) {
  sVar* v = get_pnt_variable(cell, variable_index);
  if (v == nullptr) v = get_pnt_variable(cell, 0);
  if (v == nullptr || v->failed != 0) {
    result->fail_count++;
    trace_pair("Fail Find", path->Name);
    trace_pair(v == nullptr ? "No Path Var" : "Path Flts", cell);
  }
  return v != nullptr ? static_cast<int32_t>(std::trunc(v->value)) : 0;
}

bool same_label(const char* a, const char* b) { return a[0] == b[0] && strings_compare(a, b); }

// Composes, on one side of the anchor (step -1 or +1 outward), every step
// that names a base between itself and the anchor with that base.
void compose_side(sPath_Steps* result, int side, int count) {
  // Working outward means a base is already relative to the anchor when it is used. With shifts
  // along X only, step 1 at 100, step 2 at 50 from step 1 and step 3 at 20 from step 2 become 100,
  // 150 and 170. A target is composed with each nearer base whose label matches, so labels on one
  // side have to differ.
  for (int b = 1; b < count; b++) {
    sPath_Step* base = path_step_at(result, side * b);
    log_matrix_rotations(base->matrix);
    // An unlabelled base is passed over, since a step with an empty Relative_To could otherwise
    // match it.
    if (!base->matrix.valid || base->label[0] == 0) continue;
    for (int t = b + 1; t <= count; t++) {
      sPath_Step* target = path_step_at(result, side * t);
      if (same_label(target->relative_to, base->label))
        target->matrix = matrix_operate("Absolute", &base->matrix, &target->matrix);
    }
  }
}

}  // namespace

// Positions -5 to 5 map to slots 0 to 10, with the anchor in slot 5; others give null.
sPath_Step* path_step_at(sPath_Steps* steps, int position) {
  if (steps == nullptr || position < -PATH_STEPS_ABOVE || position > PATH_STEPS_BELOW)
    return nullptr;
  return &steps->steps[position + PATH_STEPS_ABOVE];
}

sPath_Steps make_path_steps(sUser* path, int variable_index) {
  sPath_Steps result;
  std::memset(static_cast<void*>(&result), 0, sizeof result);
  s1P* table = item_slot(path, PATH_FIELD_PATH);
  if (table == nullptr || table->blines.data == nullptr) {
    result.status = -1;
    return result;
  }
  const int rows = num_in_buffer(&table->blines);
  // No row labelled 0, or more than one, ends the evaluation with status -1 and zero counts,
  // because the positions would have no clear origin.
  int anchor = -1, anchors = 0;
  for (int r = 0; r < rows; r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(&table->blines, r));
    if (row != nullptr && strings_compare(bline_cell(row, PATH_COL_LABEL), "0")) {
      if (anchors++ == 0) anchor = r;
    }
  }
  if (anchors != 1) {
    result.status = -1;
    return result;
  }
  // Rows beyond the slots on either side cannot be stored; the counts stay
  // within what the slots hold, since every caller walks them outward.
  int before = anchor, after = rows - anchor - 1;
  // With the anchor at 7 and 10 rows there are 7 steps before and 2 after, cut to 5 and 2.
  if (before > PATH_STEPS_ABOVE || after > PATH_STEPS_BELOW) {
    format_text(message, TEXT_SIZE, "Path %s: steps beyond %d above or %d below its anchor left out",
                path->Name, PATH_STEPS_ABOVE, PATH_STEPS_BELOW);
    trace_text(message);
    flash_message(message);
    if (before > PATH_STEPS_ABOVE) before = PATH_STEPS_ABOVE;
    if (after > PATH_STEPS_BELOW) after = PATH_STEPS_BELOW;
  }
  result.before_count = before;
  result.after_count = after;
  for (int r = 0; r < rows; r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(&table->blines, r));
    sPath_Step step;
    std::memset(static_cast<void*>(&step), 0, sizeof step);
    step.position = r - anchor;
    str_set(step.label, bline_cell(row, PATH_COL_LABEL), PATH_STEP_TEXT_SIZE);
    str_set(step.relative_to, bline_cell(row, PATH_COL_RELATIVE_TO), PATH_STEP_TEXT_SIZE);
    for (int c = 0; c < PATH_STEP_COLUMNS; c++) {
      const char* cell = bline_cell(row, c);
      step.values[c] = atol_text(cell);
      if (c == PATH_COL_MOVEMENT) {
        step.values[c] = get_indexed_option(cell);
      } else if (c >= PATH_COL_X && c <= PATH_COL_PRECISION && names_variable(cell)) {
        step.values[c] = variable_cell(&result, path, cell, variable_index);
      } else if (c == PATH_COL_TOOL) {
        step.tool = step.values[c];
        // A written 0 counts as a tool, an empty cell does not.
        if (cell[0] != 0) result.tool_count++;
      }
    }
    const int32_t* v = step.values;
    step.matrix = matrix_make_transform_from_coords("nth", v[2], v[3], v[4], v[5], v[6], v[7]);
    sPath_Step* slot = path_step_at(&result, step.position);
    if (slot != nullptr) *slot = step;
  }
  // Composing waits until the rows are stored, because above the anchor the nearer steps are the
  // later rows.
  compose_side(&result, -1, before);
  compose_side(&result, 1, after);
  if (before > 0) result.before_matrix = path_step_at(&result, -1)->matrix;
  if (after > 0) result.after_matrix = path_step_at(&result, 1)->matrix;
  return result;
}

int get_obj_contour(int line, sUser* item, const char* path, sPath_Steps* result) {
  std::memset(static_cast<void*>(result), 0, sizeof *result);
  char reference[TEXT_SIZE];
  str_set(reference, path ? path : "", TEXT_SIZE);
  // search_last leaves the position of the match in thepos; cutting there removes the suffix, and
  // a path without it is looked up whole.
  if (search_last(reference, ",Contour:")) reference[thepos] = 0;
  sUser* contour = get_obj_reference(item, reference, 0);
  if (contour == nullptr || contour->group_index != GRP_PATHS) {
    str_set(result->message[0], "Not Found", sizeof result->message[0]);
    str_set(result->message[1], path ? path : "", sizeof result->message[1]);
    result->fail_count = 1;
    return 0;
  }
  *result = make_path_steps(contour, line);
  // 1 says that the item was found, not that it could be evaluated: status may still be -1.
  return 1;
}

void register_path_fields() {
  sAny_Group* group = store_group(GRP_PATHS);
  // Fields already present are kept, so calling this again changes nothing.
  if (group == nullptr || group->fields != nullptr) return;
  group->fields = Paths_Fields;
  group->field_count = 3;
}
