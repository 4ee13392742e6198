/*
 * Connects the taught locations with the robot and with a plan view of its reach. Load callbacks
 * bring old locations and fixed points into the present form. The two buttons of a location list
 * lead to run_list, which takes the rows in order: read_row stores the robot's pose as the
 * location's text and may recompute a frame, write_row converts the text to a flange pose and
 * sends it. Both first make the row's location current, because the conversion uses the shared
 * current frame and tool. The drawing half keeps its scale in view, which draw_op_positions sets
 * before anything is plotted.
 */
#include "app/cell/locations.h"

#include <cmath>
#include <cstdlib>

#include "app/cell/cell_groups.h"
#include "app/cell/frames.h"
#include "app/robot/item_locations.h"
#include "app/robot/location_conversions.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/teach_window.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/names.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

sLangText Types_Condition[] = {FIELD_OPTION("=="), FIELD_OPTION(">"), FIELD_OPTION(">="),
                               FIELD_OPTION("<"), FIELD_OPTION("<=")};
sLangText cycle_buttons[] = {{"Edit:", "Edit", nullptr, nullptr, 0, {}}};
sLangText list_buttons[] = {{"Read:", "Read", nullptr, nullptr, 0, {}},
                            {"Write:", "Write", nullptr, nullptr, 0, {}}};

sTitles fixed_points_Fields[] = {
    cell_field("Location:", TYPE_ABSOLUTE_LOCATION),
    cell_link("Tool:", GRP_TOOLS, "gripper:"),
    cell_link("TPath:", GRP_PATHS, "Teach Path:"),
};

sTitles Cycle_Ifs_Cols[] = {
    cell_field("Var.", TYPE_RUNTIME_CHOICE),
    cell_field("Condition.", TYPE_OPTIONS, Types_Condition, 5, nullptr, "Bit Index"),
    cell_field("Var2.", TYPE_RUNTIME_CHOICE),
    cell_link("Instead:", GRP_LOC_CYCLE),
};
sTitles Loc_Cycle_Fields[] = {
    cell_link("Robot:", GRP_ROBOTS),
    cell_link("Tool:", GRP_TOOLS),
    cell_link("ConvSrc:", GRP_CONVEYORS, "Source Conveyor:"),
    cell_link("ConvDst:", GRP_CONVEYORS, "Destination Conveyor:"),
    cell_field("Ifs:", TYPE_TABLE, Cycle_Ifs_Cols, 4, nullptr, "if(s)"),
};

sTitles List_Items_Cols[] = {
    cell_link("Robot:", GRP_ROBOTS, nullptr, "Robot"),
    cell_field("Loc_Num.", 0, nullptr, 0, nullptr, "# of location in robot"),
    cell_link("Loc:", GRP_LOCATIONS, nullptr, "Location Definition object"),
    cell_link("Update_Frame:", GRP_FRAMES, nullptr, "Optional - Update Frame after Read"),
};
sTitles Loc_List_Fields[] = {cell_field("Items:", TYPE_TABLE, List_Items_Cols, 4, nullptr, "if(s)")};

constexpr int LIST_COL_ROBOT = 0;
constexpr int LIST_COL_NUMBER = 1;
constexpr int LIST_COL_LOCATION = 2;
constexpr int LIST_COL_FRAME = 3;

// Versions below which the old forms are converted on load.
constexpr double BRACKETS_VERSION = 2.6297;
constexpr double GRIPPER_KEY_VERSION = 1.1771;
constexpr double FIXED_POINTS_VERSION = 1.06;

const char* value_of(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

void set_value(sUser* item, const char* key, const char* text) {
  const int k = find_item_field(item, key);
  if (s1P* slot = k >= 0 ? item_slot(item, k) : nullptr) str_set(slot->value, text, SLOT_VALUE_SIZE);
}

void migrate_location(sUser* item) {
  // Each bracket becomes a blank, so the text keeps its length and its numbers stay apart. An item
  // between the two versions, such as 2.0, is changed in memory only; the save below is for items
  // older than 1.1771, which pass through both steps.
  if (item->Setup_Version < BRACKETS_VERSION) {
    const int k = find_item_field(item, "Location:");
    if (s1P* slot = k >= 0 ? item_slot(item, k) : nullptr)
      for (int i = 0; i < 900 && i < SLOT_VALUE_SIZE && slot->value[i]; i++)
        if (slot->value[i] == '<' || slot->value[i] == '>') slot->value[i] = ' ';
  }
  if (item->Setup_Version < GRIPPER_KEY_VERSION) {
    if (const char* gripper = getshoot("Gripper:")) set_value(item, "Tool:", gripper);
    dll_trace_text("RESAVED", item->Name);
    Save_Any_Item(store_group(GRP_LOCATIONS), item);
  }
}

// The location of the fixed point's name, made from the fixed point.
void migrate_fixed_point(sUser* point) {
  if (point->Setup_Version >= FIXED_POINTS_VERSION) return;
  sAny_Group* group = store_group(GRP_LOCATIONS);
  if (group == nullptr) return;
  sUser* location = get_item_by_name(GRP_LOCATIONS, point->Name);
  sUser fresh;
  if (location == nullptr) {
    fillin_empty_obj(group, GRP_LOCATIONS, &fresh, point->Name);
    location = &fresh;
  }
  // Clears every slot first: a location that already had the point's name loses its other values,
  // and only the three copied below are filled.
  for (int k = 0; k < ITEM_MAX_SLOTS; k++)
    if (s1P* slot = item_slot(location, k)) slot->value[0] = 0;
  set_value(location, "Location:", value_of(point, "Location:"));
  set_value(location, "Tool:", value_of(point, "Tool:"));
  set_value(location, "Path:", value_of(point, "TPath:"));
  Save_Any_Item(group, location);
  dll_trace_text("RESAVED", point->Name);
  Save_Any_Item(store_group(GRP_FIXED_POINTS), point);
}

// One row of a location list: its robot (false: the list ends), its
// variable number and its location (null: the row is skipped).
bool list_row(const sBLine* row, int* robot, int* number, sUser** location) {
  const char* robot_name = bline_cell(row, LIST_COL_ROBOT);
  *robot = 0;
  // An empty robot cell means robot 0, the first. A name that matches no robot is reported and
  // ends the whole list, while an unknown location only costs its own row.
  if (robot_name[0] && !check_loc_robot(robot_name, robot, 1)) return false;
  *number = std::atoi(bline_cell(row, LIST_COL_NUMBER));
  *location = get_item_by_name(GRP_LOCATIONS, bline_cell(row, LIST_COL_LOCATION));
  return true;
}

void show_row(const char* caption, int number, const sUser* location) {
  char line[ITEM_TEXT_SIZE + 40];
  format_text(line, sizeof line, " %d, %s ", number, location->Name);
  show_msg(caption, line, "", 0);
  wait_seconds(1);
}

// Makes the location current, with its frame and tool. A frame or tool the
// location names must resolve: one that is gone, or has no transform of its
// own, would be left out of the conversion, and the robot's pose read or
// written as if the location had been taught without it. False, with a
// message, for such a location: its row is skipped.
bool take_frame_and_tool(sUser* location, const char* caption) {
  // Must come before the check and before either conversion, as read_row and write_row then work
  // with current_location_frame and current_location_tool.
  set_vision_location(store_group(GRP_LOCATIONS), location);
  return current_location_links_resolve(caption, "skipped");
}

// Reads the row's location from the robot; false when the list must end.
bool read_row(const sBLine* row) {
  int robot, number;
  sUser* location;
  if (!list_row(row, &robot, &number, &location)) return false;
  if (location == nullptr) return true;
  if (!take_frame_and_tool(location, "Read Location ")) return true;
  show_row("Read Location ", number, location);
  sMatrix position{};
  if (robot_read_p(&robot_driver_table, robot, number, &position) != 0) return true;
  // A robot that is not asked (offline, simulated) delivers no position:
  // the location keeps its text and nothing is saved.
  if (!position.valid) return true;
  sMatrix taught{};
  check_frame_and_tool(current_location_frame, current_location_tool, position, &taught);
  char text[TEXT_SIZE];
  make_loc_string(text, taught, sizeof text);
  set_value(location, "Location:", text);
  Save_Any_Item(store_group(GRP_LOCATIONS), location);
  const char* frame_name = bline_cell(row, LIST_COL_FRAME);
  if (frame_name[0] == 0) return true;
  sUser* frame = get_item_by_name(GRP_FRAMES, frame_name);
  if (frame == nullptr) {
    char message[ITEM_TEXT_SIZE + 40];
    format_text(message, sizeof message, "Unknown Frame [%s] ? ", frame_name);
    info_box(message);
    return false;
  }
  // The frame is worked out from its linked locations as they stand now, so it belongs on the row
  // of the last one read: with origin, X and Y in rows 1 to 3, naming it in row 3 uses three new
  // poses, in row 1 only one.
  frames_Gui_FN(nullptr, GUI_RECALC_REQUEST, frame);
  Save_Any_Item(store_group(GRP_FRAMES), frame);
  return true;
}

bool write_row(const sBLine* row) {
  int robot, number;
  sUser* location;
  if (!list_row(row, &robot, &number, &location)) return false;
  if (location == nullptr) return true;
  sMatrix position{};
  make_robot_pos_matrix(&position, value_of(location, "Location:"));
  if (!position.valid) return true;
  if (!take_frame_and_tool(location, "Write Location ")) return true;
  // The text is relative to frame and tool, while the robot is sent its flange pose; this uses the
  // frame and tool made current just above.
  position = location_to_flange(position, current_location_frame, current_location_tool);
  show_row("Write Location ", number, location);
  robot_write_p(&robot_driver_table, robot, number, position);
  return true;
}

long run_list(sUser* list, bool read) {
  S0buffer* rows = item_table_rows(list, "Items:");
  const int count = rows && rows->data ? num_in_buffer(rows) : 0;
  for (int r = 0; r < count; r++) {
    const sBLine* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    // A false row ends the loop, yet hide_msg still runs, so the row's caption does not stay on
    // the screen.
    if (!(read ? read_row(row) : write_row(row))) break;
  }
  hide_msg();
  return 0;
}

// ------------------------------------------------------------ the chart

struct Load_View {
  int x_axis = 0;  // base axis the chart's X shows: 0 x, 1 y
  double reach = 0;
};
// Shared by all the drawing below. The axis choice outlives the drawing and is what
// load_chart_x_axis hands out; before the first drawing both values are zero.
Load_View view;

double first_robot_real(const char* key) {
  return num_robot_items > 0 ? std::atof(value_of(&robot_items[0], key)) : 0;
}

// Chart coordinates of a base position.
double chart_x(const sMatrix& m) { return m.elements[view.x_axis][3]; }
double chart_y(const sMatrix& m) { return m.elements[1 - view.x_axis][3]; }

void circle(TRChart* chart, double x, double y, double r) { chart->Ellipse(x - r, y - r, x + r, y + r); }

void robot_mark(TRChart* chart) {
  chart->TextSize = 12;
  circle(chart, 0, 0, view.reach / 8);
  chart->Text(0, 0, "Robot");
  chart->TextSize = 0;
}

// The step is multiplied on the right, so it runs along the location's own axes: 200 along its Z,
// and x to the side.
sMatrix shifted(const sMatrix& location, double x) {
  const sMatrix step = matrix_make_transform_from_coords("Load", x, 0, 200, 0, 0, 0);
  return matrix_operate("Load", &location, &step);
}

}  // namespace

// The first robot of that name wins. *index is left alone when none matches; list_row sets it to 0
// beforehand.
bool check_loc_robot(const char* name, int* index, int report) {
  for (int r = 0; r < num_robot_items; r++)
    if (strings_compare(robot_items[r].Name, name)) {
      *index = r;
      return true;
    }
  if (report) {
    char message[ITEM_TEXT_SIZE + 40];
    format_text(message, sizeof message, "Unknown Robot [%s] ? ", name ? name : "");
    info_box(message);
  }
  return false;
}

// Flange = frame * location * inverse tool, where an invalid frame or tool is left out. Without
// rotations, a frame at X 1000, a location at (200, 0, 300) and a tool of 150 along Z give X 1000
// + 200 = 1200 and Z 300 - 150 = 150. The order of the factors matters as soon as one of them is
// turned.
sMatrix location_to_flange(const sMatrix& location, const sMatrix& frame, const sMatrix& tool) {
  sMatrix p = location;
  if (frame.valid) p = matrix_operate("Flange", &frame, &p);
  if (tool.valid) {
    const sMatrix inverse_tool = matrix_make_inverse_transform("Tool", &tool);
    p = matrix_operate("Flange", &p, &inverse_tool);
  }
  return p;
}

long Locations_Gui_FN(const char*, long code, sUser* item) {
  if (code == GUI_LOADED && item) migrate_location(item);
  return 0;
}

long fixed_points_Gui_FN(const char*, long code, sUser* item) {
  if (code == GUI_LOADED && item) migrate_fixed_point(item);
  return 0;
}

long Loc_Cycle_Gui_FN(const char* text, long code, sUser*) {
  if (code == GUI_COMBO_ITEM && text && (strings_compare(text, "Var.") || strings_compare(text, "Var2.")))
    return Var_Combo_Prepare(nullptr, 0);
  return 0;
}

long Loc_List_Gui_FN(const char* text, long code, sUser* item) {
  if (code != GUI_BUTTON || !item || !text) return 0;
  if (strings_compare(text, "Read:")) return run_list(item, true);
  if (strings_compare(text, "Write:")) return run_list(item, false);
  return 0;
}

int load_chart_x_axis() { return view.x_axis; }

// Turns the plan so that the side holding the first robot's "rob_Op_Position:" lies at the low end
// of the Y scale. For a position of (0, 1000) the angle is 90, so the X scale shows base x from R
// to -R and the Y scale base y from R to -R, with +Y at the low end.
void draw_op_positions(TRChart* chart) {
  view.reach = first_robot_real("Rob_Max_Reach:");
  // One percent over the reach keeps the reach circle just inside the scales.
  const double R = 1.01 * view.reach;
  sMatrix op{};
  if (num_robot_items > 0) make_robot_pos_matrix(&op, value_of(&robot_items[0], "rob_Op_Position:"));
  const double ox = op.valid ? op.elements[0][3] : 0, oy = op.valid ? op.elements[1][3] : 0;
  // atan2 gives -180 to 180; adding 360 to the negative ones, so that -90 becomes 270, fits them
  // to the tests below. No position, or one at the origin, counts as angle 0 and takes the last
  // branch, as do angles below 45 and from 315 up.
  double a = ox == 0 && oy == 0 ? 0 : std::atan2(oy, ox) * 180.0 / M_PI;
  if (a < 0) a += 360;
  double xl, xh, yl, yh;
  if (a >= 45 && a < 135) {
    view.x_axis = 0, xl = R, xh = -R, yl = R, yh = -R;
  } else if (a >= 135 && a < 225) {
    view.x_axis = 1, xl = R, xh = -R, yl = -R, yh = R;
  } else if (a >= 225 && a < 315) {
    view.x_axis = 0, xl = -R, xh = R, yl = -R, yh = R;
  } else {
    view.x_axis = 1, xl = -R, xh = R, yl = R, yh = -R;
  }
  // Without a reach both scales would have no width, so nothing is drawn; view.x_axis has been
  // chosen by then.
  if (R == 0) return;
  const char* x_caption = view.x_axis == 0 ? "X" : "Y";
  const char* y_caption = view.x_axis == 0 ? "Y" : "X";
  chart->Visible = true;
  chart->Scale1X.RangeLow = xl;
  chart->Scale1X.RangeHigh = xh;
  chart->Scale1Y.RangeLow = yl;
  chart->Scale1Y.RangeHigh = yh;
  chart->Scale1X.Caption = x_caption;
  chart->Scale1Y.Caption = y_caption;
  chart->FillCol = 0x008000;
  circle(chart, 0, 0, view.reach);
  chart->FillCol = 0xFF0000;
  robot_mark(chart);
  chart->DataCol = clWhite;
  char text[8];
  // The sign is that of the base axis at this end of the scale: where the scale runs backwards xh
  // is -R, and the high end is marked "-X".
  format_text(text, sizeof text, "%c%s", xh > 0 ? '+' : '-', x_caption);
  chart->Text(0.83 * xh, 0.83 * yl, text);
  format_text(text, sizeof text, "%c%s", yh > 0 ? '+' : '-', y_caption);
  chart->Text(0.83 * xl, 0.83 * yh, text);
}

void draw_load_positions(TRChart* chart, sMatrix location) {
  if (chart == nullptr) return;
  const sMatrix load = shifted(location, 0);
  const sMatrix stool_1 = shifted(location, -120);
  const sMatrix stool_2 = shifted(location, 120);
  chart->ClearGraf();
  // Must run before the first chart_x or chart_y below, since it sets the axis they use and the
  // reach the radii are taken from.
  draw_op_positions(chart);
  // draw_op_positions gives no sign when it stops for want of a reach, so the same test is made
  // here; the chart then stays cleared.
  if (1.01 * view.reach == 0) return;
  const double r = view.reach;
  chart->FillCol = 0xFF0000;
  chart->Line(0, 0, chart_x(location), chart_y(location));
  chart->Line(chart_x(load), chart_y(load), chart_x(location), chart_y(location));
  chart->DataCol = 0x00FFFF;
  chart->FillCol = 0xFF0000;
  robot_mark(chart);
  circle(chart, chart_x(location), chart_y(location), 0.1 * r);
  chart->FillCol = 0x0000FF;
  circle(chart, chart_x(load), chart_y(load), r / 15);
  chart->Line(chart_x(stool_1), chart_y(stool_1), chart_x(stool_2), chart_y(stool_2));
  chart->FillCol = 0x00FF00;
  circle(chart, chart_x(stool_1), chart_y(stool_1), 0.05 * r);
  chart->FillCol = 0x808080;
  circle(chart, chart_x(stool_2), chart_y(stool_2), 0.05 * r);
  chart->ShowGraf();
}

void register_location_groups() {
  if (sAny_Group* locations = store_group(GRP_LOCATIONS)) locations->callback = Locations_Gui_FN;
  // Each count must equal the length of the table passed before it. The locations group above
  // keeps its fields and only gets a callback.
  set_cell_group(GRP_FIXED_POINTS, fixed_points_Fields, 3, fixed_points_Gui_FN);
  set_cell_group(GRP_LOC_CYCLE, Loc_Cycle_Fields, 5, Loc_Cycle_Gui_FN, cycle_buttons, 1);
  set_cell_group(GRP_LOC_LIST, Loc_List_Fields, 1, Loc_List_Gui_FN, list_buttons, 2);
  load_positions_drawing = draw_load_positions;
}
