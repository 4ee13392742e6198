/*
 * Turns a pattern item and its pallet base into a plan of the whole pallet: paper sheets, layer
 * heights, picks and totals. Each layout is computed once into the definitions and then copied
 * into the layers that name it. The steps build on each other: the base gives the paper thickness,
 * the layer count bounds the paper, and picks are grouped in every layer before they are chained.
 * Several values are added up in place, so the plan must read as zero at the start. The totals can
 * later be summed again for a product that uses fewer layers.
 */
#include "app/pallet_design/pallet_plan.h"

#include <cstdlib>
#include <cstring>

#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "shared/text_utils.h"

namespace {

constexpr int PRODUCT_FIELD_LAYERS = 5;

// Messages are formatted here, not in the shared scratch text, which the
// trace and the message line they go to use for their own lines.
char message[TEXT_SIZE];

int comma_word_int(const char* text, int n) {
  char copy[TEXT_SIZE];
  str_set(copy, text, TEXT_SIZE);
  return atol_text(nth_comma_string(copy, n));
}

// A sheet under layer v lifts it and every layer above it.
void add_paper(sPall_Plan* plan, int v) {
  plan->paper_layers++;
  for (int k = v; k < plan->layer_count; k++) plan->layer_paper[k].z_offset += plan->paper_thickness;
}

void plan_paper(sPall_Plan* plan, const char* use_paper) {
  plan->paper_mode = 0;
  plan->paper_thickness = static_cast<float>(std::atof(item_field_value(&plan->base, BASE_FIELD_PAPER_THICKNESS)));
  const char w0 = use_paper[0];
  if (w0 == 'Y' || w0 == 'y') {
    plan->paper_mode = 'Y';
    plan->paper_first = comma_word_int(use_paper, 1);
    const int every = comma_word_int(use_paper, 2);
    // A step below 1 would keep the loop below from ending.
    plan->paper_every = every >= 1 ? every : 1;
    // With first 1, every 2 and five layers, sheets go under layers 1 and 3: layers 1 and 2 rise
    // by one thickness, 3 and 4 by two.
    for (int v = plan->paper_first > 0 ? plan->paper_first : 0; v < plan->layer_count;
         v += plan->paper_every) {
      plan->layer_paper[v].paper = 1;
      add_paper(plan, v);
    }
  } else if (w0 == 'L' || w0 == 'l') {
    plan->paper_mode = 'L';
    for (int t = 0; t < plan->layer_count; t++) {
      plan->layer_paper[t].paper = comma_word_int(use_paper, t + 1);
      // Any non-zero word counts as one sheet, whatever its value.
      if (plan->layer_paper[t].paper) add_paper(plan, t);
    }
  }
}

// Merges runs of plain picks into the pick that starts them.
void group_picks(sPall_Layer* layer) {
  for (int p = 0; p < layer->place_count; p++) {
    sPall_Place* place = &layer->places[p];
    if (!(place->cycle_type & CYCLE_PICK)) continue;
    place->pick_start = 1;
    place->pick_x = place->boxes_x;
    place->pick_y = place->boxes_y;
    // A pick with further cycle bits stands alone: it takes in no followers, and it ends a run
    // before it.
    if (place->cycle_type != CYCLE_PICK) continue;
    // A run with boxes_y 1, 3 and 2 becomes one pick with pick_y 3, while pick_x stays that of its
    // first place. Moving p on keeps the merged places from starting picks.
    while (p + 1 < layer->place_count && layer->places[p + 1].cycle_type == CYCLE_PICK) {
      p++;
      if (layer->places[p].boxes_y > place->pick_y) place->pick_y = layer->places[p].boxes_y;
    }
  }
}

// Every pick learns the size of the pick after it; the last of the pallet
// that of the first place of layer 0.
void chain_next_picks(sPall_Plan* plan) {
  if (plan->layer_count < 1) return;
  const sPall_Place* r = &plan->layers[0].places[0];
  // Going backwards, r is the pick that follows the current one, across layer borders too.
  for (int k = plan->layer_count - 1; k >= 0; k--) {
    sPall_Layer* layer = &plan->layers[k];
    for (int p = layer->place_count - 1; p >= 0; p--) {
      sPall_Place* place = &layer->places[p];
      if (!place->pick_start) continue;
      const int x = r->pick_x, y = r->pick_y;
      place->next_pick_x = x;
      place->next_pick_y = y;
      r = place;
    }
  }
}

}  // namespace

int compute_fresh_pall_plan(sUser* pattern, sPall_Plan* plan, int robot) {
  sUser* base = get_item_by_name(GRP_PALL_BASE, item_field_value(pattern, PAT_FIELD_BASE));
  if (base == nullptr) {
    trace_label("HWOP _FAIL");
    return -1;
  }
  str_set(plan->name, pattern->Name, ITEM_TEXT_SIZE);
  // The copy must be in place before plan_paper, which reads the paper thickness from it.
  copy_pages(&plan->base, base, sizeof plan->base);
  repoint_item(&plan->base);
  plan->bring_base = is_switch_on(item_field_value(&plan->base, BASE_FIELD_BRING_BASE)) ? 1 : 0;
  for (int f = 0; f < PAT_FIELD_COUNT; f++)
    plan->pattern_values[f] = static_cast<float>(std::atof(item_field_value(pattern, f)));
  s1P* rows = item_slot(pattern, PAT_FIELD_LAYERS);
  const int row_count = table_row_count(rows);
  int count = pattern->layer_count < row_count ? pattern->layer_count : row_count;
  // The smaller count wins, held to 0..10: 12 layers with 14 rows give 10.
  plan->layer_count = count < 0 ? 0 : (count > PALL_MAX_LAYERS ? PALL_MAX_LAYERS : count);
  plan_paper(plan, item_field_value(pattern, PAT_FIELD_USE_PAPER));
  const double lip = std::atof(item_field_value(pattern, PAT_FIELD_BOX_LIP_Z));
  // Counts the sheets under lower layers, not the layer's own: a lip of 5 with sheets under layers
  // 0 and 2 gives offsets 0, 5, 5, 10.
  for (int k = 0, below = 0; k < plan->layer_count; k++) {
    plan->lip_offset[k] = lip * below;
    if (plan->layer_paper[k].paper) below++;
  }
  int n, m;
  pall_layers_counts(item_field_value(pattern, PAT_FIELD_PALL_LAYERS), &n, &m);
  const int definitions = n + m < PALL_MAX_DEFINITIONS ? n + m : PALL_MAX_DEFINITIONS;
  for (int l = 0; l < definitions; l++) {
    // Computed in place: the definition reads as zero.
    compute_layer_places(&plan->definitions[l], pattern, pattern_layout_table(pattern, l + 1), l,
                         robot);
  }
  float h = 0;
  for (int k = 0; k < plan->layer_count; k++) {
    const sBLine* row = table_row(rows, k);
    // Same_As counts from 1, definitions from 0; a missing row or a value of 0 takes the first
    // layout.
    int d = row ? atol_text(bline_cell(row, LAYERS_COL_SAME_AS)) - 1 : 0;
    if (d < 0) d = 0;
    // A layout the pattern does not have leaves the layer empty (one above
    // the plan's ten is never looked up), and the engineer is told.
    if (d >= definitions) {
      format_text(message, TEXT_SIZE, "Pattern %s Layer %d: Same_As %d Beyond %d Layouts, Layer Empty",
                  pattern->Name, k + 1, d + 1, definitions);
      trace_text(message);
      flash_message(message);
    }
    plan->definition_index[k] = d < PALL_MAX_DEFINITIONS ? d : 0;
    if (row) {
      plan->extra_x[k] = std::atof(bline_cell(row, LAYERS_COL_EXTRA_X));
      plan->extra_y[k] = std::atof(bline_cell(row, LAYERS_COL_EXTRA_Y));
      plan->extra_z[k] = std::atof(bline_cell(row, LAYERS_COL_EXTRA_Z));
    }
    sPall_Layer* layer = &plan->layers[k];
    if (d < PALL_MAX_DEFINITIONS) copy_pages(layer, &plan->definitions[d], sizeof *layer);
    // Set after the copy, which overwrites the whole layer. Box heights of 200 and 250 put the
    // layers at 0, 200 and 450; paper and extra_z are not included.
    layer->z_base = h;
    h = static_cast<float>(h + layer->box_z);
    if (layer->box_count > plan->max_layer_boxes) plan->max_layer_boxes = layer->box_count;
    plan->total_boxes += layer->box_count;
    plan->total_places += layer->place_count;
  }
  // Runs once all layers are filled, as each looks at the one above; the top layer looks at layer
  // 0.
  for (int k = 0; k < plan->layer_count; k++)
    plan->layers[k].next_xz_swapped =
        plan->layers[k + 1 < plan->layer_count ? k + 1 : 0].xz_swapped;
  if (plan->total_places != 0)
    plan->boxes_per_place = static_cast<double>(plan->total_boxes) / plan->total_places;
  for (int k = 0; k < plan->layer_count; k++) group_picks(&plan->layers[k]);
  chain_next_picks(plan);
  return 0;
}

int compute_pall_plan(sUser* pattern, sPall_Plan* plan, int robot) {
  // Without the clear, a rebuild would add to the old z_offset, paper_layers and totals.
  clear_written_pages(plan, sizeof *plan);
  return compute_fresh_pall_plan(pattern, plan, robot);
}

void sum_pall_plan_totals(int, sUser* pattern, sPall_Plan* plan, sUser* product) {
  int count = table_row_count(item_slot(pattern, PAT_FIELD_LAYERS));
  const int used = atol_text(item_field_value(product, PRODUCT_FIELD_LAYERS));
  // Ten rows and a product with 6 layers sum layers 0 to 5.
  if (used < count) count = used;
  if (count > PALL_MAX_LAYERS) count = PALL_MAX_LAYERS;
  // With no layer to sum, the plan keeps the totals it had.
  if (count < 1) return;
  plan->total_boxes = plan->total_places = 0;
  for (int k = 0; k < count; k++) {
    plan->total_boxes += plan->layers[k].box_count;
    plan->total_places += plan->layers[k].place_count;
  }
}
