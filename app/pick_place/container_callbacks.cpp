// The store callbacks of the containers (group generics) and trays (group
// trays): old items take their spacing from the "Space:" line they were
// written with and are written back when they load; a recalculation reads
// the item into an arrangement record and builds its frames; the group's
// buttons run the arrangement pass and rebuild the item's place list.
#include <cstddef>
#include <cstdlib>

#include "app/pick_place/arrange_layout.h"
#include "app/pick_place/arrange_pass.h"
#include "app/pick_place/generic_offsets.h"
#include "app/pick_place/pp_store.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/group_callbacks.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

namespace {

// Items written before this set-up version kept one "Space:" for both gaps.
constexpr double SPACE_SPLIT_VERSION = 1.2651;

constexpr double sArrange_Layout::*generic_values[] = {
    &sArrange_Layout::Title,       &sArrange_Layout::Robot_Job,  &sArrange_Layout::Sub_generic,
    &sArrange_Layout::Base,        &sArrange_Layout::generic_XX, &sArrange_Layout::generic_YY,
    &sArrange_Layout::Part_XX,     &sArrange_Layout::Part_YY,    &sArrange_Layout::Part_Two_XX,
    &sArrange_Layout::Rim_Space,   &sArrange_Layout::Space_XX,   &sArrange_Layout::Space_YY,
    &sArrange_Layout::Avoid_Corners,
};

constexpr double sTray_Layout::*tray_values[] = {
    &sTray_Layout::Sub_Tray,    &sTray_Layout::Base,      &sTray_Layout::Tray_XX,
    &sTray_Layout::Tray_YY,     &sTray_Layout::Part_XX,   &sTray_Layout::Part_YY,
    &sTray_Layout::Part_Two_XX, &sTray_Layout::Rim_Space, &sTray_Layout::Space_XX,
    &sTray_Layout::Space_YY,    &sTray_Layout::Avoid_Corners,
};

// What tells the two stores apart.
template <class Layout, size_t N>
struct Container_Store {
  int group;
  double Layout::*const (&values)[N];
  int link_slot;      // "Sub_generic:" or "Sub_Tray:"
  int space_xx_slot;  // "Space_XX:"; "Space_YY:" follows it
  int (*build_places)(sUser* item);
  S0buffer* places;   // the store's output place list
};

// Value k of the record is slot k's text read as atof reads it.
template <class Layout, size_t N>
void read_values(const Container_Store<Layout, N>& store, const sUser* item, Layout& record) {
  for (size_t k = 0; k < N; k++) record.*store.values[k] = std::atof(item->param_slots[k].value);
}

template <class Layout, size_t N>
void migrate(const Container_Store<Layout, N>& store, sUser* item) {
  if (!(item->Setup_Version < SPACE_SPLIT_VERSION)) return;
  if (const char* space = getshoot("Space:")) {
    char value[SLOT_VALUE_SIZE];
    str_set(value, space, sizeof value);
    str_set(item->param_slots[store.space_xx_slot].value, value, SLOT_VALUE_SIZE);
    str_set(item->param_slots[store.space_xx_slot + 1].value, value, SLOT_VALUE_SIZE);
    trace_pair("SP X", value);
  }
  trace_pair("RESAVED", item->Name);
  save_migrated_item(store.group, item);
}

template <class Layout, size_t N>
long container_event(const Container_Store<Layout, N>& store, const char* text, long code,
                     sUser* item) {
  if (item == nullptr) return 0;
  if (code & GUI_LOADED) migrate(store, item);
  if (!(code & (GUI_CALC | GUI_BUTTON))) return 0;

  Layout own{};
  read_values(store, item, own);
  Layout sub = own;
  bool sub_chosen = false;
  const char* link = item->param_slots[store.link_slot].value;
  if (link[0] != 0)
    if (const sUser* named = get_item_by_name(store.group, link)) {
      read_values(store, named, sub);
      sub_chosen = true;
    }
  apply_part_width_rule(own);
  build_container_frames(own);
  if (!(code & GUI_BUTTON)) return 0;

  if (text != nullptr && strings_compare(text, "Optimise:")) arrange_parts_pass(own, 3);
  if (text != nullptr && strings_compare(text, "Arrange:")) arrange_parts_pass(own, 1);
  store.build_places(item);
  if (ongo_trace_on) trace_number("OBKS", num_in_buffer(store.places));
  Layout& chosen = sub_chosen ? sub : own;
  apply_part_width_rule(chosen);
  trace_part_widths(chosen);
  return 0;
}

const Container_Store<sArrange_Layout, 13> generics_store{
    GRP_GENERICS, generic_values, 2, 10, build_generic_offsets, &generic_offsets[2]};
const Container_Store<sTray_Layout, 11> trays_store{
    GRP_TRAYS, tray_values, 0, 8, make_tray_positions, &tray_place_positions};

}  // namespace

long generics_Gui_FN(const char* text, long code, sUser* item) {
  return container_event(generics_store, text, code, item);
}

long trays_Gui_FN(const char* text, long code, sUser* item) {
  return container_event(trays_store, text, code, item);
}
