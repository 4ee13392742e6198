/*
 * Handles the store events of path items: converts two older text forms into table rows when an
 * item is loaded, answers drop-down requests for the table columns, and draws a path when it is
 * selected. A contour line is parsed into sPath_Steps, from which one row per position is written.
 * parse_contour_text and add_migrated_path_row share contour_columns, which robot_degf_menu
 * rebuilds on each parse, so a text has to be parsed before its rows are added. Drawing takes its
 * steps from make_path_steps.
 */
#include "app/cell/path_screen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/dialogs.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/group_callbacks.h"
#include "app/store/item_lookup.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/library_trace.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"
#include "shared/variables.h"

sLangText path_texts[PATH_TEXTS] = {{"Linear", "Linear"}, {"Joint", "Joint"},
                                    {"level", "level"},   {"step", "step"},
                                    {"line", "line"},     {"obstruction", "obstruction"}};
int robot_degf = -1;
sContour_Columns contour_columns = {};

namespace {

// Older items kept the path as a contour line below this version, and their
// conditional paths as numbered keys up to the second.
constexpr double CONTOUR_VERSION = 1.945;
constexpr double CONDITIONAL_KEYS_VERSION = 1.9774;
constexpr int MOVEMENT_TYPES = 2;
constexpr int CONDITION_VARIABLES = 4;
constexpr int RELATIVE_ROWS = 10;

int object_grid_row(int row, sBLine* out) { return find_object_grid_row(PATH_FIELD_PATH, row, out); }

void add_column(int column) {
  if (contour_columns.count < MAX_CONTOUR_COLUMNS)
    contour_columns.columns[contour_columns.count++] = column;
}

// The movement names are translated first because add_migrated_path_row writes them into the rows.
// Rows go in from the topmost position down, so counts of 2 and 1 append rows labelled -2, -1, 0
// and 1; a position the text does not describe gets zeros.
void migrate_contour(sUser* item, const char* text) {
  wake_paths();
  sPath_Steps steps = parse_contour_text(text);
  // Without the robot's degrees of freedom (the question cancelled) the
  // fields of the text cannot be told apart: read as a robot of three axes,
  // a six-axis robot's rotations would land in speed, precision and
  // movement, and the saved item would keep them there. The item is left
  // as its file has it, and its next load asks again.
  if (robot_degf < 0) {
    char message[ITEM_TEXT_SIZE + 100];
    format_text(message, sizeof message, "Path %s: old contour not converted without the robot's DegF",
                item->Name);
    dll_trace_text("NOT CONVERTED", item->Name);
    flash_message(message);
    return;
  }
  const int before = std::min<int>(steps.before_count, PATH_STEPS_ABOVE);
  const int after = std::min<int>(steps.after_count, PATH_STEPS_BELOW);
  for (int position = -before; position <= after; position++)
    add_migrated_path_row(item, position, path_step_at(&steps, position));
  Save_Any_Item(store_group(GRP_PATHS), item);
}

// Each numbered pair of keys becomes one row of the "Ifs:" table: the condition's words fill cells
// 0 to 2 and the path to run instead goes into cell 3. A missing key leaves its cells empty, but
// the row is still added. A count of zero, or text that atoi cannot read, changes and saves
// nothing.
void migrate_conditional_paths(sUser* item, const char* count_text) {
  const int n = std::atoi(count_text);
  dll_tracef("%s =%d", item->Name, n);
  if (n <= 0) return;
  s1P* ifs = item_slot(item, PATH_FIELD_IFS);
  for (int i = 1; i <= n; i++) {
    sBLine row;
    zero_bline(&row);
    char key[40];
    format_text(key, sizeof key, "Conditional_Path[%d]:", i);
    if (const char* instead = getshoot(key)) add_twig_to_bline(&row, 3, instead);
    format_text(key, sizeof key, "Condition[%d]:", i);
    if (const char* condition = getshoot(key)) {
      char words[TEXT_SIZE];
      str_set(words, condition, TEXT_SIZE);
      breakpars(words, 'w');
      for (int w = 0; w < 3 && w < npari; w++) add_twig_to_bline(&row, w, pars[w]);
    }
    if (ifs) add_bline(ifs, &row);
  }
  Save_Any_Item(store_group(GRP_PATHS), item);
}

// Entry n of "Relative_To" for the edited grid row: the anchor's label,
// then the labels of the rows between the anchor and the edited row,
// nearest first.
long relative_to_entry(int n, int edited) {
  sBLine rows[RELATIVE_ROWS];
  bool readable[RELATIVE_ROWS];
  for (int r = 0; r < RELATIVE_ROWS; r++) {
    const int result = path_grid_row(r, &rows[r]);
    dll_tracef("%s =%d", "Get Dyn", result);
    readable[r] = result == 0;
  }
  // The edited row cannot be its own anchor, so the row labelled 0 gets no choices unless another
  // readable row also has that label.
  for (int a = 0; a < RELATIVE_ROWS; a++) {
    if (!readable[a] || a == edited || !strings_compare(bline_cell(&rows[a], PATH_COL_LABEL), "0"))
      continue;
    // The walk goes from the anchor toward the edited row. With the anchor in row 2 and row 5
    // edited, entries 0, 1 and 2 are the labels of rows 2, 3 and 4, while entry 3 reaches row 5
    // and returns 0.
    const int side = edited < a ? -1 : 1;
    // Every row up to entry n is tested, so an unreadable row ends the list there instead of
    // leaving a gap in it.
    for (int k = 0; k <= n; k++) {
      const int r = a + side * k;
      const bool between = side < 0 ? r > edited : r < edited;
      if (!between || r < 0 || r >= RELATIVE_ROWS || !readable[r]) return 0;
    }
    str_set(Dynamic_Combo_Item, bline_cell(&rows[a + side * n], PATH_COL_LABEL), TEXT_SIZE);
    return 1;
  }
  return 0;
}

long combo_entry(const char* key) {
  const int n = Dynamic_Combo_Num;
  static const char* const location_columns[] = {"X", "Y", "Z", "RX", "RY", "RZ"};
  if (strings_compare(key, "Var.")) {
    if (n < 0 || n >= CONDITION_VARIABLES) return 0;
    // The condition names follow the two movement types in path_texts, so entry 0 is index 2,
    // "level", and entry 3 is index 5, "obstruction".
    str_set(Dynamic_Combo_Item, path_texts[MOVEMENT_TYPES + n].text, TEXT_SIZE);
    return 1;
  }
  for (const char* column : location_columns)
    if (strings_compare(key, column)) return Var_Combo_Prepare("Path", 0);
  if (strings_compare(key, "Speed")) return Var_Combo_Prepare("Speed", 0);
  if (strings_compare(key, "Precision")) return Var_Combo_Prepare("Pre", 0);
  if (strings_compare(key, "Type_Movement")) {
    if (n < 0 || n >= MOVEMENT_TYPES) return 0;
    str_set(Dynamic_Combo_Item, make_tt_indexed_option(path_texts, n), TEXT_SIZE);
    return 1;
  }
  if (strings_compare(key, "Relative_To")) return relative_to_entry(n, Dynamic_Combo_rr);
  return 0;
}

// Guards combo_entry: a key has to be in this list as well as handled there, or paths_Gui_FN never
// passes it on.
bool is_column_key(const char* key) {
  static const char* const keys[] = {"Var.", "X", "Y", "Z", "RX", "RY", "RZ", "Speed",
                                     "Precision", "Type_Movement", "Relative_To"};
  for (const char* k : keys)
    if (strings_compare(key, k)) return true;
  return false;
}

double x_of(const sMatrix& m) { return m.elements[0][3]; }
double y_of(const sMatrix& m) { return m.elements[1][3]; }

// The lines and then the markers of one side of the anchor, nearest first.
void draw_path_side(TRChart* chart, sPath_Steps* steps, int side, int count, TColor line,
                    int size) {
  for (int k = 1; k <= count; k++) {
    const sMatrix& at = path_step_at(steps, side * k)->matrix;
    const sMatrix& toward = path_step_at(steps, side * (k - 1))->matrix;
    chart->DataCol = line;
    chart->FillCol = line;
    chart->Line(x_of(at), y_of(at), x_of(toward), y_of(toward));
  }
  // Markers are drawn in a second pass so that no line of this side crosses over them.
  for (int k = 1; k <= count; k++) {
    const sPath_Step* step = path_step_at(steps, side * k);
    const double x = x_of(step->matrix), y = y_of(step->matrix);
    chart->DataCol = 0xFF0000;
    chart->FillCol = 0xFF0000;
    chart->Ellipse(x - size, y - size, x + size, y + size);
    char label[20];
    format_text(label, sizeof label, "%d", step->position);
    chart->DataCol = 0xFFFFFF;
    chart->TextSize = 10;
    chart->Text(x, y, String(label));
  }
}

}  // namespace

int (*path_grid_row)(int row, sBLine* out) = object_grid_row;

// Only the first two texts are passed on; the condition names are not translated here.
void wake_paths() { toto_list("PATHS", path_texts, MOVEMENT_TYPES); }

// A cancelled question leaves robot_degf at -1, so the next call asks again; the columns are still
// rebuilt, as for a robot without rotations. With 6 the list is columns 0 to 10, with 4 it is 0 to
// 4 and 7 to 10, and with 3 column 7 drops out too.
void robot_degf_menu() {
  if (robot_degf < 0) {
    int32_t value = 6;
    if (ask_number("Robot DegF", &value, 0, 7) == 0) robot_degf = value;
  }
  dll_tracef("%s =%d", "Robot DEGF", robot_degf);
  contour_columns.count = 0;
  for (int c = 0; c <= 4; c++) add_column(c);
  if (robot_degf >= 5) {
    add_column(5);
    add_column(6);
  }
  if (robot_degf >= 4) add_column(7);
  for (int c = 8; c <= 10; c++) add_column(c);
}

// Group 0 holds the two step counts; each later group holds a position and then its fields in
// contour_columns order. For a three-axis robot field 6 belongs to column 8, the speed, while for
// a six-axis robot it belongs to column 5, RX. Columns the text lacks stay 0.
sPath_Steps parse_contour_text(const char* text) {
  sPath_Steps steps;
  std::memset(static_cast<void*>(&steps), 0, sizeof steps);
  const int groups = get_broke(text ? text : "");
  robot_degf_menu();
  if (groups < 1) return steps;
  steps.before_count = std::atoi(broke[0][0]);
  steps.after_count = std::atoi(broke[0][1]);
  // The groups end at the first empty one (the count given back is the
  // splitter's capacity, not the groups the text holds).
  for (int g = 1; g < groups && broke[g][0][0]; g++) {
    sPath_Step step;
    std::memset(static_cast<void*>(&step), 0, sizeof step);
    step.position = std::atoi(broke[g][0]);
    for (int k = 0; k < contour_columns.count && k + 1 < BROKE_FIELDS; k++) {
      const int c = contour_columns.columns[k];
      if (c >= 0 && c < PATH_STEP_COLUMNS) step.values[c] = std::atoi(broke[g][k + 1]);
    }
    const int32_t* v = step.values;
    step.matrix = matrix_make_transform_from_coords("nth", v[2], v[3], v[4], v[5], v[6], v[7]);
    // A position outside -5 to 5 has no slot and is dropped; a position given twice keeps the
    // later group.
    if (sPath_Step* slot = path_step_at(&steps, step.position)) *slot = step;
  }
  return steps;
}

// Column c of the older text goes into cell c of the "Path:" table, the
// cell make_path_steps reads it from; cell 0 holds the step's label, its
// position, so the older column 0 (a number nothing reads) is not kept.
void add_migrated_path_row(sUser* path, int position, const sPath_Step* step) {
  sBLine row;
  zero_bline(&row);
  char cell[TEXT_SIZE];
  format_text(cell, TEXT_SIZE, "%d", position);
  add_twig_to_bline(&row, PATH_COL_LABEL, cell);
  for (int k = 0; k < contour_columns.count; k++) {
    const int c = contour_columns.columns[k];
    if (c <= PATH_COL_LABEL || c >= PATH_STEP_COLUMNS) continue;
    // The anchor row keeps speed, precision and movement only; its pose and Relative_To cells stay
    // empty.
    if (position == 0 && c < 8) continue;
    const int value = step ? step->values[c] : 0;
    if (c == PATH_COL_MOVEMENT)
      add_twig_to_bline(&row, c,
                        value >= 0 && value < MOVEMENT_TYPES ? make_tt_indexed_option(path_texts, value)
                                                             : make_indexed_text(value, ""));
    else {
      // Relative_To is written as a number like the rest. It finds its base because each migrated
      // row is labelled with its position, so -1 names the row at position -1.
      format_text(cell, TEXT_SIZE, "%d", value);
      add_twig_to_bline(&row, c, cell);
    }
  }
  if (s1P* table = item_slot(path, PATH_FIELD_PATH)) add_bline(table, &row);
}

void draw_path_chart(TRChart* chart, sPath_Steps* steps) {
  if (chart == nullptr || steps == nullptr) return;
  chart->LRim = 0;
  chart->RRim = 0;
  chart->TRim = 0;
  chart->BRim = 0;
  chart->Visible = true;
  chart->LineWidth = 2;
  chart->Scale1X.Caption = String("+X");
  chart->Scale1Y.Caption = String("+Y");
  const int before = std::min<int>(steps->before_count, PATH_STEPS_ABOVE);
  const int after = std::min<int>(steps->after_count, PATH_STEPS_BELOW);
  // The range starts at 50 and grows to 10 beyond a larger offset: 120 gives 130, and a later 125
  // leaves it there. Z counts as well, though only X and Y are drawn.
  double range = 50.0;
  for (int position = -before; position <= after; position++) {
    if (position == 0) continue;
    const sMatrix& m = path_step_at(steps, position)->matrix;
    for (int axis = 0; axis < 3; axis++)
      if (std::fabs(m.elements[axis][3]) > range) range = std::fabs(m.elements[axis][3]) + 10.0;
  }
  chart->Scale1X.RangeLow = -range;
  chart->Scale1X.RangeHigh = range;
  chart->Scale1Y.RangeLow = -range;
  chart->Scale1Y.RangeHigh = range;
  const int size = std::max(1, static_cast<int>(range / 13));
  chart->ClearGraf();
  chart->FillCol = 255;
  chart->DataCol = 255;
  chart->Rectangle(size, size, -size, -size);
  draw_path_side(chart, steps, -1, before, 0x00FFFF, size);
  draw_path_side(chart, steps, 1, after, 0xFFFF00, size);
  chart->ShowGraf();
}

long paths_Gui_FN(const char* text, long code, sUser* item) {
  if ((code & GUI_LOADED) && item) {
    const char* contour = getshoot("Contour:");
    if (item->Setup_Version < CONTOUR_VERSION && contour) {
      char copy[TEXT_SIZE];
      str_set(copy, contour, TEXT_SIZE);
      migrate_contour(item, copy);
    }
    const char* conditional = getshoot("Num_Conditional_Paths:");
    if (item->Setup_Version <= CONDITIONAL_KEYS_VERSION && conditional) {
      char copy[TEXT_SIZE];
      str_set(copy, conditional, TEXT_SIZE);
      migrate_conditional_paths(item, copy);
    }
  }
  if ((code & GUI_COMBO_ITEM) && text && is_column_key(text)) return combo_entry(text);
  if ((code & GUI_SELECTED) && item) {
    // Variable cells are read at index 0. A path without a single anchor comes back with zero
    // counts, and the chart then shows just the square at the origin.
    sPath_Steps steps = make_path_steps(item, 0);
    draw_path_chart(object_tab_chart(), &steps);
  }
  return 0;
}
