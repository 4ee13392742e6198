// The tuning tab's region of interest and camera parameters, their files and
// the geometry of the region's markers.
#include "app/vision/roi_parameters.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "app/shell/trace_format.h"
#include "app/vision/tuning_state.h"
#include "app/vision/ueye_camera.h"
#include "shared/file_tests.h"
#include "shared/par_list.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// The order is left, width, top, height. show_roi_variables, ROI_DEFAULTS and the value labels are
// all matched to it by index, so a change here must be made in each of them.
const sRoi_Variable roi_variable_table[ROI_VARIABLES] = {{"cam_xx"}, {"cam_nx"}, {"cam_yy"}, {"cam_ny"}};
// The region in whole pixels, filled from the four variables by show_roi_variables.
sTuning_Roi tuning_roi = {0, 0, 0, 0};
// The position in this table is the parameter number used throughout, and apply_camera_parameter
// passes it on as the camera number for 0 and 1. The rows therefore cannot be reordered freely.
const sCamera_Parameter camera_parameter_table[CAMERA_PARAMETERS] = {{"pm_exposure_cam0", 0, 0},
                                                                       {"pm_exposure_cam1", 0, 0}};
// One time is shared by all parameters and both arrows, so a quick click on another row also
// counts as a repeated click.
double last_parameter_click_ms = 0.0;

namespace {

constexpr const char* ROI_FILE = "v_roi Variables.txt";
constexpr const char* PARAMETER_FILE = "Run Variables.txt";
constexpr const char* ROI_KEY = "v_roi_Parameter";
constexpr const char* PARAMETER_KEY = "Camera_Parameter";
constexpr double ROI_DEFAULTS[ROI_VARIABLES] = {100, 900, 100, 200};
constexpr double QUICK_CLICK_MS = 500;
constexpr int GRAB_DISTANCE = 100;
constexpr int RELEASE_DISTANCE = 200;
constexpr int MIN_ROI_SIDE = 30;

// The files hold numbers with a decimal point whatever the locale of the
// program: formatting and reading go through the C locale.
locale_t c_numbers() {
  // Created once on first use and kept for the life of the program. If creation fails it stays
  // null, and the callers fall back to the current locale.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

std::string c_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string c_format(const char* format, ...) {
  char out[TEXT_SIZE];
  // uselocale changes the locale of the calling thread only. The former one is put back before
  // returning, so the rest of the program keeps its own number format. Text longer than the buffer
  // is cut off.
  const locale_t before = c_numbers() ? uselocale(c_numbers()) : static_cast<locale_t>(nullptr);
  va_list args;
  va_start(args, format);
  vsnprintf(out, sizeof out, format, args);
  va_end(args);
  if (before) uselocale(before);
  return out;
}

// As atof: leading white space skipped, a text that is no number gives 0.
double c_atof(const char* text) {
  return c_numbers() ? strtod_l(text, nullptr, c_numbers()) : strtod(text, nullptr);
}

// A value truncated toward zero to a whole number, kept inside the range
// of an int.
int whole_pixels(double value) {
  // The negated comparison also catches NaN, for which every ordering comparison is false; it
  // becomes 0. Values out of range must be caught before the cast, whose result would otherwise be
  // undefined. So -3.7 gives -3 and 1e12 gives INT_MAX.
  if (!(value > INT_MIN)) return std::isnan(value) ? 0 : INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

// "<run variables folder>/<name>".
std::string run_file(const char* name) {
  char folder[TEXT_SIZE];
  make_mez_vars_run_dir(folder);
  return std::string(folder) + "/" + name;
}

// The run variables folder, made (one level) when it is missing.
void make_run_folder() {
  char folder[TEXT_SIZE];
  make_mez_vars_run_dir(folder);
  if (is_such_Dir(folder)) return;
  trace_pair("Making Dir", folder);
  mkdir(folder, 0777);
}

// Writes the text whole beside the file and renames it over the file, so
// that a failed write leaves the old file as it was.
bool write_whole_file(const std::string& path, const std::string& text) {
  // The process number in the name keeps two running programs from writing the same temporary
  // file. It lies in the same folder as the target, so the rename stays within one file system.
  const std::string beside = path + "." + std::to_string(getpid()) + ".part";
  FILE* f = fopen(beside.c_str(), "wb");
  if (!f) {
    trace_pair("Not Saved", path.c_str());
    return false;
  }
  bool complete = fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, because buffered data may fail to reach the disk only at this point.
  complete = fclose(f) == 0 && complete;
  if (complete && rename(beside.c_str(), path.c_str()) == 0) return true;
  remove(beside.c_str());
  trace_pair("Not Saved", path.c_str());
  return false;
}

// Lines "[<key>:<name>:<value>]" set the value of the existing variable of
// that name (index 0); any other line is skipped, and a later line for the
// same name wins.
void read_variable_file(const char* path, const char* key) {
  FILE* f = fopen(path, "r");
  if (!f) return;
  // The line and its parts go through the shared buffers fli and bits, so their earlier contents
  // are lost. From "[v_roi_Parameter:cam_xx: 100.00]" the key, the name and " 100.00" are used,
  // and c_atof skips the leading blank.
  while (fgets(fli, TEXT_SIZE, f)) {
    rtrail(fli);
    get_types(fli);
    if (!strings_compare(bits[0], key)) continue;
    sVar* variable = get_pnt_variable(bits[1], 0);
    if (variable) variable->value = c_atof(bits[2]);
  }
  fclose(f);
}

sVar* parameter_variable(int parameter) {
  if (parameter < 0 || parameter >= CAMERA_PARAMETERS) return nullptr;
  return get_pnt_variable(camera_parameter_table[parameter].var_name, 0);
}

// The cell text is a whole number: an optional sign and digits, blanks
// around them allowed.
bool is_whole_number_text(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  if (*text == '-' || *text == '+') text++;
  // At least one digit is required, so an empty cell or a lone "-" is refused. The cast is needed
  // because isdigit is undefined for negative char values.
  if (!isdigit(static_cast<unsigned char>(*text))) return false;
  while (isdigit(static_cast<unsigned char>(*text))) text++;
  while (*text == ' ' || *text == '\t') text++;
  // Anything left over makes the text invalid: " -5 " passes, "1.5" and "12a" do not.
  return *text == 0;
}

// The cell text is a real in the C notation, blanks around it allowed.
bool is_real_number_text(const char* text) {
  char* end = nullptr;
  const double value = c_numbers() ? strtod_l(text, &end, c_numbers()) : strtod(text, &end);
  (void)value;
  if (end == text) return false;
  while (*end == ' ' || *end == '\t') end++;
  return *end == 0;
}

// Whether column 1 of the row holds a number of the parameter's kind.
bool cell_holds_value(TAdvStringGrid* grid, int parameter, int row) {
  // Cells takes the column first and then the row.
  const std::string text = String(grid->Cells[1][row]).utf8();
  return camera_parameter_table[parameter].value_kind == 0 ? is_whole_number_text(text.c_str())
                                                           : is_real_number_text(text.c_str());
}

// The value text of column 1: empty for a missing variable.
std::string parameter_text(int parameter) {
  const sVar* variable = parameter_variable(parameter);
  if (!variable) return "";
  if (camera_parameter_table[parameter].value_kind != 0) return c_format("%7.2f", variable->value);
  return c_format("%d", whole_pixels(variable->value));
}

// The pointer in frame pixels of the area of interest of the current view.
struct frame_point {
  int x, y;
};
// Has to hold before scaled_pointer is called, which divides by the bitmap's sizes and reads
// current_video_view without testing them.
bool bitmap_usable() {
  return video_frame_bitmap && video_frame_bitmap->Width() > 0 && video_frame_bitmap->Height() > 0 &&
         current_video_view;
}
frame_point scaled_pointer(int x, int y) {
  // Multiplying before dividing keeps the precision in whole numbers: pointer 321 on a bitmap 640
  // wide showing an area 1280 wide gives 321 * 1280 / 640 = 642, whereas 321 / 640 alone would be
  // 0.
  return {x * current_video_view->aoi_width / video_frame_bitmap->Width(),
          y * current_video_view->aoi_height / video_frame_bitmap->Height()};
}
// The fraction is dropped before the comparison: pointer 50 and marker 150.9 give a distance of
// 100, which is still within GRAB_DISTANCE.
int axis_distance(int pointer, double marker) { return std::abs(whole_pixels(pointer - marker)); }

}  // namespace

// ---------------------------------------------------------------- region

void load_roi_variables() {
  if (!tuning_tab_built) return;
  const std::string path = run_file(ROI_FILE);
  // The variables have to exist before the file is read, since read_variable_file fills existing
  // ones only. This also gives names that the file lacks a starting value of 0.
  for (const sRoi_Variable& row : roi_variable_table) make_variable(row.var_name, 0, 0.0);
  read_variable_file(path.c_str(), ROI_KEY);
  show_roi_variables();
}

void show_roi_variables() {
  if (!tuning_tab_built) return;
  // Pairs each table row with its member of tuning_roi, in the order of roi_variable_table.
  int32_t* members[ROI_VARIABLES] = {&tuning_roi.left, &tuning_roi.width, &tuning_roi.top, &tuning_roi.height};
  for (int i = 0; i < ROI_VARIABLES; i++) {
    const sVar* variable = get_pnt_variable(roi_variable_table[i].var_name, 0);
    // A missing variable leaves both its label and its member of tuning_roi as they were.
    // Otherwise the label gets the full value and the member only its whole part.
    if (!variable) continue;
    if (TNumLab* label = tuning_value_label(i)) {
      label->Value = variable->value;
      label->Repaint();
    }
    *members[i] = whole_pixels(variable->value);
  }
}

void save_roi_variables() {
  if (!tuning_tab_built) return;
  make_run_folder();
  std::string text;
  for (int i = 0; i < ROI_VARIABLES; i++) {
    const TNumLab* label = tuning_value_label(i);
    // The labels are the source here, not the variables: what the tab shows is written to the
    // variables and to the file. A label that does not exist counts as 0.
    const double value = label ? label->Value : 0.0;
    make_variable(roi_variable_table[i].var_name, 0, value);
    // The key in this text must equal ROI_KEY, or the next load skips the line. A width of 900 is
    // written as "[v_roi_Parameter:cam_nx: 900.00]".
    text += c_format("[v_roi_Parameter:%s:%7.2f]\r\n", roi_variable_table[i].var_name, value);
  }
  // A region that could not be written stays pending, so the next page
  // change tries again.
  if (write_whole_file(run_file(ROI_FILE), text)) tuning_tab_state.roi_changed = 0;
}

void reset_roi_variables() {
  if (!tuning_tab_built) return;
  for (int i = 0; i < ROI_VARIABLES; i++) make_variable(roi_variable_table[i].var_name, 0, ROI_DEFAULTS[i]);
  show_roi_variables();
  // The defaults are not written to the file here; the flag marks them as pending until
  // save_roi_variables succeeds. The labels must already show them, because saving reads the
  // labels.
  tuning_tab_state.roi_changed = 1;
}

// ---------------------------------------------------------------- parameters

void load_camera_parameters() {
  if (!tuning_tab_built) return;
  // As for the region, the variables are made before reading. Nothing is displayed here; the grid
  // fetches the values when it is filled.
  for (const sCamera_Parameter& row : camera_parameter_table) make_variable(row.var_name, 0, 0.0);
  read_variable_file(run_file(PARAMETER_FILE).c_str(), PARAMETER_KEY);
}

void save_camera_parameters() {
  if (!tuning_tab_built) return;
  trace_label("Saving Ps");
  make_run_folder();
  std::string text;
  for (int p = 0; p < CAMERA_PARAMETERS; p++)
    if (const sVar* variable = parameter_variable(p))
      text += c_format("[Camera_Parameter:%s:%7.2f]\r\n", variable->name, variable->value);
  write_whole_file(run_file(PARAMETER_FILE), text);
}

// Filters the list by valid number and user level, keeping its order and any duplicates. The list
// {1, 5, 0} gives {1, 0} for a user allowed both, since 5 is outside the table. The caller must
// provide room in out for count entries.
void visible_camera_parameters(const int* list, int count, int* out, int* out_count) {
  const int level = current_user_level();
  trace_number("Current User", level);
  int n = 0;
  for (int i = 0; list && i < count; i++) {
    const int p = list[i];
    trace_number("Pls_Par", p);
    if (p < 0 || p >= CAMERA_PARAMETERS) continue;
    if (level >= camera_parameter_table[p].min_user_level) {
      out[n++] = p;
      trace_number("Show Par", p);
    }
  }
  trace_number("Exit", n);
  *out_count = n;
}

void fill_camera_parameter_grid(TAdvStringGrid* grid, const int* list, int count) {
  if (!tuning_tab_built || !grid) return;
  const int w = grid->Width - 20;
  int visible[CAMERA_PARAMETERS * 4];
  int n = 0;
  // The count is limited to the size of the local array, because visible_camera_parameters has no
  // limit of its own. The other grid functions use the same limit, so row k + 1 means the same
  // parameter in all of them.
  visible_camera_parameters(list, std::min(count, CAMERA_PARAMETERS * 4), visible, &n);
  grid->ColCount = 5;
  grid->RowCount = n + 1;
  // A grid needs more rows than fixed rows, so with no visible parameter the single remaining row
  // cannot be a fixed one.
  grid->FixedRows = n > 0 ? 1 : 0;
  grid->FixedCols = 1;
  grid->DefaultRowHeight = 40;
  grid->ColWidths[0] = w * 50 / 100;
  grid->ColWidths[1] = w * 20 / 100;
  grid->ColWidths[2] = w / 5;
  grid->ColWidths[3] = w * 15 / 100;
  grid->ColWidths[4] = w * 15 / 100;
  grid->ParentColor = false;
  grid->ParentFont = false;
  grid->Font.Size = 12;
  grid->Font.Color = clGreen;
  grid->FixedFont.Color = clBlue;
  // front is looked up at the moment of editing, so the handler tolerates its being null.
  grid->OnCanEditCell = [](TObject* sender, int row, int column, bool& can_edit) {
    if (front) front->Can_Edit_Just_1(sender, row, column, can_edit);
  };
  for (int k = 0; k < n; k++) {
    grid->Cells[1][k + 1] = String(parameter_text(visible[k]));
    // The columns of the two arrows are what step_camera_parameter tests: 3 raises the value, 4
    // lowers it.
    grid->AddShape(3, k + 1, csArrowUp, clAqua, clBlack, haCenter, vaTop);
    grid->AddShape(4, k + 1, csArrowDown, clAqua, clBlack, haCenter, vaTop);
  }
  TGridOptions options = grid->Options;
  // The options are a set stored as bits in bytes: the division selects the byte and the remainder
  // the bit, so member 10 would be bit 2 of byte 1. The changed copy takes effect only when
  // assigned back.
  options.bits[goEditing / 8] |= 1 << (goEditing % 8);
  grid->Options = options;
  grid->Editing = true;
  grid->Refresh();
}

void step_camera_parameter(TAdvStringGrid* grid, const int* list, int count, int column, int row) {
  if (!tuning_tab_built || !grid) return;
  int visible[CAMERA_PARAMETERS * 4];
  int n = 0;
  // The visible list is built again from the same input as when the grid was filled, so the
  // clicked row leads to its parameter. A different list would address the wrong one.
  visible_camera_parameters(list, std::min(count, CAMERA_PARAMETERS * 4), visible, &n);
  const int k = row - 1;
  // Row 0 is the heading and gives k = -1, which is refused here together with rows behind the
  // last parameter.
  if (k < 0 || k >= n) return;
  const int p = visible[k];
  trace_number("Clickar", p);
  // A value typed over the cell that is no number of the parameter's kind
  // is not taken: the cell shows the stored value again and nothing is
  // saved or sent.
  if (!cell_holds_value(grid, p, row)) {
    trace_number("Not A Value", p);
    grid->Cells[1][row] = String(parameter_text(p));
    return;
  }
  const double t = sys_time_ms();
  // A click less than 500 ms after the previous one moves ten times as far: from 20, one click up
  // gives 21 and a quick second one gives 31.
  double step = t - last_parameter_click_ms < QUICK_CLICK_MS ? 10.0 : 1.0;
  last_parameter_click_ms = t;
  if (camera_parameter_table[p].value_kind == 0) {
    // The number is taken from the cell, so a value typed but not yet stored is the one stepped. A
    // column other than 3 or 4 changes nothing here, but the typed value is still stored and
    // applied below.
    const int v = grid->Ints[1][row];
    if (column == 3) grid->Ints[1][row] = whole_pixels(v + step);
    // Lowering stops at 0, so 5 less a quick step of 10 gives 0. The sum and difference are
    // computed as double and limited by whole_pixels, so they cannot overflow an int.
    if (column == 4) grid->Ints[1][row] = std::max(whole_pixels(v - step), 0);
  } else {
    const float f = static_cast<float>(static_cast<double>(grid->Floats[1][row]));
    if (f <= 0.1f) step *= 0.1;
    if (column == 3) grid->Floats[1][row] = f + 0.1 * step;
    if (column == 4) grid->Floats[1][row] = std::max(f - 0.1 * step, 0.0);
  }
  // Storing must come before applying, because apply_camera_parameter reads the variable and not
  // the cell.
  store_camera_parameter_grid(grid, list, count);
  apply_camera_parameter(p);
}

void store_camera_parameter_grid(TAdvStringGrid* grid, const int* list, int count) {
  if (!tuning_tab_built || !grid) return;
  int visible[CAMERA_PARAMETERS * 4];
  int n = 0;
  visible_camera_parameters(list, std::min(count, CAMERA_PARAMETERS * 4), visible, &n);
  for (int k = 0; k < n; k++) {
    sVar* variable = parameter_variable(visible[k]);
    // A row whose text is no valid number keeps its former variable value, and the other rows are
    // still taken over. All visible rows are stored, not just the clicked one.
    if (!variable || !cell_holds_value(grid, visible[k], k + 1)) continue;
    variable->value = camera_parameter_table[visible[k]].value_kind == 0
                          ? static_cast<double>(static_cast<int>(grid->Ints[1][k + 1]))
                          : static_cast<double>(grid->Floats[1][k + 1]);
  }
  save_camera_parameters();
}

void apply_camera_parameter(int parameter) {
  if (!tuning_tab_built) return;
  const sVar* variable = parameter_variable(parameter);
  trace_number("npar", parameter);
  // An unknown number or a missing variable ends here, before anything is sent to a camera.
  if (!variable) return;
  trace_number("npar - s", parameter);
  if (parameter == 0 || parameter == 1) {
    tracef("%s =%6.8f", "Desire Exp", variable->value);
    ueye_set_exposure(parameter, variable->value);
  }
}

// ---------------------------------------------------------------- markers

int grab_roi_marker(sVideo_View* view, int x, int y) {
  if (!view) return -1;
  // Cleared before any test, so a failed attempt also ends an earlier grab. grabbed_marker keeps
  // its last index in that case.
  view->marker_grabbed = 0;
  if (!bitmap_usable()) return -1;
  const frame_point at = scaled_pointer(x, y);
  // Starting one above the limit lets a marker exactly 100 away be taken with the strict
  // comparison below, which also gives a tie to the marker with the lower index.
  int best = -1, best_distance = GRAB_DISTANCE + 1;
  for (int i = 0; i < std::min(view->marker_count, VIDEO_MARKERS); i++) {
    const sVideo_Marker& m = view->markers[i];
    // The larger of the two axis distances counts, so the catching area is a square. For the
    // pointer (130, 180), a marker at (100, 100) is max(30, 80) = 80 away and can be grabbed.
    const int distance = std::max(axis_distance(at.x, m.column), axis_distance(at.y, m.row));
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  if (best < 0) return -1;
  view->marker_grabbed = 1;
  view->grabbed_marker = best;
  return best;
}

void check_roi_marker_grab(sVideo_View* view, int x, int y) {
  if (!view || !bitmap_usable() || view->grabbed_marker < 0 || view->grabbed_marker >= VIDEO_MARKERS) return;
  const frame_point at = scaled_pointer(x, y);
  const sVideo_Marker& m = view->markers[view->grabbed_marker];
  // The limit is twice the grab distance, so a marker caught at its edge is not lost at the next
  // small movement. Only the flag is cleared; the index stays.
  if (axis_distance(at.x, m.column) > RELEASE_DISTANCE || axis_distance(at.y, m.row) > RELEASE_DISTANCE)
    view->marker_grabbed = 0;
}

// Marker 0 is the upper left corner and moves the whole region; marker 1 is the lower right corner
// and changes its size. Returns 0 after a move and -1 when there is nothing to move. It goes by
// grabbed_marker alone and does not read marker_grabbed.
int drag_roi_marker(sVideo_View* view, int x, int y) {
  if (!view || !bitmap_usable() || view->grabbed_marker < 0 || view->grabbed_marker >= VIDEO_MARKERS) return -1;
  const frame_point at = scaled_pointer(x, y);
  sVideo_Marker& grabbed = view->markers[view->grabbed_marker];
  // Negative positions are held at 0; no upper limit is applied here.
  grabbed.column = std::max(at.x, 0);
  grabbed.row = std::max(at.y, 0);
  sVideo_Marker& m0 = view->markers[0];
  sVideo_Marker& m1 = view->markers[1];
  if (view->grabbed_marker == 0) {
    view->roi_left = whole_pixels(m0.column);
    view->roi_top = whole_pixels(m0.row);
    // The size stays as it was and the opposite corner follows. With a region of 900 x 200, moving
    // marker 0 to (150, 120) puts marker 1 at (1050, 320).
    m1.row = m0.row + view->roi_height;
    m1.column = m0.column + view->roi_width;
  } else if (view->grabbed_marker == 1) {
    // The limit keeps the second corner at least 30 pixels to the right of and below the first, so
    // the size cannot become zero or negative. With marker 0 at (100, 100), dragging marker 1 to
    // (110, 400) gives column 130, so width 30 and height 300.
    m1.row = std::max(m1.row, m0.row + MIN_ROI_SIDE);
    m1.column = std::max(m1.column, m0.column + MIN_ROI_SIDE);
    view->roi_width = whole_pixels(m1.column - m0.column);
    view->roi_height = whole_pixels(m1.row - m0.row);
  }
  return 0;
}
