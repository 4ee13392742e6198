/*
 * Computes for one place of a pallet layer where the robot picks, where it drops and which tool
 * bits it switches. The lookups come first: they clear the result record and set its plan, layer,
 * place, align and conveyor, on which the location step then relies. That step finds the pick and
 * the drop, lets the tool type correct tool and pick, and only then joins the drop with the tool.
 * The variant separates the job writer from the collector of point lists, which differ in origin,
 * offsets and some tool types. A failure is logged, kept as the reason and returned as -5 from the
 * lookups or -1 from the locations.
 */
#include "app/palletising/step_geometry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/pall_work.h"
#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/names.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// A missing item or field becomes an empty text, so the result can go straight into a comparison
// or atof, where it reads as 0.
const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

// A failed step: its line, also kept as the initialisation's reason.
int fail(const char* message, int result) {
  pall_info(message);
  keep_pall_info_reason(message);
  return result;
}

// A table that exists but has no data is treated like one that is missing; row_count turns both
// into 0.
S0buffer* rows_of(sUser* item, const char* key) {
  S0buffer* rows = item ? item_table_rows(item, key) : nullptr;
  return rows != nullptr && rows->data != nullptr ? rows : nullptr;
}
int row_count(S0buffer* rows) { return rows ? num_in_buffer(rows) : 0; }
// Does not check r, so callers keep it below row_count.
const sBLine* row_at(S0buffer* rows, int r) { return static_cast<const sBLine*>(position_in_buffer(rows, r)); }

// Columns of a conveyor's "Ifs:" row and of a tool's "Y_Divs:" row.
constexpr int IFS_VAR = 0;
constexpr int IFS_VAR2 = 2;
constexpr int IFS_INSTEAD = 3;
constexpr int Y_DIVS_MM = 1;

// A text's position is the type number that step_tool_type returns, so "Symetric Row Gripper" is
// 3. The loop there counts to seven and has to follow any change of this list.
const char* const tool_type_texts[] = {"Standard",     "Variable Y Box Holder", "Dual_Y",
                                       "Symetric Row Gripper", "Held Top", "Flexible Gripper",
                                       "Bottle Holder"};

sMatrix translation(const char* name, double x, double y, double z) {
  return matrix_make_transform_from_coords(name, x, y, z, 0, 0, 0);
}

// Gives a reference to the Y shift of a matrix, so assigning to the result moves the matrix
// itself.
double& y_of(sMatrix& m) { return m.elements[1][3]; }

// The conveyor this step picks from: the source, or the "Instead:" of the
// last "Ifs:" row whose variable holds the place's sub line.
sUser* step_conveyor_of(sUser* source, int sub_line, bool* found) {
  S0buffer* rows = rows_of(source, "Ifs:");
  *found = true;
  // A source without "Ifs:" rows is used as it is and counts as found.
  if (row_count(rows) == 0) return source;
  sUser* candidate = nullptr;
  bool matched = false;
  for (int r = 0; r < row_count(rows); r++) {
    const sBLine* row = row_at(rows, r);
    double value = 0;
    if (!strings_compare(bline_cell(row, IFS_VAR), "Incoming_Sub_Line")) continue;
    if (get_variable(bline_cell(row, IFS_VAR2), 0, &value) != 0) continue;
    if (static_cast<int>(value) != sub_line) continue;
    matched = true;
    // A later match replaces an earlier one even when its conveyor is not in the store. The result
    // is then null and not found, without going back to the earlier row.
    candidate = get_item_by_name(GRP_CONVEYORS, bline_cell(row, IFS_INSTEAD));
  }
  *found = matched && candidate != nullptr;
  return candidate;
}

double y_div_mm(S0buffer* rows, int r) { return std::atof(bline_cell(row_at(rows, r), Y_DIVS_MM)); }

// Shifts pick and tool for the grip division chosen by the align. With divisions 100, 300 and 600,
// "Grip_Div:" 1, no offsets and two held boxes of 100, g1 is 300 and the tool size becomes 600.
// The pick then moves by 600 - 300 - 200 = 100 in Y, or by -100 on a conveyor with "Travel Y-".
void adjust_symetric_row(const sJob_Inputs& in, sStep_Geometry* g) {
  const sPall_Place* place = g->place;
  double g1 = 0, box_offs = 0;
  if (g->align != nullptr) {
    S0buffer* divs = rows_of(in.tool_item, "Y_Divs:");
    const int k = atol_text(field(g->align, "Grip_Div:"));
    // Divisions count from 0. A number outside the table leaves g1 at 0, without an error.
    if (k >= 0 && k < row_count(divs)) {
      g1 = y_div_mm(divs, k) + std::atof(field(g->align, "Offs_mm:"));
      tracef("%s =%6.8f", "New G1", g1);
    }
    // The last division stands for the tool's full size in Y and replaces the one from
    // "Dimensions:", whether or not the grip division was found.
    if (row_count(divs) > 0) y_of(g->tool_dim) = y_div_mm(divs, row_count(divs) - 1);
    box_offs = std::atof(field(g->align, "Box_Offs:"));
  }
  const double c = g1 - box_offs * place->box_dy;
  // y_placed counts from 1, and 0 means no shift. For y_placed 3 and boxes 200 wide the shift is
  // -400.
  const double placed =
      place->y_placed != 0 ? -(place->y_placed - 1) * static_cast<double>(g->boxes.v[BOX_SIZE_Y]) : 0.0;
  // In X the tool point moves back by half the held length: three boxes of 400 give -600.
  const sMatrix onew = translation("ONew", -(place->boxes_x * static_cast<double>(g->boxes.v[BOX_SIZE_X])) * 0.5,
                                   placed - c, 0);
  double t = (y_of(g->tool_dim) - g1) - (place->boxes_y - box_offs) * place->box_dy;
  if (strings_compare(field(g->step_conveyor, "Direction:"), "Travel Y-")) t = -t;
  y_of(g->pick) += t;
  g->tool = matrix_operate("New Tool", &g->tool, &onew);
}

// Works out how far the boxes have to travel in the tool, in whole rolls where a roll length is
// known, and shifts pick and tool by it.
void adjust_variable_y(int variant, const sJob_Inputs& in, sStep_Geometry* g) {
  const sPall_Place* place = g->place;
  float grip = static_cast<float>(2 * std::fabs(y_of(g->tool)));
  const double dim_y = y_of(g->tool_dim);
  // The grip is first taken as twice the tool's Y offset. The Y of "Dimensions:" replaces it only
  // when near enough: for a grip of 600 from 300 up to, but not including, 900.
  if (field(in.tool_item, "Dimensions:")[0] != 0 && g->tool_dim.valid && grip * 0.5 <= dim_y &&
      dim_y < grip * 1.5)
    grip = static_cast<float>(dim_y);
  // The room left beside the boxes: a grip of 600, a stop of 20 and two boxes of 200 leave 180.
  const double wanted = (grip - in.stop) - place->boxes_y * place->box_dy;
  // "Add_Teeth:" of the align goes before that of the tool; without either, 1 is added.
  double spare = 1.0;
  if (g->align != nullptr && field(g->align, "Add_Teeth:")[0] != 0)
    spare = std::atof(field(g->align, "Add_Teeth:"));
  else if (field(in.tool_item, "Add_Teeth:")[0] != 0)
    spare = std::atof(field(in.tool_item, "Add_Teeth:"));
  if (in.rolls != 0) {
    // The cast cuts off the fraction, so the default of 1 goes to the next whole roll: 180 / 50 +
    // 1 = 4.6 gives 4 rolls and a travel of 200. An exact 150 also gives 4.
    g->rolls = static_cast<int>(wanted / in.rolls + spare);
    g->travel = g->rolls * in.rolls;
  } else {
    g->rolls = 0;
    g->travel = wanted;
  }
  tracef("%s =%d", "Rolls N", g->rolls);
  tracef("%s =%6.8f", "Travel W", g->travel);
  const char* direction = field(g->step_conveyor, "Direction:");
  double& m_y = y_of(g->tool);
  if (!is_switch_on(field(&pall_app_item, "Remainder_Calc_Old:"))) {
    // A direction that is neither of the two leaves the pick where it is.
    if (strings_compare(direction, "Travel Y-")) y_of(g->pick) -= g->travel;
    else if (strings_compare(direction, "Travel Y+")) y_of(g->pick) += g->travel;
    // Negative when the rolls go further than wanted: 180 - 200 = -20 adds 20 to the tool's Y.
    // With a roll length of 0 the remainder is all of wanted.
    const double remainder = wanted - g->rolls * in.rolls;
    if (variant == STEP_COLLECTOR || m_y > 0) m_y -= remainder;
    else m_y += g->travel;
  } else {
    // In the older calculation only "Travel Y-" turns the sign, so any other direction counts as
    // forward and moves the pick too. The tool gets the signed travel together with the stop.
    double w = g->travel;
    if (strings_compare(direction, "Travel Y-")) w = -w;
    y_of(g->pick) += w;
    m_y = in.stop + w + m_y;
  }
}

// Only "Travel Y+" needs a correction: a tool of 600 that holds two boxes of 200 is moved by -200,
// the part left empty.
void adjust_dual_y(sStep_Geometry* g) {
  const float grip = static_cast<float>(y_of(g->tool_dim));
  const double used = g->place->boxes_y * g->place->box_dy;
  if (strings_compare(field(g->step_conveyor, "Direction:"), "Travel Y+")) {
    y_of(g->tool) -= grip - used;
    tracef("%s =%6.8f", "aDDING dIFFF", grip - used);
  }
}

// Bits outside 0 to 31 give false, but the bits set before that stay in the mask. First 2 and
// count 3 set bits 2 to 4; a count of 0 sets nothing and succeeds.
bool set_bits(uint32_t* mask, int first, int count) {
  for (int k = 0; k < count; k++) {
    const int bit = first + k;
    if (bit < 0 || bit > 31) return false;
    *mask |= 1u << bit;
  }
  return true;
}

// The robot that takes the pallet as lists stacks a point by the layer
// number it is sent with; the layer's own extras ("Layers:" Extra_x,
// Extra_y, Extra_Z) it cannot know, so they go into the layer's drops,
// turned as the job's level turns them: by the pallet base's zero. A layer
// that repeats an earlier layer's places with extras of its own so gets
// points of its own.
void add_layer_extras(const sStep_Geometry* g, sMatrix* origin) {
  // The layer's number is its distance from the start of the plan's array, so g->layer must point
  // into that same plan.
  const int b = static_cast<int>(g->layer - g->plan->layers);
  if (b < 0 || b >= PALL_MAX_LAYERS) return;
  const double extra[3] = {g->plan->extra_x[b], g->plan->extra_y[b], g->plan->extra_z[b]};
  if (extra[0] == 0 && extra[1] == 0 && extra[2] == 0) return;
  sMatrix zero;
  make_robot_pos_matrix(&zero, field(const_cast<sUser*>(&g->plan->base), "Zero_Location:"));
  // Adds the extras multiplied by the rotation part of the zero, or unturned when the zero is not
  // valid. With a base turned by 90 degrees about Z, an extra of 10 in X is added to Y.
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      origin->elements[r][3] += (zero.valid ? zero.elements[r][c] : (r == c ? 1.0 : 0.0)) * extra[c];
}

}  // namespace

// Takes the type either as a number or by its text. A number is returned without a range check,
// and an empty or unknown text gives TOOL_OTHER.
int step_tool_type(sUser* tool_item) {
  const char* t = field(tool_item, "TType:");
  if ((t[0] >= '0' && t[0] <= '9') || t[0] == '.' || t[0] == '-' || t[0] == '+') return atol_text(t);
  for (int k = 0; k < 7; k++)
    if (strings_compare(t, tool_type_texts[k])) return k;
  return TOOL_OTHER;
}

// The pick mask is built for any cycle type and includes the extras. With offset 1, one extra and
// two boxes it has bits 1 to 3. A step that only places leaves the extras out: with y_placed 2 its
// mask has bits 2 and 3. A step that picks and places uses the pick mask for both.
bool step_tool_masks(const sPall_Place* place, sUser* align, uint32_t* pick_mask, uint32_t* place_mask) {
  const int offset = align ? atol_text(field(align, "Tool_Offs:")) : 0;
  const int extras = align ? atol_text(field(align, "Tool_Extras:")) : 0;
  *pick_mask = 0;
  *place_mask = 0;
  bool ok = set_bits(pick_mask, offset, extras + place->boxes_y);
  if (place->cycle_type == CYCLE_PLACE) {
    // y_placed 0 and 1 both start at the offset itself.
    const int low = place->y_placed - 1 > 0 ? place->y_placed - 1 : 0;
    // The call stands before "&& ok" so that the place mask is filled even when the pick mask has
    // failed.
    ok = set_bits(place_mask, offset + low, place->boxes_y) && ok;
  } else if (place->cycle_type == CYCLE_PICK_AND_PLACE) {
    *place_mask = *pick_mask;
  }
  return ok;
}

int step_geometry_lookups(int variant, const sJob_Inputs& in, int layer, int place, sStep_Geometry* g) {
  // Clears the pointers too, so align stays null for a place without one, and the later steps can
  // test it.
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  tracef("%s =%d", "=============Step ", place);
  // Both callers test the pattern: a collector handed a pattern that left
  // the store would send points of an item nobody can see any more.
  (void)variant;
  if (in.pattern == nullptr || get_item_by_name(GRP_PALLETTE, in.pattern->Name) == nullptr)
    return fail("Not Found Pallet", -5);
  // The record keeps pointers into the line's plan and not copies, so it must not be used after
  // that plan has changed.
  g->plan = line_pall_plan(in.line);
  if (g->plan == nullptr || layer < 0 || layer >= g->plan->layer_count) return fail("Not Found Pallet", -5);
  g->layer = &g->plan->layers[layer];
  // The place is checked against the layer's count and the size of the array, so a count that is
  // too high cannot lead past its end.
  if (place < 0 || place >= g->layer->place_count || place >= PALL_MAX_PLACES)
    return fail("Not Found Pallet", -5);
  g->place = &g->layer->places[place];
  // A named align that is not in the store is no failure; the place is then treated as one without
  // an align.
  if (g->place->align_name[0] != 0) g->align = get_item_by_name(GRP_ALIGNS, g->place->align_name);
  make_matrix_from_loc_string(&g->tool_dim, "Tool Dim", field(in.tool_item, "Dimensions:"));
  g->tool_type = step_tool_type(in.tool_item);
  bool found = false;
  g->step_conveyor = step_conveyor_of(in.source, g->place->align_sub_line, &found);
  if (!found) return fail("Not Found Sub Conveyor", -5);
  return 0;
}

// Needs a record that step_geometry_lookups has filled without an error, as it uses layer, place
// and tool type untested.
int step_geometry_locations(int variant, const sJob_Inputs& in, sStep_Geometry* g) {
  const sPall_Place* place = g->place;
  const bool picks = (place->cycle_type & CYCLE_PICK) != 0;
  const bool places = (place->cycle_type & CYCLE_PLACE) != 0;
  const bool writer = variant == STEP_WRITER;

  g->boxes.v[BOX_SIZE_X] = static_cast<float>(g->layer->box_x);
  g->boxes.v[BOX_SIZE_Y] = static_cast<float>(g->layer->box_y);
  // The product's height is that of upright boxes; boxes that lie on their
  // side are held as high as they lie, as the layers' levels count them.
  double height = g->layer->box_z;
  if (g->layer->xz_swapped != 1) get_variable("Product_Side_Z", in.line, &height);
  g->boxes.v[BOX_SIZE_Z] = static_cast<float>(height);
  g->boxes.v[BOX_HELD_X] = static_cast<float>(place->boxes_x);
  g->boxes.v[BOX_HELD_Y] = static_cast<float>(place->boxes_y);

  // A working copy: the pick calculation and the tool corrections change it, while the job's own
  // tool stays the same for the next step.
  g->tool = in.tool;
  // Stays 0 when a flexible or held top tool only places for the writer, and then no rotations are
  // computed for the pick.
  g->pick.valid = 0;
  if (writer && g->tool_type == TOOL_FLEXIBLE) {
    if (picks && flexible_tool_and_pick_loc(g->boxes, in.pattern, g->step_conveyor, in.tool_item, nullptr,
                                            &g->tool, &g->pick, in.side) != 0)
      return fail("FAIL cALCULATED pick Flange", -1);
  } else if (writer && g->tool_type == TOOL_HELD_TOP) {
    tracef("%s %s", "Tool nAME", in.tool_item ? in.tool_item->Name : "");
    if (picks && tool_and_pick_loc(g->boxes, in.pattern, g->step_conveyor, in.tool_item, nullptr, &g->tool,
                                   &g->pick, in.side) != 0)
      return fail("FAIL cALCULATED pick Flange", -1);
  } else {
    trace_text("Other Tool Types");
    // Runs for the collector with any tool, and for steps that only place as well.
    if (determine_pick_loc(in.pattern, g->step_conveyor, nullptr, &g->pick) != 0)
      return fail("FAIL pick Flange", -1);
  }
  // Kept before the tool type's correction moves the pick in Y.
  g->pick_unadjusted = g->pick;

  g->offs.valid = 0;
  if (g->align != nullptr) {
    g->tool_offset = atol_text(field(g->align, "Tool_Offs:"));
    // The align gives this offset in boxes: 1 with a box_dx of 400 is 400 in X. The collector
    // leaves offs invalid and so works without it.
    if (writer)
      g->offs = translation("Offs", atol_text(field(g->align, "Place_X_Add_Tool_Box:")) * place->box_dx,
                            atol_text(field(g->align, "Place_Y_Add_Tool_Box:")) * place->box_dy, 0);
  }

  // Loses its shift below, so that it only turns the drop: the collector already uses the put's
  // location as origin, and the writer starts from the pallet zero. With a bottle holder the
  // writer keeps the shift.
  sMatrix put_rotation = in.put;
  if (writer && g->tool_type == TOOL_BOTTLE_HOLDER) {
    trace_text(" Bottle Holder");
  } else {
    for (int r = 0; r < 3; r++) put_rotation.elements[r][3] = 0;
  }

  g->drop.valid = 0;
  if (places) {
    sMatrix origin;
    if (writer) {
      const sMatrix& zero = in.geometry->m[LINE_GEOMETRY_PALLET_ZERO];
      origin = translation("Origin", zero.elements[0][3], zero.elements[1][3], zero.elements[2][3]);
      // Alignment 1 moves the origin by the difference of the widths: a place 1200 wide with a
      // pallet of 1000 shifts X by 200.
      if (atol_text(field(in.destination, "Alignment:")) == 1)
        origin.elements[0][3] +=
            atol_text(field(in.destination, "Width_X:")) - atol_text(field(&g->plan->base, "Side_X:"));
    } else {
      origin = translation("Origin", in.put.elements[0][3], in.put.elements[1][3], in.put.elements[2][3]);
      add_layer_extras(g, &origin);
    }
    g->drop = matrix_operate("From Zero", &origin, &place->final[CORNER_MIDDLE]);
    g->drop = matrix_operate("From Zero", &g->drop, &put_rotation);
  }

  // Must run before the drop is joined with the tool below, because these corrections change
  // g->tool. Types without a case need none.
  switch (g->tool_type) {
    case TOOL_SYMETRIC_ROW: adjust_symetric_row(in, g); break;
    case TOOL_VARIABLE_Y: adjust_variable_y(variant, in, g); break;
    case TOOL_DUAL_Y:
      if (writer) adjust_dual_y(g);
      break;
    default: break;
  }

  if (places && g->tool.valid) {
    const sMatrix ta = writer && g->offs.valid ? matrix_operate("A Offs", &g->offs, &g->tool) : g->tool;
    g->drop = matrix_holding_tool("FPLACE", &g->drop, &ta);
  }
  if (Win_Ongo != nullptr && Win_Ongo->Trans != nullptr) Win_Ongo->Trans->Checked = false;
  // Comes after the last change to both matrices, since the rotations are worked out from the
  // finished elements.
  if (g->drop.valid) matrix_calculate_and_fill_Rotations(&g->drop);
  if (g->pick.valid) matrix_calculate_and_fill_Rotations(&g->pick);
  trace_job_matrix("Drop", g->drop);
  trace_job_matrix("Pick", g->pick);

  // The locations are already filled in when a mask fails, so callers have to go by the result and
  // not by what the record holds.
  if (!step_tool_masks(place, g->align, &g->pick_mask, &g->place_mask)) return fail("Tool Mask ?", -1);
  return 0;
}

// The locations are computed only after successful lookups; otherwise the lookup's own result is
// handed back.
int compute_step_geometry(int variant, const sJob_Inputs& in, int layer, int place, sStep_Geometry* g) {
  const int r = step_geometry_lookups(variant, in, layer, place, g);
  return r != 0 ? r : step_geometry_locations(variant, in, g);
}
