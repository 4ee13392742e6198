#include "app/pick_place/arrange_pass.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/pick_place/arrange_placement.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/object_paths.h"

sUser zero_item;
sArrange_Result arrange_result;

namespace {

constexpr int REFINE_STEPS = 50;
constexpr double REFINE_STEP = 0.1;
constexpr int LIST_FIELDS = 4;  // "X:", "Y:", "Z:", "RZ:"
// An item of the list is its header and its four list slots; the rest of
// the record is never written, so fresh storage stays untouched there.
constexpr size_t WRITTEN_BYTES = offsetof(sUser, param_slots) + LIST_FIELDS * sizeof(s1P);

char message[TEXT_SIZE];

void tell_engineer(const char* text) {
  trace_text(text);
  flash_message(text);
}

// A count in extended precision: 1 when it lies in the int range (or is not
// finite, which gives 0), else 0.
int extended_count(long double numerator, long double pitch, int* count) {
  const long double q = numerator / pitch;
  if (!std::isfinite(q)) {
    *count = 0;
    return 1;
  }
  const long double t = std::trunc(q);
  if (t > static_cast<long double>(INT_MAX) || t < static_cast<long double>(INT_MIN)) return 0;
  *count = static_cast<int>(t);
  return 1;
}

// n parts and the n - 1 gaps between them fit in the length less its two
// rims, with the tolerance the placement allows at a wall: a part that fits
// exactly is a place. (The gap after the last part is no part of the fit.)
long double fit_numerator(double length, double rim, double gap) {
  return static_cast<long double>(length) - 2.0L * rim + gap + ARRANGE_WALL_TOLERANCE;
}

template <class Layout>
int counts(const Layout& l, int* columns, int* rows) {
  int c = 0, r = 0;
  if (!extended_count(fit_numerator(container_xx(l), l.Rim_Space, l.Space_XX),
                      static_cast<long double>(l.part_xx_used) + l.Space_XX, &c) ||
      !extended_count(fit_numerator(container_yy(l), l.Rim_Space, l.Space_YY),
                      static_cast<long double>(l.Part_YY) + l.Space_YY, &r))
    return -1;
  *columns = c;
  *rows = r;
  return 0;
}

int* accepted_of(const sArrange_Layout&) { return &arrange_positions_accepted; }
int* accepted_of(const sTray_Layout&) { return &tray_arrange_positions_accepted; }
S0buffer* positions_of(const sArrange_Layout&) { return &arrange_positions; }
S0buffer* positions_of(const sTray_Layout&) { return &tray_split_places; }

// Appends one place as a record that reads as a copy of zero_item with the
// four texts in its first slots; only the header and those slots are
// written. 1 when the list is full.
int add_place_item(S0buffer* list, const sMatrix& place) {
  if (list->data == nullptr || list->count >= list->capacity || list->write_index < 0 ||
      list->write_index >= list->capacity)
    return 1;
  char* at = list->data + static_cast<size_t>(list->write_index) * list->record_length;
  std::memcpy(at, &zero_item, WRITTEN_BYTES);
  sUser* item = reinterpret_cast<sUser*>(at);
  const double values[LIST_FIELDS] = {place.elements[0][3], place.elements[1][3],
                                      place.elements[2][3], place.elements[2][MATRIX_WORLD_COLUMN]};
  for (int k = 0; k < LIST_FIELDS; k++)
    snprintf(item->param_slots[k].value, SLOT_VALUE_SIZE, "%6.3f", values[k]);
  list->write_index = list->write_index + 1 == list->capacity ? 0 : list->write_index + 1;
  list->count++;
  list->changed |= 1;
  return 0;
}

// Item list 0 gets the Extras capacity and fresh storage on every pass, so
// that every record reads as a copy of zero_item wherever it is not written.
// With no positions it is left empty.
void fill_item_list_0(S0buffer* positions) {
  S0buffer* list = &item_list_buffers[0];
  ready_item_list(0);
  allocate_buffer(list);
  quick_allocate_buffer(list);
  for (int i = 0; positions != nullptr && i < num_in_buffer(positions); i++)
    add_place_item(list, *static_cast<const sMatrix*>(position_in_buffer(positions, i)));
}

template <class Layout>
int pass(Layout layout, int block_count) {
  int columns = 0, rows = 0;
  arrange_result = sArrange_Result{};
  if (counts(layout, &columns, &rows) != 0) {
    // Its conversion to an int was undefined, and no search could end.
    arrange_result.refused = 1;
    fill_item_list_0(nullptr);
    tell_engineer("Arrangement refused: the container holds more rows or columns than can be counted");
    return 0;
  }
  const int* accepted = accepted_of(layout);
  int best_rows = 0, best_columns = 0, best = 0;
  for (int r = 0; r <= rows; r++) {
    for (int c = 0; c <= columns; c++) {
      arrange_parts_split(layout, r, c, block_count);
      arrange_result.splits++;
      if (*accepted > best) {
        best = *accepted;
        best_rows = r;
        best_columns = c;
      }
    }
  }
  Layout kept = layout;
  if (ongo_trace_on) trace_number("Total Things", best);
  for (int step = 0; step < REFINE_STEPS; step++) {
    layout.Rim_Space += REFINE_STEP;
    layout.Space_XX += REFINE_STEP;
    layout.Space_YY += REFINE_STEP;
    arrange_parts_split(layout, best_rows, best_columns, block_count);
    arrange_result.splits++;
    if (*accepted < best) break;
    kept = layout;
    if (ongo_trace_on) trace_number("Better", step);
  }
  arrange_parts_split(kept, best_rows, best_columns, block_count);
  arrange_result.splits++;
  S0buffer* positions = positions_of(kept);
  fill_item_list_0(positions);
  arrange_result.rows = best_rows;
  arrange_result.columns = best_columns;
  arrange_result.Rim_Space = kept.Rim_Space;
  arrange_result.Space_XX = kept.Space_XX;
  arrange_result.Space_YY = kept.Space_YY;
  arrange_result.places = *accepted;
  arrange_result.not_kept = *accepted - num_in_buffer(&item_list_buffers[0]);
  if (arrange_result.not_kept > 0) {
    format_text(message, sizeof message, "%d of %d places not kept: \"Extras:\" allows %d",
                arrange_result.not_kept, arrange_result.places, item_list_buffers[0].capacity);
    tell_engineer(message);
  }
  return 0;
}

}  // namespace

int arrange_parts_pass(sArrange_Layout layout, int block_count) { return pass(layout, block_count); }
int arrange_parts_pass(sTray_Layout layout, int block_count) { return pass(layout, block_count); }
int arrange_counts(const sArrange_Layout& layout, int* columns, int* rows) {
  return counts(layout, columns, rows);
}
int arrange_counts(const sTray_Layout& layout, int* columns, int* rows) {
  return counts(layout, columns, rows);
}
