#include "app/palletising/job_locations.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "app/cell/connection_points.h"
#include "app/cell/tools.h"
#include "app/palletising/pall_info_log.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/names.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

namespace {

const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

void give_name(char* name, const char* text) {
  if (name) str_set(name, text, ITEM_TEXT_SIZE);
}

// The held group as the tool set-up's eight box values, in the same order.
sBox_Teaching held_boxes(const sBox_Values& boxes) {
  const float* v = boxes.v;
  return sBox_Teaching{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// The last step of every flange: its angle sets, its trace, its test.
int finish_flange(sMatrix* flange) {
  if (flange->valid) matrix_calculate_and_fill_Rotations(flange);
  trace_job_matrix("Pick_Location_Flange", *flange);
  if (!flange->valid) {
    pall_info("FAIL pick Flange");
    return -1;
  }
  return 0;
}

// A location taught with a tool gives the flange only through that tool:
// one whose tool item is gone, or has no tool transform, would be taken for
// the flange itself and the robot would pick the tool's length off the
// boxes. False, with the reason, for such a location.
bool pick_tool_resolves(sUser* location) {
  const char* tool = field(location, "Tool:");
  if (tool[0] == 0) return true;
  sMatrix transform{};
  get_obj_matrix(&transform, location, "Tool:,ORobot:", 0);
  if (transform.valid) return true;
  char text[300];
  if (get_item_by_name(GRP_TOOLS, tool) == nullptr) {
    format_text(text, sizeof text, "%s Tool: %s", location->Name, tool);
    pall_info_fault("Missing", text);
  } else {
    format_text(text, sizeof text, "%s Tool:,ORobot:", location->Name);
    pall_info_fault("No Tool", text);
  }
  return false;
}

}  // namespace

void trace_job_matrix(const char* label, sMatrix m) {
  tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", label, m.elements[0][3],
         m.elements[1][3], m.elements[2][3], m.elements[0][MATRIX_WORLD_COLUMN],
         m.elements[1][MATRIX_WORLD_COLUMN], m.elements[2][MATRIX_WORLD_COLUMN]);
}

void side_note(FILE* side, const char* format, ...) {
  if (side == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(side, format, args);
  va_end(args);
  std::fputc('\n', side);
}

void side_note_loc(FILE* side, const char* label, const sMatrix& m) {
  char text[TEXT_SIZE] = "";
  if (m.valid) make_loc_string(text, m, sizeof text);
  side_note(side, "%s %s", label, text);
}

sMatrix job_box_offset_matrix(sUser* tool_item, const sBox_Values& boxes) {
  sMatrix out{};
  make_box_offset_matrix(&out, tool_item, held_boxes(boxes));
  return out;
}

int get_put_location(sUser* pattern, sUser* conveyor, char* name, sMatrix* out) {
  sMatrix put;
  const char* place = field(pattern, "Place_Loc:");
  if (place[0] != 0) {
    give_name(name, place);
    get_obj_matrix(&put, pattern, "Place_Loc:,Location:", 1);
  } else {
    give_name(name, field(conveyor, "Loc:"));
    if (conveyor != nullptr) get_obj_matrix(&put, conveyor, "Loc:,Location:", 1);
    else put.valid = 0;
  }
  if (put.valid) matrix_calculate_and_fill_Rotations(&put);
  trace_job_matrix("XXXX Put_Location ", put);
  if (!put.valid) {
    pall_info("Put_Location Invalid");
    return -1;
  }
  if (name) {
    trace_text("------------------");
    trace_pair("Place Loc ", name);
    trace_text("------------------");
  }
  *out = put;
  return 0;
}

int get_pick_location(sUser* pattern, sUser* conveyor, sUser** location, char* name, sMatrix* out) {
  const char* pick = field(pattern, "Pick_Loc:");
  sUser* item = nullptr;
  if (pick[0] != 0) {
    item = get_item_by_name(GRP_LOCATIONS, pick);
    give_name(name, pick);
  } else {
    item = conveyor ? get_obj_reference(conveyor, "Loc:", 0) : nullptr;
    give_name(name, field(conveyor, "Loc:"));
  }
  if (location) *location = item;
  if (item == nullptr) {
    pall_info("FAIL pick");
    return -1;
  }
  get_obj_matrix(out, item, "Location:", 1);
  if (out->valid) matrix_calculate_and_fill_Rotations(out);
  trace_job_matrix("Pick_Location", *out);
  return 0;
}

int determine_pick_loc(sUser* pattern, sUser* conveyor, char* name, sMatrix* flange) {
  trace_text("determine_pick_loc");
  sUser* location = nullptr;
  sMatrix pick;
  const int r = get_pick_location(pattern, conveyor, &location, name, &pick);
  if (r != 0) return r;
  trace_text("determine pick loc");
  if (!pick.valid) {
    pall_info("FAIL pick Location");
    return -1;
  }
  if (!pick_tool_resolves(location)) return -1;
  get_loc_from_path(flange, location, nullptr, 0);
  return finish_flange(flange);
}

int tool_and_pick_loc(const sBox_Values& boxes, sUser* pattern, sUser* conveyor, sUser* tool_item,
                      char* name, sMatrix* tool, sMatrix* flange, FILE* side) {
  sMatrix offset{};
  const char* calc = field(conveyor, "Use_Tool_Calc:");
  if (calc[0] != 0) {
    // A named tool that does not exist would pick without its offset, a
    // box group's extent away from the boxes: the pick fails instead.
    sUser* calc_tool = get_item_by_name(GRP_TOOLS, calc);
    side_note(side, "%s", "");
    if (calc_tool == nullptr) {
      side_note_loc(side, "mat_offset", offset);
      pall_info_fault("No Such Picking Tool", calc);
      return -1;
    }
    offset = job_box_offset_matrix(calc_tool, boxes);
    side_note_loc(side, "mat_offset", offset);
  }
  trace_text("Calculating tool_and_pick_loc");
  sMatrix pick;
  const int r = get_pick_location(pattern, conveyor, nullptr, name, &pick);
  if (r != 0) return r;
  if (!pick.valid) {
    pall_info("FAIL pick Location");
    return -1;
  }
  side_note_loc(side, "Original Pick_Location", pick);
  if (offset.valid) {
    trace_job_matrix("Original Pick", pick);
    pick = matrix_operate("With O", &offset, &pick);
    trace_job_matrix("offsetted Pick", pick);
  }
  *tool = job_box_offset_matrix(tool_item, boxes);
  trace_job_matrix("Calculated gtool", *tool);
  trace_job_matrix("Pick_Location", pick);
  *flange = matrix_holding_tool("Pick Flange", &pick, tool);
  if (atol_text(field(conveyor, "Alignment:")) == 1) {
    const float held = boxes.v[BOX_HELD_X] * boxes.v[BOX_SIZE_X];
    const int shift = static_cast<int>(atol_text(field(conveyor, "Width_X:")) -
                                       atol_text(field(conveyor, "Mesila:")) - held);
    flange->elements[0][3] += shift;
    tracef("%s =%d", "Offset Align", shift);
  }
  return finish_flange(flange);
}

int flexible_tool_and_pick_loc(const sBox_Values& boxes, sUser* pattern, sUser* conveyor, sUser*,
                               char* name, sMatrix* tool, sMatrix* pick, FILE* side) {
  sUser* calc_tool = get_item_by_name(GRP_TOOLS, field(conveyor, "Use_Tool_Calc:"));
  if (calc_tool == nullptr) {
    trace_pair("No Such Picking Tool", field(conveyor, "Use_Tool_Calc:"));
    return -1;
  }
  side_note(side, " ");
  side_note(side, "Flexibly Defined Tool");
  // A world point missing from either block gives a zero shift that would
  // pass for a block lying where it was taught: the pick fails instead.
  bool found = false;
  const sMatrix offset = conveyor_connection_shift(conveyor, calc_tool, held_boxes(boxes), side, &found);
  if (!found) {
    pall_info_fault("FAIL Connection Point", field(calc_tool, "World_Connection:"));
    return -1;
  }
  side_note_loc(side, "mat_offset", offset);
  trace_text("Calculating tool_and_pick_loc");
  const int r = get_pick_location(pattern, conveyor, nullptr, name, pick);
  if (r != 0) return r;
  if (!pick->valid) {
    pall_info("FAIL pick Location");
    return -1;
  }
  side_note_loc(side, "Original Pick_Location", *pick);
  trace_job_matrix("Original Pick", *pick);
  *pick = matrix_operate("With O", &offset, pick);
  trace_job_matrix("offsetted Pick", *pick);
  // Without all its connection points the gripper has no tool of its own;
  // keeping the compound tool would place every box beside its place.
  if (!make_flexible_gripper_tool(conveyor, calc_tool, held_boxes(boxes), side, tool)) {
    pall_info("FAIL Connection Point");
    return -1;
  }
  trace_job_matrix("Calculated gtool", *tool);
  trace_job_matrix("Pick_Location", *pick);
  return 0;
}
