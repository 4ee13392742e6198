#include "app/palletising/box_cycle_frames.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

#include "app/cell/locations.h"
#include "app/pallet_design/production_records.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/plant_io/box_tracking.h"
#include "app/robot/item_locations.h"
#include "app/robot/robot_cell_items.h"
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

const char* value_of(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

const sBLine* row_of(S0buffer* rows, int r) {
  return static_cast<const sBLine*>(position_in_buffer(rows, r));
}

int rows_in(S0buffer* rows) { return rows && rows->data ? num_in_buffer(rows) : 0; }

bool robot_make_is(const char* make) {
  return num_robot_items > 0 && strings_compare(value_of(&robot_items[0], "rob_Type:"), make);
}
bool world_location_make() {
  return robot_make_is("Toshiba") || robot_make_is("Adept") || robot_make_is("Staubli_V2");
}

void trace_number_pair(const char* text, int a, int b) { tracef("%s:%d:%d", text, a, b); }

// "Zero_Location:,Location:" of the conveyor raised by its "Add_H:"; false
// when it is no location.
bool conveyor_zero_location(sUser* conveyor, sMatrix* out) {
  get_obj_matrix(out, conveyor, "Zero_Location:,Location:", 1);
  if (!out->valid) return false;
  out->elements[2][3] += std::atof(value_of(conveyor, "Add_H:"));
  trace_pair("ZERO LOCATION", value_of(conveyor, "Zero_Location:"));
  return true;
}

// The variable of that name for the line; false when there is none.
bool line_variable(const char* name, int line, double* value) {
  return name && name[0] && get_variable(name, line, value) == 0;
}

// Writes a location in a user frame, shows "OK" or the text and "Failure".
int write_in_frame(int robot, int number, const sMatrix& location, int frame, const char* failure) {
  if (robot_write_location(&robot_driver_table, robot, number, location, frame) == 0) {
    pall_info_msg(PALL_INFO_TEXT, PALL_MSG_OK);
    return 0;
  }
  if (failure) pall_info(failure);
  pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
  return -1;
}

// A refusal for an item or field that is missing: "Missing:<item> <field>
// <value>" in the info log, kept as the reason the initialisation gives.
int missing(const char* item, const char* field, const char* value) {
  char text[300];
  format_text(text, sizeof text, "%s %s %s", item ? item : "", field ? field : "", value ? value : "");
  pall_info_fault("Missing", text);
  pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
  return -1;
}

}  // namespace

sMatrix zero_location_zappro() { return matrix_create_4x4_transform("ZAPPRO"); }

int destination_zero_location(sUser* destination, sLine_Frames* record) {
  if (destination == nullptr || !value_of(destination, "Zero_Location:")[0]) return 0;
  sMatrix zero{};
  if (check_line_path(destination, "Zero_Location:,Location:", false, &zero) != 0) return -1;
  trace_pair("ZERO LOCATION", value_of(destination, "Zero_Location:"));
  zero.elements[2][3] += std::atof(value_of(destination, "Add_H:"));
  if (record) record->zero_location = zero;
  return 0;
}

sUser* get_line_box_cycle(int line) {
  char path[64];
  format_text(path, sizeof path, "Line[%d]:,Box_Cycle:", line + 1);
  sUser* cycle = get_obj_reference(&pall_app_item, path, 1);
  if (cycle == nullptr) return nullptr;
  S0buffer* ifs = item_table_rows(cycle, "Ifs:");
  const int count = rows_in(ifs);
  if (count == 0) return cycle;
  Make_sure_Var_List_is_init();
  int chosen = count - 1;
  for (int r = 0; r + 1 < count; r++) {
    const sBLine* row = row_of(ifs, r);
    double a, b;
    if (line_variable(bline_cell(row, 0), line, &a) && line_variable(bline_cell(row, 2), line, &b) &&
        strings_compare(bline_cell(row, 1), "==") && a == b) {
      chosen = r;
      break;
    }
  }
  const char* instead = bline_cell(row_of(ifs, chosen), 3);
  return instead[0] ? get_item_by_name(GRP_LOC_CYCLE, instead) : nullptr;
}

int write_box_cycle_frames(sLine_Frames* record, int robot, int line, int write, sUser*, sUser* pattern) {
  if (pattern == nullptr) return -1;
  if (get_item_by_name(GRP_PALL_BASE, value_of(pattern, "Base:")) == nullptr)
    return missing(pattern->Name, "Base:", value_of(pattern, "Base:"));
  const int vars = vars_per_line();
  const int slot = line_slot_of(line);
  const float distance = static_cast<float>(line_frame_distance_mm());
  pall_info_int("Writing frames li", line);
  sUser* cycle = get_line_box_cycle(line);
  if (cycle == nullptr) {
    pall_info("No Box Cycle");
    char field[64];
    format_text(field, sizeof field, "Line[%d]:,Box_Cycle:", line + 1);
    missing(pall_app_item.Name, field, "");
    return -5;
  }
  pall_info_text("Box Cycle", cycle->Name);
  sUser* source = get_line_source_conveyor(line);
  if (source == nullptr) {
    trace_text("FAIL Get Src Conveyor ");
    pall_info("No Source Box Conveyor");
    return missing(cycle->Name, "ConvSrc:", value_of(cycle, "ConvSrc:"));
  }
  pall_info_text("Box Cycle Conveyor", source->Name);
  pall_info_add(PALL_INFO_DETAIL, pall_info_words("Box Source Frame"));

  const int f1 = 4 * slot + LINE_FRAME_BOX_SOURCE, l1 = vars * slot + LINE_P_BOX_PICK;
  pall_info_int("Writing  Frame", f1);
  pall_info_int("Writing  Loc #", l1);
  tracef("%s =%d", "BX SRC Frame", f1);
  tracef("%s =%d", "BX SRC LOc", l1);
  sMatrix frame{};
  if (check_line_path(source, "Frame:,Frame:", true, &frame) != 0) return -1;
  if (write) {
    sMatrix shown = frame;
    matrix_calculate_and_fill_Rotations(&shown);
    const auto& e = shown.elements;
    tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", "sframe", e[0][3], e[1][3], e[2][3],
           e[0][MATRIX_WORLD_COLUMN], e[1][MATRIX_WORLD_COLUMN], e[2][MATRIX_WORLD_COLUMN]);
    tracef("%s =%6.8f", "mms_frame Box", static_cast<double>(distance));
    if (report_line_write(robot_write_user_frame(&robot_driver_table, robot, f1, frame, distance),
                          "Frame:,Frame:") != 0)
      return -1;
  }
  sMatrix pick{};
  if (determine_pick_loc(pattern, source, nullptr, &pick) != 0 || !pick.valid) return -1;
  if (write) {
    if (robot_write_location(&robot_driver_table, robot, l1, pick, f1) != 0) return -1;
    if (write_in_frame(robot, vars * slot + LINE_P_BOX_SOURCE_ZERO, zero_location_zappro(), f1, nullptr) != 0)
      return -1;
  }

  const int f2 = 4 * slot + LINE_FRAME_BOX_DEST, l2 = vars * slot + LINE_P_BOX_DEST;
  sUser* destination = get_obj_reference(cycle, "ConvDst:", 1);
  if (destination == nullptr) {
    trace_text("FAIL Get Conveyor ");
    return missing(cycle->Name, "ConvDst:", value_of(cycle, "ConvDst:"));
  }
  tracef("%s =%d", "BX DST Frame", f2);
  tracef("%s =%d", "BX DST LOc", l2);
  if (check_line_path(destination, "Frame:,Frame:", true, &frame) != 0) return -1;
  if (write && report_line_write(robot_write_user_frame(&robot_driver_table, robot, f2, frame, distance),
                                 "ConvDst:") != 0)
    return -1;
  sMatrix put{};
  if (check_line_path(destination, "Loc:,Location:", false, &put) != 0) return -1;
  trace_pair("THE LOC", value_of(destination, "Loc:"));
  if (write && report_line_write(robot_write_location(&robot_driver_table, robot, l2, put, f2), "ConvDst:") != 0)
    return -1;
  if (destination_zero_location(destination, record) != 0) return -1;
  if (write && write_in_frame(robot, vars * slot + LINE_P_BOX_DEST_ZERO, zero_location_zappro(), f2, nullptr) != 0)
    return -1;
  return 0;
}

int write_box_variables(int robot, int line, int write, sUser*, sUser* pattern) {
  if (pattern == nullptr) return -1;
  pall_info("Box Variables");
  if (!write) return 0;
  const int base = line_var_base(line);
  // The line starts afresh: what the robot placed since the last poll is
  // recorded first, then the robot's counters and the program's base both
  // go to 0 together, so no box is counted twice or lost. A counter the
  // robot did not take leaves the base as it was; a poll that did not
  // reach the robot zeroes nothing, its boxes are not recorded yet.
  const int polled = poll_robot_line(line);
  if (polled != 0) {
    pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
    return polled;
  }
  for (int counter : {LINE_D_PALLETS_COUNT, LINE_D_UNITS_COUNT}) {
    const int zeroed = robot_write_d(&robot_driver_table, robot, base + counter, 0);
    if (zeroed != 0) {
      pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
      return zeroed;
    }
  }
  reset_robot_line_counters(line);
  // The pallet begun is left as it is; box tracking counts the next one
  // from its first box.
  box_tracking_line_restarted(line);
  int result = robot_write_d(&robot_driver_table, robot, base + LINE_D_BOX_CLEAR, 0);
  pall_info_msg(PALL_INFO_TEXT, result == 0 ? PALL_MSG_OK : PALL_MSG_FAILURE);
  if (result != 0) return result;
  sVar* layers = get_pnt_variable("Product_Layers", line);
  if (layers == nullptr) {
    trace_text("Unknown Layers");
    return -10;
  }
  result = robot_write_d(&robot_driver_table, robot, base + LINE_D_LAYERS, static_cast<int>(std::trunc(layers->value)));
  pall_info_msg(PALL_INFO_TEXT, result == 0 ? PALL_MSG_OK : PALL_MSG_FAILURE);
  return result;
}

int setup_robot_programmed_frames(sLine_Frames* record, int robot, int line, int write, sUser* line_item,
                                  sUser* pattern) {
  // Unlike the first form of this writer, which returned at once offline,
  // simulated or with writing off, every row is resolved, validated and its
  // zero location recorded in every state: only the robot writes are left
  // out, so a bad path fails the initialisation wherever it runs.
  // "xlist" lists the locations the robot was sent: a pass with writing off
  // sends none, so it leaves the list, in memory and in its file, as it is.
  sUser* xlist = get_item_by_name(GRP_LOC_LIST, "xlist");
  s1P* xlist_rows = nullptr;
  if (xlist && write) {
    const int k = find_item_field(xlist, "Items:");
    xlist_rows = k >= 0 ? item_slot(xlist, k) : nullptr;
    while (xlist_rows && rows_in(&xlist_rows->blines) > 0) remove_nth_from_buffer(&xlist_rows->blines, 0);
  }
  trace_text("setup_robot_programmed_frames");
  trace_text("setup_robot_programmed_frames");
  const bool motoman = robot_make_is("Motoman");
  const bool world = world_location_make();
  if (!motoman && !(world && xlist)) {
    // Such a robot would get no location at all and run on stale ones.
    pall_info(world ? "No xlist" : "Robot Type ?");
    pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
    return -1;
  }
  S0buffer* app_rows = item_table_rows(&pall_app_item, "Frames:");
  S0buffer* line_rows = item_table_rows(line_item, "Conveyors:");
  const int R = rows_in(app_rows);
  const int vars = vars_per_line();
  const int slot = line_slot_of(line);
  const float distance = static_cast<float>(line_frame_distance_mm());
  // Every "Frames:" row of the application needs its conveyor row of the
  // line: a frame row without one would leave its frame and locations
  // unwritten and the job's drops at the origin.
  if (rows_in(line_rows) < R) {
    char field[64];
    format_text(field, sizeof field, "Conveyors: Row %d Of %d", rows_in(line_rows) + 1, R);
    return missing(line_item ? line_item->Name : "", field, "Frames:");
  }
  for (int i = 0; i < R; i++) {
    const sBLine* frames_row = row_of(app_rows, i);
    const int handling = std::atoi(bline_cell(frames_row, FRAMES_COLUMN_HANDLING));
    const int stage = std::atoi(bline_cell(frames_row, FRAMES_COLUMN_STAGE));
    const char* conveyor_name = bline_cell(row_of(line_rows, i), 1);
    sUser* conveyor = strcasecmp(conveyor_name, "ENTRY") == 0 ? get_line_source_conveyor(line)
                                                              : get_item_by_name(GRP_CONVEYORS, conveyor_name);
    if (conveyor == nullptr) {
      // A row without its conveyor would leave the job's frame unwritten.
      pall_info("No Conveyor");
      pall_info(conveyor_name);
      pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
      return -1;
    }
    pall_info_text("Frame Conveyor", conveyor->Name);
    trace_pair("Setup FRAME", conveyor->Name);
    const int F = slot * R + i + 1, L = vars * slot + 4 * i + 43;
    tracef("%s =%d", "BX SRC LOc", L);
    const bool has_frame = value_of(conveyor, "Frame:")[0] != 0;
    sMatrix frame{};
    if (has_frame) {
      tracef("%s =%d", "BX SRC Frame", F);
      if (check_line_path(conveyor, "Frame:,Frame:", true, &frame) != 0) return -1;
      if (write && report_line_write(robot_write_user_frame(&robot_driver_table, robot, F, frame, distance),
                                     "Frame:,Frame:") != 0)
        return -1;
    }
    sMatrix location{};
    char name[ITEM_TEXT_SIZE] = {};
    if (handling == 2 && stage == 0) {
      if (determine_pick_loc(pattern, conveyor, name, &location) != 0) return -1;
      trace_pair("@@@ Product Lift", name);
    } else if (handling == 2 && stage == 1) {
      if (get_put_location(pattern, conveyor, name, &location) != 0) return -1;
      trace_pair("@@@ Product Put", name);
    } else {
      if (check_line_path(conveyor, "Loc:,Location:", false, &location) != 0) return -1;
      str_set(name, value_of(conveyor, "Loc:"), ITEM_TEXT_SIZE);
      trace_pair("@@@ Reg Loc", name);
    }
    if (world) {
      sBLine row;
      zero_bline(&row);
      add_int_to_bline(&row, 1, L);
      add_twig_to_bline(&row, 2, name);
      if (xlist_rows) add_bline(xlist_rows, &row);
      const sMatrix world_location = has_frame ? matrix_operate("Wrld ", &frame, &location) : location;
      const int result = write ? robot_write_p(&robot_driver_table, robot, L, world_location) : 0;
      if (result != 0) {
        pall_info_fault("Robot Refused Loc", conveyor->Name);
        pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
        return -1;
      }
      pall_info_msg(PALL_INFO_TEXT, PALL_MSG_OK);
      pall_info_text("Taught Conveyor", conveyor->Name);
    } else if (write) {
      const int result = has_frame ? robot_write_location(&robot_driver_table, robot, L, location, F)
                                   : robot_write_p(&robot_driver_table, robot, L, location);
      if (result != 0) {
        pall_info_fault("Robot Refused Loc", conveyor->Name);
        pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
        return -1;
      }
      pall_info_msg(PALL_INFO_TEXT, PALL_MSG_OK);
    }
    if (handling == 2 && stage == 1 && value_of(conveyor, "Zero_Location:")[0]) {
      sMatrix zero{};
      if (!conveyor_zero_location(conveyor, &zero)) return -1;
      if (record) record->zero_location = zero;
    }
    if (has_frame && motoman) {
      pall_info_text("Zero Loc", conveyor->Name);
      const int lz = vars * slot + 4 * i + 42;
      trace_number_pair("Zero Loc", lz, F);
      if (write && write_in_frame(robot, lz, zero_location_zappro(), F, "Zero Loc") != 0) return -1;
    }
  }
  if (xlist && write) Save_Any_Item(store_group(GRP_LOC_LIST), xlist);
  pall_info("Written Frames");
  return 0;
}
