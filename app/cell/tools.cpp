/*
 * Calculates a tool's transform and exchanges its two reference locations with the robot.
 * Tools_Gui_FN is the way in from the page: a calculation goes to compute_tool, which picks the
 * method named in the tool and stores the result, a button goes to the send or read step, and a
 * list request is answered one entry at a time. The box offset is worked out in
 * make_box_offset_matrix, which serves both the page's calculation and callers that bring their
 * own box values.
 */
#include "app/cell/tools.h"

#include <cstdlib>

#include "app/cell/cell_groups.h"
#include "app/cell/connection_points.h"
#include "app/cell/locations.h"
#include "app/robot/item_locations.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/names.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// compute_tool compares the stored field with these same constants, so the list and the comparison
// cannot drift apart. A stored value with other wording matches no method, and the tool is then
// not calculated.
constexpr const char* MANUAL = "Manual Tool Entry";
constexpr const char* FROM_REFERENCE = "Tool Offset From Referance Point";
constexpr const char* CENTRE_OF_ROTATION = "Tool As Centre Of Rotation";
constexpr const char* BOXS_HELD = "Tool As Boxs Held";

sLangText Types_Gripper[] = {
    FIELD_OPTION("Standard"),          FIELD_OPTION("Variable Y Box Holder"),
    FIELD_OPTION("Dual_Y"),            FIELD_OPTION("Symetric Row Gripper"),
    FIELD_OPTION("Held Top"),          FIELD_OPTION("Flexible Gripper"),
    FIELD_OPTION("Bottle Holder"),
};
sLangText Types_Tool_Calc[] = {FIELD_OPTION(MANUAL), FIELD_OPTION(FROM_REFERENCE),
                               FIELD_OPTION(CENTRE_OF_ROTATION), FIELD_OPTION(BOXS_HELD)};
// The order is the meaning: adjusted switches on the position, 0 for "Off" up to 4 for "Sub".
// Entries may be added at the end but not moved.
sLangText Types_Box_Adjust[] = {FIELD_OPTION("Off"), FIELD_OPTION("Plus_Half"),
                                FIELD_OPTION("Sub_Half"), FIELD_OPTION("Plus"), FIELD_OPTION("Sub")};
sLangText tool_buttons[] = {{"Send_Tool_Locs", "", nullptr, nullptr, 0, {}},
                            {"Read_Tool_Locs", "", nullptr, nullptr, 0, {}}};

// For a reference the fourth argument of cell_field is the group referred to, not the length of an
// option list.
constexpr int REFERENCE = TYPE_LINK_EXTRA | TYPE_LINK;

// make_box_offset_matrix reads these columns by number: 1 to 6 are the base pose and 7 to 9 the
// adjustments for x, y and z. A column inserted among them would shift every later value.
sTitles Boxs_Calc_Cols[] = {
    cell_field("Point_Name."), cell_field("Base_x."),  cell_field("Base_y."),
    cell_field("Base_z."),     cell_field("Base_rx."), cell_field("Base_ry."),
    cell_field("Base_rz."),
    cell_field("Boxs_x.", TYPE_NUMBERED_OPTIONS, Types_Box_Adjust, 5),
    cell_field("Boxs_y.", TYPE_NUMBERED_OPTIONS, Types_Box_Adjust, 5),
    cell_field("Boxs_z.", TYPE_NUMBERED_OPTIONS, Types_Box_Adjust, 5),
};
// The columns stand in the order of the members of sBox_Teaching, because get_tool_table_row fills
// that struct by position. Two tables, "Boxs_Teaching:" and "Demo_Pic:", share this layout.
sTitles Box_Teaching_Cols[] = {
    cell_field("Offset_x."), cell_field("Offset_y."), cell_field("Offset_z."),
    cell_field("box_x."),    cell_field("box_y."),    cell_field("box_z."),
    cell_field("nn_held_x."), cell_field("nn_held_y."),
};
sTitles Y_Divs_Cols[] = {cell_field("dez."), cell_field("mm.", TYPE_REAL)};

// The gripper's I/O sequences and collision input exist only in tray
// applications.
sRepeat_Rule on_tray{nullptr, "=Tray_App=", ""};
// Each field gets the address of the one rule above, so a change to the rule applies to all the
// fields wrapped this way.
sTitles on_tray_only(sTitles definition) { return field_definitions::repeated(definition, &on_tray); }

// "Type_Calc:" has to stay at 1, "ORobot:" at 4 and "Boxs_Calc:" at 10, as the header's constants
// say. The callback reads the first and stores into the second by those numbers.
sTitles Tools_Fields[TOOL_FIELDS] = {
    cell_field("TType:", TYPE_NUMBERED_OPTIONS, Types_Gripper, 7),
    cell_field("Type_Calc:", TYPE_OPTIONS, Types_Tool_Calc, 4),
    cell_field("RefPt:", REFERENCE, nullptr, GRP_LOCATIONS),
    cell_field("ActPt:", REFERENCE, nullptr, GRP_LOCATIONS),
    cell_field("ORobot:", TYPE_ROBOT_FRAME),
    cell_field("Add_Teeth:"),
    cell_field("Dimensions:", REFERENCE, nullptr, GRP_LOCATIONS),
    cell_field("World_Connection:", TYPE_RUNTIME_CHOICE),
    cell_field("Grip_Connection:", TYPE_RUNTIME_CHOICE),
    cell_field("Place_Connection:", TYPE_RUNTIME_CHOICE),
    cell_field("Boxs_Calc:", TYPE_TABLE, Boxs_Calc_Cols, 10),
    cell_field("Boxs_Teaching:", TYPE_TABLE, Box_Teaching_Cols, 8),
    cell_field("Demo_Pic:", TYPE_TABLE, Box_Teaching_Cols, 8),
    cell_field("Y_Divs:", TYPE_TABLE, Y_Divs_Cols, 2),
    on_tray_only(cell_field("Grip_Seq:", TYPE_IO_SEQUENCE)),
    on_tray_only(cell_field("Rele_Seq:", TYPE_IO_SEQUENCE)),
    on_tray_only(cell_field("Check_Grip_Seq:", TYPE_IO_SEQUENCE)),
    on_tray_only(cell_field("Check_Rele_Seq:", TYPE_IO_SEQUENCE)),
    on_tray_only(cell_field("Input_Collision:")),
};

// One null stands for no item, no such table and a table without rows, so callers need a single
// test.
const sBLine* first_row(sUser* item, const char* key) {
  S0buffer* rows = item ? item_table_rows(item, key) : nullptr;
  if (rows == nullptr || rows->data == nullptr || num_in_buffer(rows) < 1) return nullptr;
  return static_cast<const sBLine*>(position_in_buffer(rows, 0));
}

// A box table cell: its leading decimal digits (and sign) as a whole number.
float whole_cell(const sBLine* row, int cell) {
  // For example "12.9" gives 12 and "-3.5" gives -3. A missing row is read as empty text and gives
  // 0.
  return static_cast<float>(std::atoi(row ? bline_cell(row, cell) : ""));
}

// Moves a coordinate by the held extent as the option's index says.
float adjusted(float value, const char* option, float held) {
  // With a value of 100 and a held extent of 60, option 1 gives 130, 2 gives 70, 3 gives 160 and 4
  // gives 40. Text that does not begin with a number reads as 0 and leaves the value alone.
  switch (std::atoi(option)) {
    case 1: return value + 0.5f * held;
    case 2: return value - 0.5f * held;
    case 3: return value + held;
    case 4: return value - held;
    default: return value;
  }
}

// The matrix starts zeroed and therefore not valid, so a path that yields no location is
// recognised by the caller's test of valid.
sMatrix point_of(sUser* item, const char* path) {
  sMatrix m{};
  get_obj_matrix(&m, item, path, 0);
  return m;
}

void compute_tool(long code, sUser* item) {
  const char* kind = item_field_value(item, TOOL_FIELD_TYPE_CALC);
  // A tool entered by hand must keep its "ORobot:", so nothing is calculated or stored for it.
  if (strings_compare(kind, MANUAL)) return;
  sMatrix tool{};
  if (strings_compare(kind, BOXS_HELD)) {
    tool = make_tool_from_boxs_held(item);
  } else if (strings_compare(kind, CENTRE_OF_ROTATION) || strings_compare(kind, FROM_REFERENCE)) {
    const sMatrix ref = point_of(item, "RefPt:,Location:");
    const sMatrix act = point_of(item, "ActPt:,Location:");
    // Both points are needed. If either is not valid, the transform already stored stays as it
    // was.
    if (!ref.valid || !act.valid) return;
    // Both methods take the same two locations and differ only in how these are combined into a
    // tool.
    tool = strings_compare(kind, CENTRE_OF_ROTATION) ? matrix_make_tool_on_basis_0_180("Tool", &ref, &act)
                                                     : matrix_make_tool("Tool", &ref, &act);
  } else {
    return;
  }
  store_item_location(static_cast<int>(code), item, tool, TOOL_FIELD_OROBOT);
}

// Gives null both for an empty reference and for a name that no location has; the senders and
// readers below treat the two alike.
sUser* named_location(sUser* tool, const char* key) {
  const char* name = get_item_field_value(tool, key, 0);
  return name && name[0] ? get_item_by_name(GRP_LOCATIONS, name) : nullptr;
}

// The order is fixed: the reference point goes to variable 110, then the actual point to 111. A
// failure at the first leaves 111 unwritten; a failure at the second leaves the new value in 110.
long send_tool_locations(sUser* item) {
  const char* ref = get_item_field_value(item, "RefPt:", 0);
  const char* act = get_item_field_value(item, "ActPt:", 0);
  if (send_location_to_robot("First Loc", ref, named_location(item, "RefPt:"), TOOL_FIRST_LOC_P) != 0)
    return -1;
  if (send_location_to_robot("Reverse Loc", act, named_location(item, "ActPt:"), TOOL_REVERSE_LOC_P) != 0)
    return -1;
  return 0;
}

// Reading the two locations back is an empty step: each location that
// exists is saved again as it stands.
long read_tool_locations(sUser* item) {
  for (const char* key : {"RefPt:", "ActPt:"})
    if (sUser* location = named_location(item, key)) Save_Any_Item(store_group(GRP_LOCATIONS), location);
  return 0;
}

// "Grip_Connection:" offers the gripper's points, the two others the
// block's; the lists are built before the first entry is asked for.
long supply_connection_point(const char* key) {
  // The caller counts Dynamic_Combo_Num up from 0 and takes the text from Dynamic_Combo_Item. With
  // three points in the list, numbers 0 to 2 return 1, and the first number without a point
  // returns 0 and ends the list.
  if (Dynamic_Combo_Num == 0) init_conveyor_shapes();
  S0buffer* list = strings_compare(key, "Grip_Connection:") ? &gripper_points : &box_points;
  const auto* point = static_cast<const connection_point*>(position_in_buffer(list, Dynamic_Combo_Num));
  if (point == nullptr) return 0;
  str_set(Dynamic_Combo_Item, point->name, TEXT_SIZE);
  return 1;
}

}  // namespace

int send_location_to_robot(const char* label, const char* name, sUser* location, int n) {
  // The trace line comes before the checks, so a refused location shows up in the trace as well.
  tracef("%s %s =%d", label, name ? name : "", n);
  if (location == nullptr) return -1;
  sMatrix position{};
  make_robot_pos_matrix(&position, get_item_field_value(location, "Location:", 0));
  // Every check stands before the write, so a location refused here or below changes nothing on
  // the robot.
  if (!position.valid) return -1;
  // The location belongs to the robot it names; one without a robot to the
  // cell's first.
  int robot = 0;
  const char* robot_name = get_item_field_value(location, "Robot:", 0);
  // check_loc_robot both tests the name and fills in the robot's index. An unknown name must stop
  // here, as robot would otherwise still point at the first robot.
  if (robot_name && robot_name[0] && !check_loc_robot(robot_name, &robot, 1)) return -1;
  return robot_write_p(&robot_driver_table, robot, n, position) == 0 ? 0 : -1;
}

// The struct is filled by position, cell 0 into offset_x up to cell 7 into nn_held_y. Without a
// row all eight values are 0.
sBox_Teaching get_tool_table_row(sUser* tool, const char* key) {
  const sBLine* row = first_row(tool, key);
  return sBox_Teaching{whole_cell(row, 0), whole_cell(row, 1), whole_cell(row, 2), whole_cell(row, 3),
                       whole_cell(row, 4), whole_cell(row, 5), whole_cell(row, 6), whole_cell(row, 7)};
}

sBox_Teaching get_tool_box_teaching(sUser* tool) { return get_tool_table_row(tool, "Boxs_Teaching:"); }

sBox_Teaching get_tool_demo_pic(sUser* tool) { return get_tool_table_row(tool, "Demo_Pic:"); }

sMatrix* make_box_offset_matrix(sMatrix* out, sUser* tool, sBox_Teaching v) {
  // In x and y the extent covers all boxes held, in z it is the height of a single box. With box_x
  // 200 and nn_held_x 3, hx is 600.
  const float hx = v.nn_held_x * v.box_x, hy = v.nn_held_y * v.box_y, hz = v.box_z;
  // By key, as the job generator reads tools whose field lists may differ.
  S0buffer* rows = tool ? item_table_rows(tool, "Boxs_Calc:") : nullptr;
  const sBLine* row = rows && rows->data && num_in_buffer(rows) > 0
                          ? static_cast<const sBLine*>(position_in_buffer(rows, 0))
                          : nullptr;
  if (row == nullptr) {
    *out = matrix_make_transform_from_coords("Boxs Offst", 0, 0, 0, 0, 0, 0);
    return out;
  }
  float base[6];
  // k + 1 steps over the "Point_Name." column. Unlike the box sizes, the base pose keeps its
  // fractions.
  for (int k = 0; k < 6; k++) base[k] = static_cast<float>(std::atof(bline_cell(row, k + 1)));
  // Continuing with hx 600, a "Base_x." of 10 and the option with index 1, x becomes 310. The
  // rotations are passed on without adjustment.
  const float x = adjusted(base[0], bline_cell(row, 7), hx);
  const float y = adjusted(base[1], bline_cell(row, 8), hy);
  const float z = adjusted(base[2], bline_cell(row, 9), hz);
  *out = matrix_make_transform_from_coords("Boxs Offst", x, y, z, base[3], base[4], base[5]);
  return out;
}

// Uses the taught boxes, not those of "Demo_Pic:". A caller with other boxes passes them to
// make_box_offset_matrix itself.
sMatrix make_tool_from_boxs_held(sUser* tool) {
  sMatrix out{};
  make_box_offset_matrix(&out, tool, get_tool_box_teaching(tool));
  return out;
}

// The box values come from the caller, so the tool's own "Boxs_Teaching:" row plays no part here.
bool get_tool_box_offset(const char* tool_name, sBox_Teaching v, sMatrix* out) {
  sUser* tool = get_item_by_name(GRP_TOOLS, tool_name);
  if (tool == nullptr) return false;
  make_box_offset_matrix(out, tool, v);
  return true;
}

long Tools_Gui_FN(const char* text, long code, sUser* item) {
  // Answered before the test for an item, because the connection point lists do not depend on the
  // tool shown.
  if (code == GUI_COMBO_ITEM) return text ? supply_connection_point(text) : 0;
  if (item == nullptr) return 0;
  if (code == GUI_CALC || code == GUI_RECALC_REQUEST) {
    compute_tool(code, item);
  } else if (code == GUI_BUTTON && text) {
    if (strings_compare(text, "Send_Tool_Locs")) return send_tool_locations(item);
    if (strings_compare(text, "Read_Tool_Locs")) return read_tool_locations(item);
  }
  return 0;
}

void register_tools_group() {
  set_cell_group(GRP_TOOLS, Tools_Fields, TOOL_FIELDS, Tools_Gui_FN, tool_buttons, 2);
}
