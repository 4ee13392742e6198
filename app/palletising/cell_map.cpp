/*
 * Draws the plan of a work area: the pallets, paper and wood stations beside each robot, and a
 * table of the lines with their input and camera. show_line_cell_map hides the old labels and
 * hands make_layout a callback, which passes each lines or robot element on to its drawing
 * function. Line data is looked up once per drawing and shared between passes. After a full
 * drawing has armed it, check_cell_map_variables compares the watched variables with the live ones
 * and draws all areas again on a change.
 */
#include "app/palletising/cell_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/cell/app_setup.h"
#include "app/pallet_design/pallet_drawing.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "app/store/watched_variables.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "shared/library_trace.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

TRChart* cell_map_charts[LAYOUT_AREAS] = {};
// Set to 1 by a full drawing of a named area; until then check_cell_map_variables returns without
// comparing.
int cell_map_redraw_armed = 0;

namespace {

// A TColor keeps red in its lowest byte, then green, then blue: 65535 is red 255 with green 255,
// and 32767 is red 255 with green 127.
constexpr TColor YELLOW = 65535;
constexpr TColor ORANGE = 32767;
constexpr int TITLE_CHARACTERS = 14;

// What the owners answer, or nothing when they did not register.
int line_mode(int line) { return hook_value(cell_map_hooks.line_mode, "line_mode", 0, line); }

bool switched_on(const char* text) {
  return text && (strings_compare(text, "Yes") || strings_compare(text, "On") ||
                  strings_compare(text, "True"));
}

// Gives "" for a null item or a missing field, so callers can test the first character or convert
// to a number without a null check.
const char* field(sUser* item, const char* key) {
  const char* value = item ? get_item_field_value(item, key, 0) : nullptr;
  return value ? value : "";
}

double x_of(const sMatrix& m) { return m.elements[0][3]; }
double y_of(const sMatrix& m) { return m.elements[1][3]; }

sMatrix move(const char* name, double x, double y, double z) {
  return matrix_make_transform_from_coords(name, x, y, z, 0, 0, 0);
}

// The application's "Areas:" rows, at most the cell's eight.
int area_rows() {
  s1P* areas = item_slot(&Plint_Setup_Application, APPLICATION_FIELD_AREAS);
  return areas ? std::min(num_in_buffer(&areas->blines), LAYOUT_AREAS) : 0;
}

// The label of line i, lines joined by line feeds.
std::string line_label(int i, sUser* line) {
  std::string text = field(line, "Line_Title:");
  text += '\n';
  // The line feed follows in either mode, so the label's second row stays reserved and is empty
  // unless the mode is 1.
  if (line_mode(i) == 1) text += "מופעל";
  text += '\n';
  if (switched_on(field(&pall_app_item, "Ask_Source_Conveyor:")) || pall_switch_item.Name[0]) {
    text += hook_value(cell_map_hooks.source_title, "source_title", "", i);
    text += '\n';
  }
  const char* products =
      item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION);
  // Only the exact text "Yes" counts here; "On" and "True", which switched_on accepts, leave the
  // product rows out.
  if (std::strcmp(products, "Yes") == 0) {
    text += pall_line_dogs[i].product_name;
    text += '\n';
    const char* title = field(get_line_product(i), "Title:");
    if (title[0]) {
      text += std::string(title).substr(0, TITLE_CHARACTERS);
      text += '\n';
    }
  }
  text += pall_line_dogs[i].pattern_name;
  return text;
}

// What the map reads of a line, looked up once per drawing: a work area's
// nested lists draw the robot's lines again for every robot row and in both
// passes, and each lookup walks item paths by name. Nothing changes the
// items while a drawing runs.
struct Line_Look {
  int drawing = -1;  // the layout_drawing_count it was looked up for
  sUser* line = nullptr;
  sUser* cycle = nullptr;
  // These texts are kept as pointers, not copied, so they rely on the items staying unchanged
  // while the drawing runs.
  const char* robot = "";
  const char* paper_cycle = "";
  int woods = 0;
  const char* wood_cycle = "";
  // The pallet's part, looked up at its first drawing.
  bool pallet_looked = false;
  sMatrix frame{}, location{};
  sUser* pattern = nullptr;
  sUser* base = nullptr;
  double side_x = 0, side_y = 0;
  std::string label;
};
Line_Look line_looks[MAX_PALL_LINES];

// Returns a reference into line_looks, so the pallet part filled in later stays for the rest of
// the drawing. An odd layout_drawing_count means a drawing is running: at 7 a second call for the
// line returns the kept entry, at 8 each call builds it again.
Line_Look& look_up_line(int i) {
  Line_Look& look = line_looks[i];
  // Outside a drawing every call looks up afresh.
  if (look.drawing == layout_drawing_count && (layout_drawing_count & 1)) return look;
  // Clears the pallet part and the label too, so nothing of an earlier drawing is shown.
  look = Line_Look{};
  look.drawing = layout_drawing_count;
  look.cycle = hook_value(cell_map_hooks.box_cycle, "box_cycle", nullptr, i);
  look.line = get_pall_line(i);
  if (look.line) {
    look.robot = field(look.line, "Robot:");
    look.paper_cycle = field(look.line, "Paper_Cycle:");
    look.woods = std::atoi(field(look.line, "Num_Extra_Wood:"));
    look.wood_cycle = field(look.line, "Wood_Cycle:");
  }
  return look;
}

void look_up_pallet(int i, Line_Look& look) {
  // Set before the look-ups, so one that fails is not tried again for every pass of the same
  // drawing.
  look.pallet_looked = true;
  get_obj_matrix(&look.frame, look.cycle, "ConvDst:,Frame:,Frame:", 1);
  get_obj_matrix(&look.location, look.cycle, "ConvDst:,Loc:,Location:", 1);
  if (!look.frame.valid || !look.location.valid) return;
  look.pattern = get_line_pallette(i);
  if (look.pattern == nullptr) return;
  const char* base_name = field(look.pattern, "Base:");
  // Without a base the sides stay 0 and the label empty; draw_line_pallet then still draws the
  // layer but stops before the label and the element.
  look.base = base_name[0] ? get_item_by_name(GRP_PALL_BASE, base_name) : nullptr;
  if (look.base == nullptr) return;
  look.side_x = std::atof(field(look.base, "Side_X:"));
  look.side_y = std::atof(field(look.base, "Side_Y:"));
  look.label = line_label(i, look.line);
}

// The line's pallet at its place beside the robot: its bottom layer, its
// label and its element.
void draw_line_pallet(TRChart* chart, int i, Line_Look& look, const sMatrix* robot, int area) {
  if (!look.pallet_looked) look_up_pallet(i, look);
  if (!look.frame.valid || !look.location.valid) return;
  // The place is built up from the robot, the conveyor's frame and then the location's shift; the
  // location's own rotation is left out. Without rotations, a robot at x 1000, a frame at 500 and
  // a location at 100 put the pallet at x 1600.
  const sMatrix at = matrix_operate("Box Rot", robot, &look.frame);
  const sMatrix shift =
      move("Box Rot", x_of(look.location), y_of(look.location), look.location.elements[2][3]);
  const sMatrix pallet = matrix_operate("Box Rot", &at, &shift);
  if (look.pattern == nullptr) return;
  if (sPall_Layer* layer = hook_value(cell_map_hooks.bottom_layer, "bottom_layer", nullptr, i))
    draw_pall_layer(look.pattern, layer, chart, &pallet, 0, DRAW_FILLED_GROUPS | DRAW_UNKEPT);
  if (look.base == nullptr) return;
  // The pallet's position is its corner, so half of each side leads to the centre: a base of 1200
  // by 1000 is shifted by 600 and 500.
  const sMatrix half = move("Origin", look.side_x / 2, look.side_y / 2, 0);
  const sMatrix centre = matrix_operate("Box Rot", &pallet, &half);
  show_map_label(chart, static_cast<int>(x_of(centre) + layout_ptitle_offset.x),
                 static_cast<int>(y_of(centre) + layout_ptitle_offset.y), look.label.c_str(),
                 line_mode(i) == 1 ? YELLOW : ORANGE);
  // The element takes y before x, the reverse of the label's order above.
  add_layout_element(chart, {y_of(centre), x_of(centre), look.side_y / 2, LAYOUT_PALL_LINE, 0},
                     area);
}

// The path starts at the line's own item, unlike the paper station's, which starts at the
// application. A missing conveyor or an invalid location draws nothing.
void draw_wood_station(TRChart* chart, const sMatrix* robot, sUser* line, const char* path,
                       int pass) {
  sUser* conveyor = get_obj_reference(line, path, 1);
  if (conveyor == nullptr) return;
  sMatrix wood{};
  get_obj_matrix(&wood, conveyor, "Loc:,Location:", 1);
  if (!wood.valid) return;
  const sMatrix at = matrix_operate("Box Rot", robot, &wood);
  draw_map_station(chart, robot, &at, field(conveyor, "Title:"), pass);
}

}  // namespace

// While a hook is empty, hook_value answers with the default its caller passes; a null box cycle,
// for example, makes draw_map_robot_lines skip the line.
sCell_Map_Hooks cell_map_hooks = {};

void show_line_cell_map(int area, int full) {
  if (area < 0 || area >= LAYOUT_AREAS) {
    dll_tracef("%s =%d", "CELL MAP AREA REFUSED, beyond the cell's 8 areas", area);
    return;
  }
  TRChart* chart = cell_map_charts[area];
  // Hiding the labels frees them for show_map_label, which takes hidden ones only. It comes before
  // the name check, so an area without a name also loses its old labels.
  if (chart)
    for (int j = 1; j <= TRChart::TEXT_LABELS; j++) chart->TextLabel(j).Visible = false;
  if (work_area_items[area].Name[0] == 0) return;
  if (full) cell_map_redraw_armed = 1;
  make_layout(chart, &work_area_items[area], map_draw_callback, full, area);
}

// For a robot element, unit is the index into robot_items; one out of range draws nothing.
int map_draw_callback(TRChart* chart, int kind, int unit, const sMatrix* position,
                      const sMatrix* extent, int pass, int area) {
  if (kind == LAYOUT_LINES)
    draw_map_lines_overview(chart, position, extent);
  else if (kind == LAYOUT_ROBOT && unit >= 0 && unit < num_robot_items)
    draw_map_robot_lines(chart, unit, position, pass, area);
  return 0;
}

void draw_map_lines_overview(TRChart* chart, const sMatrix* position, const sMatrix* extent) {
  const double x = x_of(*position), y = y_of(*position), dy = y_of(*extent);
  chart->FillCol = 14540253;
  chart->DataCol = 2763429;
  chart->Rectangle(x - 1000, y - 3000, x + 5000, y);
  chart->FillCol = LAYOUT_GREEN;
  chart->DataCol = LAYOUT_GREEN;
  const int n = pall_line_count();
  for (int i = 0; i < n; i++) {
    // Rows share the height evenly: with dy 4000 and four lines they start at 0, 1000, 2000 and
    // 3000. Without lines the loop does not run, so nothing is divided by 0.
    const sMatrix step = move("Box Rot", 0, i * dy / n, 0);
    const sMatrix row = matrix_operate("Box Rot", position, &step);
    const double rx = x_of(row), ry = y_of(row);
    sUser* line = get_pall_line(i);
    // The source may feed another line than i: the input title comes from line s, the title at the
    // row's end from line i. Without the hook both are the same line. A negative s leaves the row
    // blank, and the later rows keep their places.
    const int s = pall_work_hooks.source_to_pall_line ? pall_work_hooks.source_to_pall_line(i) : i;
    if (s < 0) continue;
    sUser* fed = get_pall_line(s);
    if (fed == nullptr) continue;
    chart->TextSize = 10;
    chart->Text(rx, ry - 150, String(field(fed, "input_segment_title:")));
    chart->Arrow(rx + 900, ry - 200, rx + 1400, ry - 200, 20);
    chart->Text(rx + 2000, ry - 150, String(hook_value(cell_map_hooks.camera_title, "camera_title", "",
                                                        hook_value(cell_map_hooks.camera_index, "camera_index", 0, i))));
    chart->Arrow(rx + 2700, ry - 200, rx + 3200, ry - 200, 20);
    if (line) chart->Text(rx + 4000, ry - 150, String(field(line, "Line_Title:")));
  }
}

void draw_map_robot_lines(TRChart* chart, int robot, const sMatrix* position, int pass, int area) {
  // The limit keeps i inside line_looks.
  const int n = std::min(pall_line_count(), MAX_PALL_LINES);
  for (int i = 0; i < n; i++) {
    Line_Look& look = look_up_line(i);
    sUser* line = look.line;
    if (line == nullptr)
      for (int twice = 0; twice < 2; twice++) dll_tracef("%s =%d", "No Pline !!!!", i);
    if (look.cycle == nullptr)
      for (int twice = 0; twice < 2; twice++) dll_tracef("%s =%d", "No uz_cycle !!!!", i);
    if (line == nullptr || look.cycle == nullptr) continue;
    // A line is drawn only beside the robot its "Robot:" field names.
    if (!strings_compare(robot_items[robot].Name, look.robot)) continue;
    // The pallet belongs to pass 1 only, while the stations below are called in both passes and
    // choose what to draw themselves.
    if (pass == 1) draw_line_pallet(chart, i, look, position, area);
    if (look.paper_cycle[0]) {
      char path[TEXT_SIZE];
      format_text(path, TEXT_SIZE, "Line[%d]:,Paper_Cycle:,ConvSrc:,Loc:,Location:", i + 1);
      sMatrix paper{};
      get_obj_matrix(&paper, &pall_app_item, path, 1);
      if (paper.valid) {
        const sMatrix at = matrix_operate("Box Rot", position, &paper);
        draw_map_station(chart, position, &at, "Paper", pass);
      }
    }
    const int woods = look.woods;
    // A positive count replaces the single "Wood_Cycle:": with 2, cycles 1 and 2 are drawn and the
    // single one is not looked at.
    if (woods > 0) {
      for (int j = 1; j <= woods; j++) {
        char path[TEXT_SIZE];
        format_text(path, TEXT_SIZE, "Extra_Wood_Cycle[%d]:,ConvSrc:", j);
        draw_wood_station(chart, position, line, path, pass);
      }
    } else if (look.wood_cycle[0]) {
      draw_wood_station(chart, position, line, "Wood_Cycle:,ConvSrc:", pass);
    }
  }
}

// Takes the first hidden label of the chart. When all are in use the text is dropped and the
// result is still 0.
int show_map_label(TRChart* chart, int x, int y, const char* text, TColor colour) {
  for (int j = 1; j <= TRChart::TEXT_LABELS; j++) {
    TRChart::TTextLabel& label = chart->TextLabel(j);
    if (label.Visible) continue;
    label.PosX = x;
    label.PosY = y;
    label.PosMode = 3;
    label.Mode = 2;
    label.Layer = 0;
    label.FontColor = 0;
    label.FontSize = 10;
    label.BkColor = colour;
    label.Transparent = false;
    label.Caption = String(text);
    // Marks the label as taken, so the next call moves on to another one.
    label.Visible = true;
    break;
  }
  return 0;
}

// Pass 0 draws the circle and its line to the robot, any other pass the name. Both positions must
// already be in the chart's coordinates.
void draw_map_station(TRChart* chart, const sMatrix* robot, const sMatrix* station,
                      const char* name, int pass) {
  const int ex = std::max(std::abs(static_cast<int>(chart->Scale1X.RangeHigh)),
                          std::abs(static_cast<int>(chart->Scale1X.RangeLow)));
  const int ey = std::max(std::abs(static_cast<int>(chart->Scale1Y.RangeHigh)),
                          std::abs(static_cast<int>(chart->Scale1Y.RangeLow)));
  // The circle's radius follows the scale, so it looks alike on small and large areas: if the
  // furthest scale end is 6500, it is 500.
  const int size = std::max(ex, ey) / 13;
  const double sx = x_of(*station), sy = y_of(*station);
  if (pass == 0) {
    chart->FillCol = LAYOUT_BLUE;
    chart->DataCol = LAYOUT_BLUE;
    chart->Line(sx, sy, x_of(*robot), y_of(*robot));
    chart->Ellipse(sx - size, sy - size, sx + size, sy + size);
  } else {
    chart->FillCol = LAYOUT_RED;
    chart->DataCol = LAYOUT_RED;
    chart->TextSize = 12;
    chart->Text(sx + layout_title_offset.x, sy + layout_title_offset.y, String(name));
  }
}

namespace {

// The robot watchdog compares every watched variable on every tick. One pass
// over the live variables replaces a search per watched one: per name (in
// lower case) and index the first record, as get_pnt_variable finds it.
// A name that a wildcard record answers for keeps the full search, which
// also knows the records' order between wildcards and exact ones.
class Live_Variables {
 public:
  Live_Variables() {
    for (int i = 0; i < num_in_buffer(&buf_Vars); i++) {
      const sVar* v = static_cast<const sVar*>(position_in_buffer(&buf_Vars, i));
      if (v->wildcard == '*')
        wildcard_names_.insert(lower(v->name));
      else
        first_.emplace(key(v->name, v->index), v);
    }
  }
  const sVar* find(const char* name, int index) const {
    if (!wildcard_names_.empty() && wildcard_names_.count(lower(name))) return get_pnt_variable(name, index);
    auto it = first_.find(key(name, index));
    return it == first_.end() ? nullptr : it->second;
  }

 private:
  static std::string lower(const char* name) {
    std::string out;
    // Stops at VAR_NAME_SIZE as well as at the terminator, so a name that fills its whole field is
    // not read past its end. The cast is needed because tolower must not be given a negative
    // character.
    for (int i = 0; i < VAR_NAME_SIZE && name[i]; i++)
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return out;
  }
  // The separator keeps name and index apart: without it, "a1" with index 2 and "a" with index 12
  // would both become "a12".
  static std::string key(const char* name, int index) { return lower(name) + '\x1f' + std::to_string(index); }
  // The pointers lead into buf_Vars and hold only while that buffer is unchanged, so the object is
  // built anew for each check.
  std::unordered_map<std::string, const sVar*> first_;
  std::unordered_set<std::string> wildcard_names_;
};

}  // namespace

// Returns 1 when the areas were drawn again, otherwise 0.
int check_cell_map_variables() {
  bool changed = false;
  const int n = num_watched_variables();
  // Only an armed redraw acts on a change; until then (and with nothing
  // watched) there is nothing to compare.
  if (n == 0 || cell_map_redraw_armed != 1) return 0;
  const Live_Variables live_variables;
  for (int i = 0; i < n && !changed; i++) {
    const sVar* seen = watched_variable(i);
    const sVar* live = live_variables.find(seen->name, seen->index);
    // A watched variable that no longer exists counts as changed. Values are compared exactly, so
    // even the smallest difference triggers the drawing, and the first one found ends the loop.
    changed = live == nullptr || live->value != seen->value;
  }
  if (!changed) return 0;
  // The drawings of all areas fill the list again.
  reset_watched_variables();
  const int rows = area_rows();
  // Drawn with full at 0, which leaves cell_map_redraw_armed as it was, so later changes are still
  // acted on.
  for (int a = 0; a < rows; a++) show_line_cell_map(a, 0);
  return 1;
}
