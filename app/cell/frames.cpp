/*
 * Computes a user frame from the locations it is linked to and writes it into the item's "Frame:".
 * The group callback frames_Gui_FN is the way in: on load it gives old items a kind of frame, and
 * before a save or on a recalculation request it runs compute_frame. That picks the method by the
 * text in "Type_Calc:", which is three points, one pose with a turn, or the robot tip. Only a
 * valid frame is stored; otherwise "Frame:" keeps its value.
 */
#include "app/cell/frames.h"

#include "app/cell/cell_groups.h"
#include "app/robot/item_locations.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/matrix.h"
#include "shared/text_utils.h"

namespace {

constexpr const char* THREE_POINTS = "Frame Calculated on basis of 3 points";
constexpr const char* ROBOT_TIP = "Frame Located at Robot Tip";

#define OPTION(t) {t, t, nullptr, nullptr, 0, {}}
// ROBOT_TIP is not among the kinds offered, but compute_frame still works it out for an item that
// holds that text.
sLangText Types_Frame_Calc[] = {
    OPTION(THREE_POINTS),
    OPTION("Frame From Robot X"),
    OPTION("Frame From Robot Tool X"),
    OPTION("Frame From Robot Tool Y"),
    OPTION("Frame From Robot Tool Reverse X"),
    OPTION("Frame From Robot Tool Reverse Y"),
};
#undef OPTION

constexpr int POINT = TYPE_LINK_EXTRA | TYPE_LINK;

// The order is tied to the header: FRAME_FIELD_TYPE_CALC is row 0 and FRAME_FIELD_FRAME row 4, and
// values are read and stored by these numbers.
sTitles frames_Fields[] = {
    cell_field("Type_Calc:", TYPE_OPTIONS, Types_Frame_Calc, 6),
    cell_field("Origin:", POINT, nullptr, GRP_LOCATIONS),
    cell_field("XX:", POINT, nullptr, GRP_LOCATIONS),
    cell_field("YY:", POINT, nullptr, GRP_LOCATIONS),
    cell_field("Frame:", TYPE_ROBOT_FRAME),
    cell_field("Base:", POINT, nullptr, GRP_LOCATIONS),
    cell_field("Relative_Z:"),
    cell_field("Robot_index:"),
};

// The kinds made from the origin pose alone, with the turn of the pose
// about its own Z axis before its X axis is laid horizontal.
struct One_Point_Kind {
  const char* name;
  double turn;
};
// The names must stay equal to the option texts above, since the kind is found by comparing them.
const One_Point_Kind one_point_kinds[] = {
    {"Frame From Robot X", 0},
    {"Frame From Robot Tool X", 0},
    {"Frame From Robot Tool Y", 90},
    {"Frame From Robot Tool Reverse X", 180},
    {"Frame From Robot Tool Reverse Y", -90},
};

// Items older than this knew only the three-point frame.
constexpr double FRAME_KINDS_VERSION = 1.06;

sMatrix point_of(sUser* item, const char* path) {
  sMatrix m{};
  get_obj_matrix(&m, item, path, 0);
  return m;
}

// The frame of the three points; false when they give none.
bool frame_of_points(const sMatrix& o, const sMatrix& x, const sMatrix& y, sMatrix* frame) {
  *frame = matrix_make_transform_frame_from_points("Frame", &o, &x, &y);
  return frame->valid != 0;
}

void tell_no_frame(const sUser* item) {
  char message[ITEM_TEXT_SIZE + 100];
  format_text(message, sizeof message,
              "Frame %s: its points make no frame (same place or one line) - Frame: kept",
              item->Name);
  flash_message(message);
}

void compute_frame(long code, sUser* item) {
  const char* kind = item_field_value(item, FRAME_FIELD_TYPE_CALC);
  const sMatrix origin = point_of(item, "Origin:,Location:");
  sMatrix frame{};
  bool made = false;
  if (strings_compare(kind, THREE_POINTS)) {
    const sMatrix x = point_of(item, "XX:,Location:");
    const sMatrix y = point_of(item, "YY:,Location:");
    // A missing point ends the work quietly, unlike three present points that make no frame, which
    // go on to the message.
    if (!origin.valid || !x.valid || !y.valid) return;
    made = frame_of_points(origin, x, y, &frame);
  } else {
    const One_Point_Kind* one = nullptr;
    for (const One_Point_Kind& k : one_point_kinds)
      if (strings_compare(kind, k.name)) one = &k;
    if (one) {
      if (!origin.valid) return;
      const sMatrix* level = matrix_make_horizontal_frame_from_1_point("Frame", &origin, one->turn);
      if (!level) return;
      frame = *level;
      made = frame.valid != 0;
    } else if (strings_compare(kind, ROBOT_TIP)) {
      if (!origin.valid) return;
      const sMatrix along_x = matrix_make_transform_from_coords("X", 100, 0, 0, 0, 0, 0);
      const sMatrix along_y = matrix_make_transform_from_coords("Y", 0, 100, 0, 0, 0, 0);
      // Stepping 100 along the pose's own X and Y gives the two further points, so the three-point
      // method returns a frame at the tip with the tip's axes.
      const sMatrix a = matrix_operate("A", &origin, &along_x);
      const sMatrix b = matrix_operate("B", &origin, &along_y);
      made = frame_of_points(origin, a, b, &frame);
    } else {
      return;
    }
  }
  if (!made) {
    tell_no_frame(item);
    return;
  }
  store_item_location(static_cast<int>(code), item, frame, FRAME_FIELD_FRAME);
}

}  // namespace

long frames_Gui_FN(const char*, long code, sUser* item) {
  if (!item) return 0;
  if (code == GUI_LOADED) {
    s1P* kind = item_slot(item, FRAME_FIELD_TYPE_CALC);
    // An item of version 1.05 gets the three-point kind, one of 1.06 keeps its own. This happens
    // on load, before compute_frame reads the field.
    if (kind && item->Setup_Version < FRAME_KINDS_VERSION)
      str_set(kind->value, THREE_POINTS, SLOT_VALUE_SIZE);
  } else if (code == GUI_CALC || code == GUI_RECALC_REQUEST) {
    compute_frame(code, item);
  }
  return 0;
}

void register_frames_group() {
  // The group's four turn buttons ("Spin_0:" to "Spin_270:") have no action
  // anywhere in the cell, so the page does not offer them.
  set_cell_group(GRP_FRAMES, frames_Fields, 8, frames_Gui_FN);
}
