// The pallet plan: one pattern computed for one palletising line, layer by
// layer, with paper sheets, heights, picks and totals. A plan holds a whole
// pallet base item, 10 layer definitions and 10 layers, each of 40 places
// (about 3.7 MB): plans live in program-lifetime records, never on the stack.
#pragma once

#include "app/pallet_design/layer_places.h"
#include "shared/store_item.h"

constexpr int PALL_MAX_LAYERS = 10;
constexpr int PALL_MAX_DEFINITIONS = 10;
constexpr int PALL_PATTERN_VALUES = 500;

struct sLayer_Paper {
  int paper;        // non-zero: a sheet goes under this layer
  double z_offset;  // paper thickness under this layer (this sheet and all below)
};

struct sPall_Plan {
  char name[ITEM_TEXT_SIZE];
  sUser base;
  float pattern_values[PALL_PATTERN_VALUES];
  int paper_mode;  // 0, 'Y' or 'L'
  int paper_first;
  int paper_every;
  float paper_thickness;
  int max_layer_boxes;
  int bring_base;
  int paper_layers;
  int total_boxes;
  int layer_count;
  int total_places;
  double boxes_per_place;
  sLayer_Paper layer_paper[PALL_MAX_LAYERS];
  sPall_Layer definitions[PALL_MAX_DEFINITIONS];
  sPall_Layer layers[PALL_MAX_LAYERS];
  double lip_offset[PALL_MAX_LAYERS];
  int definition_index[PALL_MAX_LAYERS];
  double extra_x[PALL_MAX_LAYERS], extra_y[PALL_MAX_LAYERS], extra_z[PALL_MAX_LAYERS];
};

// Rebuilds the plan from the pattern; robot selects the robot's shifts
// (-1: none). 0, or -1 when the pattern's pallet base is missing.
int compute_pall_plan(sUser* pattern, sPall_Plan* plan, int robot);
// The same for a plan of fresh zeroed memory that nothing has written yet:
// the clear is left out, so that the pages the plan leaves empty are never
// touched (the clear reads every page of the 3.7 MB, a fault at each).
int compute_fresh_pall_plan(sUser* pattern, sPall_Plan* plan, int robot);
// Totals over the layers the product really uses ("Layers:" of the product).
void sum_pall_plan_totals(int line, sUser* pattern, sPall_Plan* plan, sUser* product);
