/*
 * Works out where each group of boxes of a pallet layer lies, and checks, centres or converts the
 * stored rows on that basis. A layer is computed in a fixed order: record cleared, box and pallet
 * sides read, pallet frames made, then the places one by one, since a place may hang on a corner
 * of an earlier one. compute_layer_places reads table rows; compute_layer_places_v2 reads old
 * bracketed texts, which rebuild_old_layer_rows turns into such rows. Texts are split into the
 * shared broke table, so each split wipes the one before, and static buffers rule out use from two
 * threads at once.
 */
#include "app/pallet_design/layer_places.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

#define OPTION(t) {t, t, nullptr, nullptr, 0, {}}
// Indexed by cycle code. The codes are also tested bit by bit with CYCLE_PICK and CYCLE_PLACE, so
// the order cannot be changed freely.
sLangText Types_Cycle[4] = {OPTION("Idle"), OPTION("Pick"), OPTION("Place"),
                            OPTION("Pick_And_Place")};
#undef OPTION

namespace {

constexpr int PALL_LAYERS_LIMIT = 500;
constexpr int OLD_LAYER_LIMIT = 100;  // layers the conversion's map holds
constexpr int OLD_ORDER_LIMIT = 100;  // entries of the 1.81 order table
constexpr int OLD_GROUP_FIELDS = 13;
constexpr int WORK_TEXT_SIZE = 900;

// The position is the corner number used for pallet_frames and for a place's final frames; frame
// 4, the centre, has no name here.
const char* const corner_names[4] = {"0", "+X", "+Y", "+XY"};

// Set when an old layer text breaks a limit of its reader.
int old_text_refused = 0;

// Messages are formatted here, not in the shared scratch text, which the
// trace and the message line they go to use for their own lines.
char message[TEXT_SIZE];

void tell_engineer(const char* text) {
  trace_text(text);
  flash_message(text);
}

int hold_layers(int v) { return v < 0 ? 0 : (v > PALL_LAYERS_LIMIT ? PALL_LAYERS_LIMIT : v); }

const char* cell_text(const sBLine* row, int c) { return row ? bline_cell(row, c) : ""; }

// "(%x) %s": the code; any other text is Pick_And_Place.
int cycle_code(const char* text) {
  if (text[0] == '(' && std::isxdigit(static_cast<unsigned char>(text[1])) && text[2] == ')')
    return get_indexed_option(text);
  // Also the result for an empty cell, and for a code of two digits such as "(10)", because the
  // third character must be the closing bracket.
  return CYCLE_PICK_AND_PLACE;
}

double pattern_number(sUser* pattern, int field) { return std::atof(item_field_value(pattern, field)); }

// Records are copied by the C library's memcpy with the size as a run-time
// value: on a 560-byte transform that is several times faster than the
// string instruction the compiler puts inline for a copy of known size.
[[gnu::noipa]] void copy_bytes(void* to, const void* from, size_t n) { std::memcpy(to, from, n); }

// Makes the record at `at` from a maker's result with no copy in between
// (a result assigned to it would be built elsewhere and copied over).
template <typename Make>
void make_at(sMatrix& at, Make make) {
  ::new (static_cast<void*>(&at)) sMatrix(make());
}

// The plane shifts of a layer: each is the unshifted transform of its name
// with the shift written into its position, the record the maker gives for
// that shift without working out a turn of nothing each time.
enum Shift_Name { SHIFT_PALLET_ORIGIN, SHIFT_PALLET_CORNER, SHIFT_GROUP_CORNER, SHIFT_NAMES };

// The position sits in the fourth column of the matrix, so writing x and y there is enough; z and
// the turn stay zero.
sMatrix move(Shift_Name name, double x, double y) {
  static const sMatrix unshifted[SHIFT_NAMES] = {
      matrix_make_transform_from_coords("Pallet Origin", 0, 0, 0, 0, 0, 0),
      matrix_make_transform_from_coords("Pallet Corner", 0, 0, 0, 0, 0, 0),
      matrix_make_transform_from_coords("Group Corner", 0, 0, 0, 0, 0, 0)};
  sMatrix m;
  copy_bytes(&m, &unshifted[name], sizeof m);
  m.elements[0][3] = x;
  m.elements[1][3] = y;
  return m;
}

// Frame 0 carries the robot's adjustment and the others are built on it, so the adjustment moves
// them all. With sides 1200 by 800 and an adjustment of 10,0 the +XY corner is at 1210,800 and the
// centre at 610,400.
void make_pallet_frames(sPall_Layer* layer) {
  sMatrix& origin = layer->pallet_frames[CORNER_ORIGIN];
  make_at(origin, [&] { return move(SHIFT_PALLET_ORIGIN, layer->adjust_x, layer->adjust_y); });
  const double sx = layer->side_x, sy = layer->side_y;
  const double at[4][2] = {{sx, 0}, {0, sy}, {sx, sy}, {sx / 2, sy / 2}};
  for (int f = 1; f < PALL_FRAMES; f++) {
    const sMatrix corner = move(SHIFT_PALLET_CORNER, at[f - 1][0], at[f - 1][1]);
    make_at(layer->pallet_frames[f],
            [&] { return matrix_operate("Pallet Frame", &origin, &corner); });
  }
}

// The slot k of the item when it has that key, or null.
const s1P* keyed_slot(sUser* item, int k, const char* key) {
  const s1P* slot = item_slot(item, k);
  // The key is compared because a field's position alone does not prove that the slot holds that
  // field.
  return slot && strcasecmp(slot->key, key) == 0 ? slot : nullptr;
}

// The pallet's sides; 0 when the pattern's base does not give them. The
// base is looked up once by the pattern's link and read by its fields; a
// pattern or base whose fields are not where their lists put them goes the
// path way, which also tells what it did not find.
int read_pallet_sides(sPall_Layer* layer, sUser* pattern) {
  const s1P* link = keyed_slot(pattern, PAT_FIELD_BASE, "Base:");
  sUser* base = link ? get_item_by_name(GRP_PALL_BASE, link->value) : nullptr;
  const s1P* x = base ? keyed_slot(base, BASE_FIELD_SIDE_X, "Side_X:") : nullptr;
  const s1P* y = base ? keyed_slot(base, BASE_FIELD_SIDE_Y, "Side_Y:") : nullptr;
  if (x && y) {
    layer->side_x = std::atof(x->value);
    layer->side_y = std::atof(y->value);
  } else {
    if (!get_obj_double(pattern, "Base:,Side_X:", &layer->side_x)) return 0;
    if (!get_obj_double(pattern, "Base:,Side_Y:", &layer->side_y)) return 0;
  }
  // The extents start inside out so that the first group placed sets them. A layer with no group
  // set down keeps them and ends with a width of -side_x.
  layer->min_x = layer->side_x;
  layer->min_y = layer->side_y;
  layer->max_x = layer->max_y = 0;
  return 1;
}

// The corner of a "Relative To" corner part, or -1.
int corner_code(const char* c) {
  for (int k = 0; k < 4; k++)
    if (c[0] == corner_names[k][0] && strings_compare(c, corner_names[k])) return k;
  // Letters A to D stand for corners 0 to 3. Any other text, the empty one included, gives a
  // number outside 0..3 here, which the caller rejects; an empty text gives -65.
  return c[0] - 'A';
}

// "Relative To": "PAL" or an earlier place's number, dashes, a corner.
void read_relative_to(sPall_Layer* layer, sPall_Place* place, int i) {
  char p[PALL_PLACE_TEXT_SIZE];
  const char* text = place->relative_to;
  const char* dash = std::strchr(text, '-');
  // "PAL-+X" splits into "PAL" and "+X"; "3-+XY" splits into "3" and "+XY", which is corner 3 of
  // place index 2. The size given to str_set counts the closing zero, hence the plus one.
  const int plen = dash ? static_cast<int>(dash - text) : lengthstr(text);
  str_set(p, text, plen + 1 < PALL_PLACE_TEXT_SIZE ? plen + 1 : PALL_PLACE_TEXT_SIZE);
  const char* c = dash ? dash : "";
  while (*c == '-') c++;
  const int corner = corner_code(c);
  if (corner < 0 || corner > 3) return;
  if (strings_compare(p, "PAL")) {
    copy_bytes(&place->loc_base, &layer->pallet_frames[corner], sizeof place->loc_base);
    place->relative_place = -1;
    return;
  }
  place->relative_place = atol_text(p) - 1;
  // Only earlier places have their final frames worked out. A place that names itself or a later
  // one keeps a zero loc_base, and check_layer_places reports it.
  if (place->relative_place >= 0 && place->relative_place < i) {
    // Takes the corner's position but not its turn, so a group set against a turned group is not
    // turned with it.
    const sMatrix& to = layer->places[place->relative_place].final[corner];
    make_at(place->loc_base, [&] {
      return matrix_make_transform_from_coords("LOC BASE", to.elements[0][3], to.elements[1][3],
                                               to.elements[2][3], 0, 0, 0);
    });
  }
}

// The turn of a group by its rotation in degrees. The last turn made is
// kept, as the groups of a layer mostly share one.
const sMatrix& group_turn(int rotation) {
  // Starts at 0 to agree with the unturned matrix below. The returned reference is overwritten by
  // the next call with another rotation, so it has to be used at once, as place_group does.
  static int made = 0;
  static sMatrix turn = matrix_make_transform_from_coords("Rotation", 0, 0, 0, 0, 0, 0);
  if (rotation != made) {
    turn = matrix_make_transform_from_coords("Rotation", 0, 0, 0, 0, 0, rotation);
    made = rotation;
  }
  return turn;
}

// Puts the group's connection corner on the reference point, turned by its
// rotation, and shifts it by the plus values in pallet axes.
void place_group(sPall_Layer* layer, sPall_Place* place, double box_dx, double box_dy) {
  const double fx = place->boxes_x * box_dx, fy = place->boxes_y * box_dy;
  // The four corners and the centre in the group's own axes, before any turn, in the order of the
  // final frames.
  const sMatrix corners[PALL_FRAMES] = {
      move(SHIFT_GROUP_CORNER, 0, 0), move(SHIFT_GROUP_CORNER, fx, 0),
      move(SHIFT_GROUP_CORNER, 0, fy), move(SHIFT_GROUP_CORNER, fx, fy),
      move(SHIFT_GROUP_CORNER, fx / 2, fy / 2)};
  // A connection point outside 0..3 counts as corner 0.
  const int cp = place->connection_point >= 0 && place->connection_point <= 3
                     ? place->connection_point
                     : 0;
  // The product acts from right to left: the connection corner goes to zero, the group turns about
  // it, then it moves to the reference point. For a group of 800 by 300 with connection point 1, a
  // turn of 180 and a reference of 0,0, corner 0 goes to -800,0 and then to 800,0, while corner 1
  // stays on 0,0.
  const sMatrix inverse = matrix_make_inverse_transform("Inverse Base", &corners[cp]);
  const sMatrix turned = matrix_operate("Box Rot", &group_turn(place->rotation), &inverse);
  const sMatrix G = matrix_operate("Group", &place->loc_base, &turned);
  for (int m = 0; m < PALL_FRAMES; m++) {
    sMatrix& f = place->final[m];
    make_at(f, [&] { return matrix_operate("Final", &G, &corners[m]); });
    // Added after the turn, so a plus value means the same direction on the pallet whatever the
    // group's rotation.
    f.elements[0][3] += place->plus_x;
    f.elements[1][3] += place->plus_y;
    // Replaces the height instead of adding to it: a place does not inherit the height of the
    // place it is set against.
    f.elements[2][3] = place->plus_z;
    const double x = f.elements[0][3], y = f.elements[1][3];
    if (x < layer->min_x) layer->min_x = x;
    if (x > layer->max_x) layer->max_x = x;
    if (y < layer->min_y) layer->min_y = y;
    if (y > layer->max_y) layer->max_y = y;
  }
}

void finish_layer(sPall_Layer* layer) {
  layer->width_x = layer->max_x - layer->min_x;
  layer->width_y = layer->max_y - layer->min_y;
}

// Clears the caller's record before a layer is computed into it. The record
// is all zero or holds an earlier layer, whose places beyond its count are
// zero: only its counted places need clearing (all of them when the count
// is no count of places).
void clear_layer(sPall_Layer* layer) {
  // Read before the memset calls below, which wipe the count too.
  int used = layer->place_count;
  if (used < 0 || used > PALL_MAX_PLACES) used = PALL_MAX_PLACES;
  char* record = reinterpret_cast<char*>(layer);
  // The record is cleared in three pieces: what precedes the places, the counted places, and
  // everything from the pallet frames to the end.
  const size_t places = offsetof(sPall_Layer, places), frames = offsetof(sPall_Layer, pallet_frames);
  std::memset(record, 0, places);
  std::memset(record + places, 0, static_cast<size_t>(used) * sizeof(sPall_Place));
  std::memset(record + frames, 0, sizeof *layer - frames);
}

// Part k (0-based) of a text split at '~', at most WORK_TEXT_SIZE - 1 characters.
void tilde_part(char* out, const char* text, int k) {
  const char* p = text;
  for (int seen = 0; seen < k && p; seen++) {
    p = std::strchr(p, '~');
    if (p) p++;
  }
  out[0] = 0;
  // Fewer than k tildes leave the result empty: of "a~b~c" part 1 is "b" and part 3 is "".
  if (p == nullptr) return;
  const char* end = std::strchr(p, '~');
  const int n = end ? static_cast<int>(end - p) : lengthstr(p);
  str_set(out, p, n + 1 < WORK_TEXT_SIZE ? n + 1 : WORK_TEXT_SIZE);
}

bool group_empty(int g) {
  for (int f = 0; f < BROKE_FIELDS; f++)
    if (broke[g][f][0]) return false;
  return true;
}

// broke_rr can exceed what a layer holds, so loops over groups use this count.
int group_count() { return broke_rr < PALL_MAX_PLACES ? broke_rr : PALL_MAX_PLACES; }

// Rebuilds the working text from the non-empty groups of the last split.
template <typename Write>
void rebuild_groups(char* work, Write write) {
  // Built apart from work and copied over at the end. The broke table still holds the old split
  // afterwards, so the caller has to split work again before it reads fields.
  static char rebuilt[WORK_TEXT_SIZE];
  rebuilt[0] = 0;
  const int n = group_count();
  for (int g = 0; g < n; g++) {
    if (group_empty(g)) continue;
    add_string(rebuilt, "[", WORK_TEXT_SIZE);
    write(rebuilt, g);
    add_string(rebuilt, "]", WORK_TEXT_SIZE);
  }
  str_set(work, rebuilt, WORK_TEXT_SIZE);
}

// Copies fields from..to_field, both included, each followed by a comma, so that a caller can go
// on adding fields.
void add_fields(char* to, int g, int from, int to_field) {
  for (int f = from; f <= to_field; f++) {
    add_string(to, broke[g][f], WORK_TEXT_SIZE);
    add_string(to, ",", WORK_TEXT_SIZE);
  }
}

// Brings an old layer text of set-up version v up to the current group form.
void update_old_text(char* work, const char* text, double v) {
  // The steps run from oldest to newest and each expects the form the one before it leaves. A
  // group beginning "2,90" of version 1.3 becomes "1,2,90", then gets the cycle type in front, and
  // in the last step a "1" as third field: cycle type, 1, 1, 2, 90. The reader then finds boxes_x
  // 1, boxes_y 2 and a rotation of 90.
  get_broke(work);
  if (v < 1.4127) {
    rebuild_groups(work, [](char* to, int g) {
      add_string(to, "1,", WORK_TEXT_SIZE);
      add_fields(to, g, 0, OLD_GROUP_FIELDS - 1);
    });
    get_broke(work);
  }
  if (v <= 1.5369) {
    format_text(message, TEXT_SIZE, "%s %s", "1.53", work);
    trace_text(message);
    rebuild_groups(work, [](char* to, int g) {
      add_string(to, make_tt_short_indexed_option(Types_Cycle, CYCLE_PICK_AND_PLACE), WORK_TEXT_SIZE);
      add_string(to, ",", WORK_TEXT_SIZE);
      add_fields(to, g, 0, OLD_GROUP_FIELDS - 1);
    });
    trace_pair("New 1.53", work);
    get_broke(work);
  }
  static int order[OLD_ORDER_LIMIT];
  // The table is static, so entries of an earlier text must go; a group without an entry then gets
  // order 0.
  std::memset(order, 0, sizeof order);
  int ordering = 0;
  if (v <= 1.8185 && std::strchr(text, '~')) {
    static char part[WORK_TEXT_SIZE];
    tilde_part(part, text, 0);
    get_broke(part);
    // Part 0 of the text says whether an order applies; part 2 holds it, one group per entry with
    // the number in its third field.
    if (get_indexed_option(broke[0][0]) == 1) {
      ordering = 1;
      tilde_part(part, text, 2);
      get_broke(part);
      const int n = group_count();
      for (int o = 0; o < n; o++) {
        if (group_empty(o)) continue;
        const int at = atol_text(broke[o][2]);
        if (at < 0 || at >= OLD_ORDER_LIMIT) {
          format_text(message, TEXT_SIZE, "Old Layer Order %d Outside 0..%d: %s", at,
                      OLD_ORDER_LIMIT - 1, text);
          tell_engineer(message);
          // Read by old_item_fault, which then refuses the whole item before anything is written
          // to it.
          old_text_refused = 1;
          continue;
        }
        // Turns the list round: the entry's number becomes the index, its position the value.
        // Entries 3,1,2 give order[3]=1, order[1]=2 and order[2]=3, so the first three groups get
        // 2, 3 and 1 below.
        order[at] = o + 1;
      }
    }
    trace_pair("New 1.81", text);
    // The order was read through the same broke table; without this split the next step would
    // rebuild from the order entries instead of the groups.
    get_broke(work);
  }
  if (v <= 1.9647) {
    // Static so that the lambda, which captures nothing, can read it.
    static int order_on;
    order_on = ordering;
    rebuild_groups(work, [](char* to, int g) {
      add_fields(to, g, 0, 1);
      // Puts a boxes_x of 1 in as field 2. Old fields 2..10 move to 3..11, and the order number
      // lands in field 12, which the reader takes as the place's index.
      add_string(to, "1,", WORK_TEXT_SIZE);
      add_fields(to, g, 2, 10);
      if (order_on && g + 1 < OLD_ORDER_LIMIT) {
        char number[16];
        format_text(number, sizeof number, "%d", order[g + 1]);
        add_string(to, number, WORK_TEXT_SIZE);
      }
    });
    trace_pair("New 1.96", work);
  }
}

}  // namespace

// Reads the two layout counts: "3,2" gives 3 and 2, "4" gives 4 and 0. Each is held to 0..500,
// which bounds the loops over layouts.
void pall_layers_counts(const char* text, int* n, int* m) {
  const char* t = text ? text : "";
  const char* comma = std::strchr(t, ',');
  *n = hold_layers(atol_text(t));
  *m = comma ? hold_layers(atol_text(comma + 1)) : 0;
}

// l is the 0-based layout number; a negative robot leaves the adjustment at zero. The result is
// the record passed in, with no places when the pallet's sides cannot be read.
sPall_Layer* compute_layer_places(sPall_Layer* layer, sUser* pattern, s1P* table, int l,
                                  int robot) {
  clear_layer(layer);
  sPall_Layer* L = layer;
  int n, m;
  pall_layers_counts(item_field_value(pattern, PAT_FIELD_PALL_LAYERS), &n, &m);
  // Layouts from n on lie on another side of the box: with "3,2", layouts 3 and 4 take box X from
  // the Z side and box Z from the X side.
  L->xz_swapped = l >= n ? 1 : 0;
  L->box_x = pattern_number(pattern, L->xz_swapped ? PAT_FIELD_BOX_SIDE_Z : PAT_FIELD_BOX_SIDE_X);
  L->box_y = pattern_number(pattern, PAT_FIELD_BOX_SIDE_Y);
  L->box_z = pattern_number(pattern, L->xz_swapped ? PAT_FIELD_BOX_SIDE_X : PAT_FIELD_BOX_SIDE_Z);
  if (robot >= 0) {
    get_broke_strict(item_field_value(pattern, PAT_FIELD_ROBOT_ADJUST));
    // A group per robot and a cell per layout. A cell "10,-5" shifts x by 10 and y by -5; one
    // number alone shifts x, and an empty cell shifts nothing.
    if (robot < BROKE_GROUPS && l >= 0 && l < BROKE_FIELDS && broke[robot][l][0]) {
      const char* shift = broke[robot][l];
      const char* comma = std::strchr(shift, ',');
      L->adjust_x = atol_text(shift);
      L->adjust_y = comma ? atol_text(comma + 1) : 0;
    }
  }
  // Has to come before make_pallet_frames, which builds its corners from the sides.
  if (!read_pallet_sides(L, pattern)) {
    finish_layer(layer);
    return layer;
  }
  make_pallet_frames(L);
  int rows = table_row_count(table);
  if (rows > PALL_MAX_PLACES) {
    format_text(message, TEXT_SIZE, "Pattern %s Layout %d: %d Places, Only %d Used", pattern->Name,
                l + 1, rows, PALL_MAX_PLACES);
    tell_engineer(message);
    rows = PALL_MAX_PLACES;
  }
  for (int i = 0; i < rows; i++) {
    const sBLine* row = table_row(table, i);
    sPall_Place* place = &L->places[i];
    L->place_count++;
    place->cycle_type = cycle_code(cell_text(row, LAYOUT_COL_CYCLE));
    str_set(place->align_name, cell_text(row, LAYOUT_COL_ALIGN), PALL_PLACE_TEXT_SIZE);
    if (place->align_name[0]) {
      place->align = get_item_by_name(GRP_ALIGNS, place->align_name);
      // An unknown align name leaves the rotation at 0 and the place is still computed;
      // check_layer_places reports the name.
      if (place->align) {
        place->align_rotation = atol_text(get_item_field_value(place->align, "Boxs_Rotation:", 0));
        place->align_sub_line = atol_text(get_item_field_value(place->align, "Sub_Line:", 0));
      }
    }
    place->boxes_x = atol_text(cell_text(row, LAYOUT_COL_BOXS_X));
    place->boxes_y = atol_text(cell_text(row, LAYOUT_COL_BOXS_Y));
    place->rotation = atol_text(cell_text(row, LAYOUT_COL_ROT));
    str_set(place->relative_to, cell_text(row, LAYOUT_COL_RELATIVE), PALL_PLACE_TEXT_SIZE);
    // Works because places 0..i-1 are complete by now, their final frames included.
    read_relative_to(L, place, i);
    place->connection_point = atol_text(cell_text(row, LAYOUT_COL_CON_PNT));
    place->plus_x = atol_text(cell_text(row, LAYOUT_COL_PLUS_X));
    place->plus_y = atol_text(cell_text(row, LAYOUT_COL_PLUS_Y));
    place->plus_z = atol_text(cell_text(row, LAYOUT_COL_PLUS_Z));
    str_set(place->path, cell_text(row, LAYOUT_COL_PATH), PALL_PLACE_TEXT_SIZE);
    place->y_placed = atol_text(cell_text(row, LAYOUT_COL_Y_PLACED));
    const int index = atol_text(cell_text(row, LAYOUT_COL_INDEX));
    // A blank or zero index falls back to the row's number, and a single row with its own index
    // marks the layer as ordered.
    place->index = index ? index : i + 1;
    if (index) L->has_order = 1;
    // A quarter turn by the align swaps the footprint of the box: 400 by 300 at 90 degrees is laid
    // out as 300 by 400.
    const bool turned = place->align_rotation == 90 || place->align_rotation == 270;
    place->box_dx = turned ? L->box_y : L->box_x;
    place->box_dy = turned ? L->box_x : L->box_y;
    // A place that does not pick carries on the count of the place before it: after a pick of 3,
    // the set-downs that follow also show 3. A first place without a pick shows 0.
    place->pick_boxes = (place->cycle_type & CYCLE_PICK) ? place->boxes_y
                        : i > 0                         ? L->places[i - 1].pick_boxes
                                                        : 0;
    // A place that only picks gets no final frames and adds no boxes.
    if (place->cycle_type & CYCLE_PLACE) {
      place_group(L, place, place->box_dx, place->box_dy);
      L->box_count += place->boxes_x * place->boxes_y;
    }
  }
  finish_layer(layer);
  return layer;
}

sPall_Layer* compute_layer_places_v2(sPall_Layer* layer, sUser* pattern, const char* text) {
  clear_layer(layer);
  sPall_Layer* L = layer;
  const char* given = text ? text : "";
  L->box_x = pattern_number(pattern, PAT_FIELD_BOX_SIDE_X);
  L->box_y = pattern_number(pattern, PAT_FIELD_BOX_SIDE_Y);
  if (!read_pallet_sides(L, pattern)) {
    finish_layer(layer);
    return layer;
  }
  make_pallet_frames(L);
  static char work[WORK_TEXT_SIZE];
  if (std::strchr(given, '~')) {
    tilde_part(work, given, 0);
    get_broke(work);
    // In a text with tildes, part 0 holds the order option and part 1 the groups.
    L->has_order = get_indexed_option(broke[0][0]);
    tilde_part(work, given, 1);
  } else {
    str_set(work, given, WORK_TEXT_SIZE);
  }
  const double v = pattern->Setup_Version;
  // Gets the whole text besides the working part, because the order entries stand in another part
  // of it.
  update_old_text(work, given, v);
  // The update ends with a rebuilt text but an older split, so the fields are split once more
  // before they are read.
  get_broke(work);
  if (broke_rr > PALL_MAX_PLACES) {
    format_text(message, TEXT_SIZE, "Old Layer Of %d Groups, Only %d Read: %s", broke_rr,
                PALL_MAX_PLACES, pattern->Name);
    tell_engineer(message);
  }
  const int n = group_count();
  // Stops at the first empty group; groups after a gap are not read.
  for (int g = 0; g < n && !group_empty(g); g++) {
    sPall_Place* place = &L->places[g];
    L->place_count++;
    char (*f)[BROKE_FIELD_SIZE] = broke[g];
    place->cycle_type = cycle_code(f[0]);
    str_set(place->align_name, f[1], PALL_PLACE_TEXT_SIZE);
    place->boxes_x = atol_text(f[2]);
    place->boxes_y = atol_text(f[3]);
    place->rotation = atol_text(f[4]);
    str_set(place->relative_to, f[5], PALL_PLACE_TEXT_SIZE);
    place->connection_point = atol_text(f[6]);
    place->plus_x = atol_text(f[7]);
    place->plus_y = atol_text(f[8]);
    place->plus_z = atol_text(f[9]);
    str_set(place->path, f[10], PALL_PLACE_TEXT_SIZE);
    // In these versions a text of more than two characters in the height field, with the path
    // field empty, is taken as the path.
    if (v <= 1.2313 && f[10][0] == 0 && lengthstr(f[9]) > 2)
      str_set(place->path, f[9], PALL_PLACE_TEXT_SIZE);
    place->y_placed = atol_text(f[11]);
    place->index = atol_text(f[12]);
    // The reference point needs the places before this one, whose fields
    // the same table holds: read it before the next group is parsed.
    read_relative_to(L, place, g);
    place->pick_boxes = (place->cycle_type & CYCLE_PICK) ? place->boxes_y
                        : g > 0                         ? L->places[g - 1].pick_boxes
                                                        : 0;
    if (place->cycle_type & CYCLE_PLACE) place_group(L, place, L->box_x, L->box_y);
    L->box_count += place->boxes_y;
  }
  finish_layer(layer);
  return layer;
}

namespace {

// The first fault of an old item that its conversion cannot hold, or null.
const char* old_item_fault(sUser* item, int layouts) {
  // A trial run of the conversion that writes nothing to the item. The returned text is in a
  // static buffer and lasts until the next call.
  static char fault[TEXT_SIZE];
  static sPall_Layer check;
  int made = 0;
  int n, m;
  pall_layers_counts(item_field_value(item, PAT_FIELD_PALL_LAYERS), &n, &m);
  for (int j = 0; j < n + m; j++) {
    char key[32];
    format_text(key, sizeof key, "Layer[%d]:", j + 1);
    const char* text = getshoot(key);
    if (text == nullptr) continue;
    // A text starting with a dash names another layer to repeat, so it needs no layout table of
    // its own and is not counted in made.
    if (text[0] == '-') {
      get_types(text);
      const int N = atol_text(bits[1]);
      if (N > OLD_LAYER_LIMIT) {
        format_text(fault, TEXT_SIZE, "Old Pattern %s: Layer %d Refers To Layer %d Beyond %d",
                    item->Name, j + 1, N, OLD_LAYER_LIMIT);
        return fault;
      }
      continue;
    }
    if (j >= OLD_LAYER_LIMIT || made >= layouts) {
      format_text(fault, TEXT_SIZE, "Old Pattern %s: Layer %d Beyond %d Layouts", item->Name,
                  j + 1, j >= OLD_LAYER_LIMIT ? OLD_LAYER_LIMIT : layouts);
      return fault;
    }
    // Cleared for each text, as update_old_text sets the flag but does not reset it.
    old_text_refused = 0;
    compute_layer_places_v2(&check, item, text);
    if (old_text_refused) {
      format_text(fault, TEXT_SIZE, "Old Pattern %s: Layer %d Not Converted", item->Name, j + 1);
      return fault;
    }
    made++;
  }
  return nullptr;
}

void append_layers_row(sUser* item, int j, int same_as) {
  static sBLine row;
  // The row is static and still holds the cells of the last call.
  zero_bline(&row);
  add_int_to_bline(&row, LAYERS_COL_LABEL, j + 1);
  add_int_to_bline(&row, LAYERS_COL_SAME_AS, same_as);
  add_bline(item_slot(item, PAT_FIELD_LAYERS), &row);
}

void append_layout_rows(s1P* table, const sPall_Layer* layer) {
  static sBLine row;
  for (int p = 0; p < layer->place_count; p++) {
    const sPall_Place& pl = layer->places[p];
    zero_bline(&row);
    add_int_to_bline(&row, LAYOUT_COL_ID, p + 1);
    // Codes outside 0..3 have no name in Types_Cycle and would index past its end.
    const bool known = pl.cycle_type >= 0 && pl.cycle_type < 4;
    add_twig_to_bline(&row, LAYOUT_COL_CYCLE,
                      make_tt_indexed_option(known ? Types_Cycle : nullptr, known ? pl.cycle_type : 0));
    // A zero index stays blank, so compute_layer_places later numbers the place by its row.
    if (pl.index) add_int_to_bline(&row, LAYOUT_COL_INDEX, pl.index);
    add_int_to_bline(&row, LAYOUT_COL_BOXS_Y, pl.boxes_y);
    add_int_to_bline(&row, LAYOUT_COL_BOXS_X, pl.boxes_x);
    add_int_to_bline(&row, LAYOUT_COL_Y_PLACED, pl.y_placed);
    add_int_to_bline(&row, LAYOUT_COL_ROT, pl.rotation);
    add_twig_to_bline(&row, LAYOUT_COL_RELATIVE, pl.relative_to);
    add_int_to_bline(&row, LAYOUT_COL_CON_PNT, pl.connection_point);
    add_int_to_bline(&row, LAYOUT_COL_PLUS_X, pl.plus_x);
    add_int_to_bline(&row, LAYOUT_COL_PLUS_Y, pl.plus_y);
    add_int_to_bline(&row, LAYOUT_COL_PLUS_Z, pl.plus_z);
    add_twig_to_bline(&row, LAYOUT_COL_PATH, pl.path);
    add_twig_to_bline(&row, LAYOUT_COL_ALIGN, pl.align_name);
    add_bline(table, &row);
  }
}

}  // namespace

int rebuild_old_layer_rows(sUser* item) {
  int layouts = 0;
  while (pattern_layout_table(item, layouts + 1) != nullptr) layouts++;
  // All texts are tried before the first row is added, so a refused item keeps its rows unchanged.
  if (const char* fault = old_item_fault(item, layouts)) {
    tell_engineer(fault);
    return -1;
  }
  static sPall_Layer layer;
  static int map[OLD_LAYER_LIMIT];
  std::memset(map, 0, sizeof map);
  int i = 0;
  for (int j = 0;; j++) {
    int n, m;
    pall_layers_counts(item_field_value(item, PAT_FIELD_PALL_LAYERS), &n, &m);
    if (j >= n + m) break;
    char key[32];
    format_text(key, sizeof key, "Layer[%d]:", j + 1);
    const char* text = getshoot(key);
    if (text == nullptr) continue;
    trace_pair("Li", text);
    if (text[0] == '-') {
      get_types(text);
      const int N = atol_text(bits[1]);
      // N counts old layers from 1, map holds layouts from 0. If layers 1 and 2 have texts and
      // layer 3 is "-1", its row names layout map[0] + 1 = 1.
      if (N >= 1 && N <= i) append_layers_row(item, j, map[N - 1] + 1);
      continue;
    }
    append_layers_row(item, j, i + 1);
    compute_layer_places_v2(&layer, item, text);
    append_layout_rows(pattern_layout_table(item, i + 1), &layer);
    // Remembers which layout old layer j became, for later layers that refer to it.
    map[j] = i;
    i++;
  }
  char count[16];
  // Written after the loop, which reads its own bound from this field. The new value has no second
  // count, so no layout is treated as swapped afterwards.
  format_text(count, sizeof count, "%d", i);
  s1P* layers = item_slot(item, PAT_FIELD_PALL_LAYERS);
  if (layers) str_set(layers->value, count, SLOT_VALUE_SIZE);
  return 0;
}

double pattern_overhang(sUser* pattern) {
  sUser* options = nullptr;
  // A lone options item applies to every pattern, even a null one, whatever the pattern names;
  // otherwise the pattern's "Optimise:" field chooses.
  if (num_items_in_group(GRP_PALL_OPTIMISE) == 1) options = get_item_by_index(GRP_PALL_OPTIMISE, 0);
  else if (pattern != nullptr) {
    const char* name = get_item_field_value(pattern, "Optimise:", 0);
    if (name && name[0]) options = get_item_by_name(GRP_PALL_OPTIMISE, name);
  }
  const char* spill = options ? get_item_field_value(options, "Opt_spill:", 0) : nullptr;
  const double v = spill ? std::atof(spill) : 0;
  // A missing, unreadable or negative value means that no overhang is allowed.
  return v > 0 ? v : 0;
}

namespace {

// Half a millimetre: groups that touch, or a layout that ends on the edge,
// are no fault for the drawn positions' last digits.
constexpr double PLACE_TOLERANCE_MM = 0.5;

// An upright rectangle in pallet axes: lowest and highest x and y.
struct Footprint {
  double x0, y0, x1, y1;
};

Footprint footprint_of(const sPall_Place& p) {
  Footprint f{1e30, 1e30, -1e30, -1e30};
  // The four corners are enough, as the centre cannot widen the rectangle. A group at an odd angle
  // is judged by the rectangle around it, which is larger than the group.
  for (int m = 0; m < 4; m++) {
    const double x = p.final[m].elements[0][3], y = p.final[m].elements[1][3];
    f.x0 = std::min(f.x0, x), f.x1 = std::max(f.x1, x);
    f.y0 = std::min(f.y0, y), f.y1 = std::max(f.y1, y);
  }
  return f;
}

const char* edge_left(const Footprint& f, double side_x, double side_y, double overhang, double* by) {
  // With a side of 1200 and an overhang of 20, a group ending at 1220.4 passes, and one ending at
  // 1230 gives "X Side" by 30. The distance reported is measured from the pallet's edge, overhang
  // included.
  const double allowed = overhang + PLACE_TOLERANCE_MM;
  const struct {
    double beyond;
    const char* edge;
  } edges[4] = {{-f.x0, "X 0"}, {f.x1 - side_x, "X Side"}, {-f.y0, "Y 0"}, {f.y1 - side_y, "Y Side"}};
  for (const auto& e : edges)
    if (e.beyond > allowed) {
      *by = e.beyond;
      // The first edge in the table's order is named, not the one passed furthest.
      return e.edge;
    }
  return nullptr;
}

}  // namespace

int check_layer_places(const sPall_Layer* layer, int l, double overhang, char* message, int size) {
  if (message && size > 0) message[0] = 0;
  const int n = std::min(layer->place_count, PALL_MAX_PLACES);
  // The lambda below reads this text by reference, so it has to be filled before fault is called.
  char detail[200];
  auto fault = [&](int k) {
    if (message) format_text(message, size, "Layout %d Place %d: %s", l + 1, k + 1, detail);
    return -1;
  };
  for (int k = 0; k < n; k++) {
    const sPall_Place& p = layer->places[k];
    if (p.align_name[0] && get_item_by_name(GRP_ALIGNS, p.align_name) == nullptr) {
      format_text(detail, sizeof detail, "Y Align %s Not Found", p.align_name);
      return fault(k);
    }
    // -1 stands for the pallet itself; any other value must point to an earlier place.
    if (p.relative_place != -1 && (p.relative_place < 0 || p.relative_place >= k)) {
      format_text(detail, sizeof detail, "Relative To %s Names No Earlier Place", p.relative_to);
      return fault(k);
    }
    if (!(p.cycle_type & CYCLE_PLACE)) continue;
    const Footprint f = footprint_of(p);
    double by = 0;
    if (const char* edge = edge_left(f, layer->side_x, layer->side_y, overhang, &by)) {
      format_text(detail, sizeof detail, "Beyond The Pallet's %s Edge By %.1f mm", edge, by);
      return fault(k);
    }
    // Comparing with earlier places alone covers each pair once and blames the later place.
    for (int e = 0; e < k; e++) {
      const sPall_Place& q = layer->places[e];
      if (!(q.cycle_type & CYCLE_PLACE)) continue;
      const Footprint g = footprint_of(q);
      // The shared length on each axis, negative when the groups are apart. Groups at x 0..400 and
      // 399..799 share 1 mm; they overlap only if they also share more than the tolerance in y.
      // The smaller of the two is reported, the shortest way to part them.
      const double dx = std::min(f.x1, g.x1) - std::max(f.x0, g.x0);
      const double dy = std::min(f.y1, g.y1) - std::max(f.y0, g.y0);
      if (dx > PLACE_TOLERANCE_MM && dy > PLACE_TOLERANCE_MM) {
        format_text(detail, sizeof detail, "Overlaps Place %d By %.1f mm", e + 1, std::min(dx, dy));
        return fault(k);
      }
    }
  }
  return 0;
}

int check_pattern_places(sUser* pattern, int robot, char* message, int size) {
  if (message && size > 0) message[0] = 0;
  if (pattern == nullptr) return -1;
  const char* base = item_field_value(pattern, PAT_FIELD_BASE);
  // Checked first because without a base the sides cannot be read, and each layer would come out
  // with no places and pass.
  if (get_item_by_name(GRP_PALL_BASE, base) == nullptr) {
    if (message) format_text(message, size, "Base: %s Not Found", base);
    return -1;
  }
  int n = 0, m = 0;
  pall_layers_counts(item_field_value(pattern, PAT_FIELD_PALL_LAYERS), &n, &m);
  const int layouts = n + m;
  const double overhang = pattern_overhang(pattern);
  // Computed one at a time in one record: a layer is 4 KB a place.
  static sPall_Layer layer;
  for (int l = 0; l < layouts; l++) {
    s1P* table = pattern_layout_table(pattern, l + 1);
    // A layout without a table is passed over, not reported.
    if (table == nullptr) continue;
    compute_layer_places(&layer, pattern, table, l, robot);
    if (check_layer_places(&layer, l, overhang, message, size) != 0) return -1;
  }
  return 0;
}

void centre_layout_rows(s1P* table, const sPall_Layer* layer) {
  const sPall_Layer& l = *layer;
  // Half the free space, less where the layout now starts: on a side of 1200, a layout from 50 to
  // 1050 gives 100 - 50, a shift of 50. Only the table rows change, so the layer must be computed
  // again to show it.
  const double dx = (l.side_x - l.width_x) * 0.5 - l.min_x;
  const double dy = (l.side_y - l.width_y) * 0.5 - l.min_y;
  for (int p = 0; p < l.place_count; p++) {
    const sPall_Place& place = l.places[p];
    // Places set against other places follow when the layer is recomputed; shifting them here as
    // well would move them twice.
    if (!(place.cycle_type & CYCLE_PLACE) || place.relative_place != -1) continue;
    sBLine* row = table_row(table, p);
    if (row == nullptr) continue;
    // The cells hold whole numbers and the fraction is cut towards zero: 10 with a shift of -0.5
    // becomes 9.
    add_int_to_bline(row, LAYOUT_COL_PLUS_X, static_cast<int>(std::trunc(place.plus_x + dx)));
    add_int_to_bline(row, LAYOUT_COL_PLUS_Y, static_cast<int>(std::trunc(place.plus_y + dy)));
  }
}
