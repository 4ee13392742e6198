// Box locations of a layer: the place rows of one pattern layout turned into
// a computed layer, with the five locations of every placed box group on the
// pallet; the reader of the old text form of a layer; and the conversion of
// old pattern items from layer texts into layer rows and layout tables.
#pragma once

#include "shared/matrix.h"
#include "shared/store_item.h"

constexpr int PALL_MAX_PLACES = 40;
constexpr int PALL_PLACE_TEXT_SIZE = 120;
constexpr int PALL_FRAMES = 5;

// Corner codes of a layout and of a box group; the group's middle is 4.
constexpr int CORNER_ORIGIN = 0;
constexpr int CORNER_X = 1;
constexpr int CORNER_Y = 2;
constexpr int CORNER_XY = 3;
constexpr int CORNER_MIDDLE = 4;

// Cycle types of a place: bit 0 picks, bit 1 places.
constexpr int CYCLE_IDLE = 0;
constexpr int CYCLE_PICK = 1;
constexpr int CYCLE_PLACE = 2;
constexpr int CYCLE_PICK_AND_PLACE = 3;

// Cells of a "Layout:" row.
constexpr int LAYOUT_COL_ID = 0;
constexpr int LAYOUT_COL_CYCLE = 1;
constexpr int LAYOUT_COL_ALIGN = 2;
constexpr int LAYOUT_COL_BOXS_X = 3;
constexpr int LAYOUT_COL_BOXS_Y = 4;
constexpr int LAYOUT_COL_ROT = 5;
constexpr int LAYOUT_COL_RELATIVE = 6;
constexpr int LAYOUT_COL_CON_PNT = 7;
constexpr int LAYOUT_COL_PLUS_X = 8;
constexpr int LAYOUT_COL_PLUS_Y = 9;
constexpr int LAYOUT_COL_PLUS_Z = 10;
constexpr int LAYOUT_COL_PATH = 11;
constexpr int LAYOUT_COL_Y_PLACED = 12;
constexpr int LAYOUT_COL_INDEX = 13;
constexpr int LAYOUT_COLUMNS = 14;

// One robot cycle of a layer.
struct sPall_Place {
  int cycle_type;
  int index;
  int boxes_y;
  int boxes_x;
  int y_placed;
  int pick_boxes;
  int rotation;
  char relative_to[PALL_PLACE_TEXT_SIZE];
  int connection_point;
  int plus_x, plus_y, plus_z;
  int relative_place;
  sMatrix loc_base;
  sMatrix final[PALL_FRAMES];
  char path[PALL_PLACE_TEXT_SIZE];
  char align_name[PALL_PLACE_TEXT_SIZE];
  sUser* align;
  int align_rotation;
  int align_sub_line;
  int pick_x, pick_y;
  int next_pick_x, next_pick_y;
  int pick_start;
  // Also known as `grip_footprint`.
  double box_dx, box_dy;
};

// One computed layer.
struct sPall_Layer {
  int has_order;
  int place_count;
  int box_count;
  int adjust_x, adjust_y;
  sPall_Place places[PALL_MAX_PLACES];
  sMatrix pallet_frames[PALL_FRAMES];
  double z_base;
  double box_x, box_y, box_z;
  int xz_swapped;
  int next_xz_swapped;
  double side_x, side_y;
  double min_x, max_x, min_y, max_y;
  double width_x, width_y;
};

// The cycle-type texts "Idle", "Pick", "Place", "Pick_And_Place" (language
// block "EDIT_PAL").
extern sLangText Types_Cycle[4];

// n and m of a "Pall_Layers:" text n or n,m, each held to 0..500.
void pall_layers_counts(const char* text, int* n, int* m);

// Computes layout l (0-based) of the pattern from its "Layout:" table slot
// into the layer record in place; robot selects the robot's shift of
// "Robot_Adjust:" (-1: none). Both computations take a record that is all
// zero or holds an earlier computed layer, and leave its places beyond the
// count all zero.
sPall_Layer* compute_layer_places(sPall_Layer* layer, sUser* pattern, s1P* table, int l,
                                  int robot);
// Computes a layer from its old text form.
sPall_Layer* compute_layer_places_v2(sPall_Layer* layer, sUser* pattern, const char* text);
// Converts the "Layer[%d]:" texts of an old pattern item being loaded into
// "Layers:" rows and "Layout:" tables. 0 when done; -1 when the item was
// refused (it then stays as it was).
int rebuild_old_layer_rows(sUser* item);

// How far a layout may reach beyond each pallet edge, mm: "Opt_spill:" of
// the pattern's optimise item (the only one of its group, else the one its
// "Optimise:" names), 0 without one. The layout generator's spill.
double pattern_overhang(sUser* pattern);
// The first fault of a computed layout l (0-based) of the pattern, told in
// message as "Layout <l + 1> Place <n>: <reason>": a place whose "Y Align"
// names no align item (a missing path is the job's to tell), whose
// "Relative To" names no
// earlier place, whose group reaches beyond the pallet by more than
// overhang, or whose group overlaps an earlier group of the layout. 0 when
// it has none, else -1.
int check_layer_places(const sPall_Layer* layer, int l, double overhang, char* message, int size);
// The same for every layout the pattern's "Pall_Layers:" counts, after its
// pallet base ("Base: <name> Not Found"). 0, or -1 with the first fault in
// message.
int check_pattern_places(sUser* pattern, int robot, char* message, int size);
// Moves the places of a computed layer that start from a pallet corner so
// that the layer stands in the middle of its pallet: their "Plus X (mm)" and
// "Plus Y (mm)" cells of the layout's table grow by the shift, cut toward
// zero; the places set against them follow.
void centre_layout_rows(s1P* table, const sPall_Layer* layer);
