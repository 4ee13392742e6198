/*
 * Turns the places in the item lists into transforms and writes the finished part places of a
 * container or tray to a result list. A build empties its buffers, converts item list 0 into
 * generic_offsets[0], then either copies that list to the result or, when the item names a
 * sub-container, loads that item's places through item list 1 into generic_offsets[1] and
 * multiplies the two. Item list 0 must therefore be filled before a build starts. Both builds use
 * generic_offsets[0] and [1] as working space, so each overwrites what the other left there.
 */
#include "app/pick_place/generic_offsets.h"

#include <cstdlib>

#include "app/pick_place/arrange_placement.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"

S0buffer generic_offsets[3] = {heap_buffer("Example", sizeof(sMatrix), 0),
                               heap_buffer("Example", sizeof(sMatrix), 0),
                               heap_buffer("Example", sizeof(sMatrix), 0)};
S0buffer generic_offset_template = heap_buffer("Example", sizeof(sMatrix), 0);
S0buffer tray_place_positions = heap_buffer("Example", sizeof(sMatrix), 0);

namespace {

constexpr int X_FIELD = 0, Y_FIELD = 1, RZ_FIELD = 3;
constexpr int SUB_GENERIC_FIELD = 2;  // "Sub_generic:"
constexpr int SUB_TRAY_FIELD = 0;     // "Sub_Tray:"

char message[TEXT_SIZE];

void tell_engineer(const char* text) {
  trace_text(text);
  flash_message(text);
}

// A buffer without storage gets the template's header with the Extras
// capacity of this moment; every buffer is then made empty. Its storage is
// kept from build to build: nothing reads a record beyond the count, and
// fresh storage for 5,000 transforms costs a page fault per 4 KB written.
void ready_offsets(S0buffer* buf) {
  if (buf->data == nullptr) {
    // The template only lends its header: it gets a capacity but no storage here, so the copy
    // below does not make two buffers share one block.
    generic_offset_template.capacity = extras_capacity();
    *buf = generic_offset_template;
  }
  quick_allocate_buffer(buf);
}

// Reports a full list once per build instead of once per record. With 320 places and a list of
// 300, the first 300 stay and the message counts 20 as not kept.
void tell_cut(const char* what, int dropped, const S0buffer& buf) {
  if (dropped <= 0) return;
  format_text(message, sizeof message, "%d %s not kept: the list holds %d", dropped, what,
              buf.capacity);
  tell_engineer(message);
}

// Every product outer x inner, outer-major, into the result list.
void combine(S0buffer* result, const char* what) {
  int dropped = 0;
  for (int i = 0; i < num_in_buffer(&generic_offsets[0]); i++) {
    const auto* outer = static_cast<const sMatrix*>(position_in_buffer(&generic_offsets[0], i));
    for (int j = 0; j < num_in_buffer(&generic_offsets[1]); j++) {
      const auto* inner = static_cast<const sMatrix*>(position_in_buffer(&generic_offsets[1], j));
      // The inner place is read in the outer place's frame: an outer offset at (100, 0) turned 90
      // about z carries an inner offset at (10, 0) to (100, 10). An empty inner list gives no
      // products at all.
      const sMatrix product = matrix_operate("FCO", outer, inner);
      if (add_to_buffer(result, &product) != 0) dropped++;
    }
  }
  tell_cut(what, dropped, *result);
}

// The container offsets unchanged, each traced "waz 0".
void copy_outer(S0buffer* result, const char* what) {
  int dropped = 0;
  for (int i = 0; i < num_in_buffer(&generic_offsets[0]); i++) {
    const auto* outer = static_cast<const sMatrix*>(position_in_buffer(&generic_offsets[0], i));
    trace_offset("waz 0", *outer);
    if (add_to_buffer(result, outer) != 0) dropped++;
  }
  tell_cut(what, dropped, *result);
}

// The sub-container's list into item list 1 and generic_offsets[1]; 0 when
// the named item exists (its file may still give no places), else -1.
int load_sub_offsets(int group, const char* name, const char* key) {
  // Only one level is followed: the sub-container's places are used, but a sub-container named by
  // that item in turn is not looked up.
  const sUser* sub = get_item_by_name(group, name);
  if (sub == nullptr) {
    format_text(message, sizeof message, "%s %s names no item: no places", key, name);
    tell_engineer(message);
    return -1;
  }
  ready_item_list(1);
  if (load_item_lists(1, group, sub->Name) < 0) {
    format_text(message, sizeof message, "%s %s: its item file cannot be read", key, sub->Name);
    tell_engineer(message);
  }
  // Reads item list 1, so it has to come after the load above.
  make_generic_offsets(1);
  return 0;
}

}  // namespace

void trace_offset(const char* label, const sMatrix& offset) {
  if (!ongo_trace_on) return;
  sMatrix copy = offset;
  matrix_calculate_and_fill_Rotations(&copy);
  // Column 3 of the first three rows is the translation; the angles are read from
  // MATRIX_WORLD_COLUMN of the copy.
  const auto& e = copy.elements;
  tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", label, e[0][3], e[1][3], e[2][3],
         e[0][MATRIX_WORLD_COLUMN], e[1][MATRIX_WORLD_COLUMN], e[2][MATRIX_WORLD_COLUMN]);
}

int make_generic_offsets(int n) {
  // Index 2 is refused because generic_offsets[2] is a result, with no item list behind it.
  if (n < 0 || n > 1) return 0;
  S0buffer* offsets = &generic_offsets[n];
  // Covers a call made before any build has set the buffer up; after ready_offsets the capacity is
  // already there.
  if (offsets->capacity == 0) {
    generic_offset_template.capacity = extras_capacity();
    *offsets = generic_offset_template;
  }
  quick_allocate_buffer(offsets);
  S0buffer* list = &item_list_buffers[n];
  int dropped = 0;
  for (int i = 0; i < num_in_buffer(list); i++) {
    const auto* record = static_cast<const sUser*>(position_in_buffer(list, i));
    // atof yields 0 for an empty or non-numeric field, so such a record still gives an offset
    // instead of being skipped.
    const double x = std::atof(record->param_slots[X_FIELD].value);
    const double y = std::atof(record->param_slots[Y_FIELD].value);
    const double rz = std::atof(record->param_slots[RZ_FIELD].value);
    const sMatrix offset = matrix_make_transform_from_coords("generic Offset", x, y, 0, 0, 0, rz);
    trace_offset("tofz ", offset);
    if (add_to_buffer(offsets, &offset) != 0) dropped++;
  }
  tell_cut("offsets", dropped, *offsets);
  return 0;
}

int build_generic_offsets(sUser* item) {
  // The result list is emptied before the sub-container is looked up, so a name that matches no
  // item leaves no places rather than those of the previous build.
  for (S0buffer& buf : generic_offsets) ready_offsets(&buf);
  make_generic_offsets(0);
  const char* sub = item ? item->param_slots[SUB_GENERIC_FIELD].value : "";
  if (sub[0] != 0) {
    if (load_sub_offsets(GRP_GENERICS, sub, "Sub_generic:") != 0) return 0;
    combine(&generic_offsets[2], "part offsets");
  } else {
    copy_outer(&generic_offsets[2], "part offsets");
  }
  return 0;
}

int make_tray_positions(sUser* tray) {
  // generic_offsets[2] is left out on purpose of the tray build: it keeps the part offsets of the
  // last generics build, while [0] and [1] are refilled.
  ready_offsets(&generic_offsets[0]);
  ready_offsets(&generic_offsets[1]);
  ready_offsets(&tray_place_positions);
  make_generic_offsets(0);
  const char* sub = tray ? tray->param_slots[SUB_TRAY_FIELD].value : "";
  if (sub[0] != 0) {
    if (load_sub_offsets(GRP_TRAYS, sub, "Sub_Tray:") != 0) return 0;
    combine(&tray_place_positions, "place positions");
  } else {
    copy_outer(&tray_place_positions, "place positions");
  }
  return 0;
}
