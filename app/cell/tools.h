// Tools (grippers): the store group "Tools" with its callback, which works
// out a tool's transform "ORobot:" from two taught locations or from the
// boxes it holds, sends its two reference locations to the robot and
// supplies the connection points of its lists; and the readers through
// which the palletising runtime takes a tool's box tables.
#pragma once

#include "shared/matrix.h"
#include "shared/store_item.h"

constexpr int TOOL_FIELD_TYPE_CALC = 1;
constexpr int TOOL_FIELD_OROBOT = 4;
constexpr int TOOL_FIELD_BOXS_CALC = 10;
constexpr int TOOL_FIELDS = 19;
// The robot position variables that take a tool's two reference locations.
constexpr int TOOL_FIRST_LOC_P = 110;
constexpr int TOOL_REVERSE_LOC_P = 111;

// Box size and boxes held, from the first row of a box table; each value
// the whole number of its cell (a fraction dropped, an empty cell 0).
struct sBox_Teaching {
  float offset_x, offset_y, offset_z;
  float box_x, box_y, box_z;
  float nn_held_x, nn_held_y;
};

void register_tools_group();

// GUI_CALC / GUI_RECALC_REQUEST: "ORobot:" by "Type_Calc:"; GUI_BUTTON
// "Send_Tool_Locs" (-1 when a location could not be sent) and
// "Read_Tool_Locs"; GUI_COMBO_ITEM: the connection point lists (1 while an
// entry is supplied). 0 otherwise.
long Tools_Gui_FN(const char* text, long code, sUser* item);

// Writes the item's "Location:" unchanged into position variable n of the
// robot it names in "Robot:" (robot 0 when it names none). 0, or -1 for a
// missing item, a text that is no location, an unknown robot or a failed
// write. The label and the name only name the call in the trace.
int send_location_to_robot(const char* label, const char* name, sUser* location, int n);

// The first row of the tool's box table of that key ("Boxs_Teaching:",
// "Demo_Pic:"), read by key as tools of other field lists are read too.
sBox_Teaching get_tool_table_row(sUser* tool, const char* key);
sBox_Teaching get_tool_box_teaching(sUser* tool);
sBox_Teaching get_tool_demo_pic(sUser* tool);
// The "Boxs Offst" transform: the first "Boxs_Calc:" row's base pose moved
// by half or whole held extents as its "Boxs_x." to "Boxs_z." say; the zero
// transform when the table has no row.
sMatrix* make_box_offset_matrix(sMatrix* out, sUser* tool, sBox_Teaching v);
sMatrix make_tool_from_boxs_held(sUser* tool);
// By tool name; false (out untouched) when there is no such tool.
bool get_tool_box_offset(const char* tool_name, sBox_Teaching v, sMatrix* out);
