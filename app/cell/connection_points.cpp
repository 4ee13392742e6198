/*
 * Builds the named points of two rectangles, the block of boxes on a conveyor and the footprint of
 * a gripper, and derives from the points a tool names how far the block has moved, where the
 * gripper is drawn and what its tool matrix is. The builders all end in make_connection_points,
 * which refills one of two shared lists. The taught block and the block handled both use
 * box_points, so a caller builds, looks its points up, and only then builds again.
 * gripper_wave_position builds nothing and works on what the last build left.
 */
#include "app/cell/connection_points.h"

#include <cstdlib>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/object_paths.h"
#include "shared/text_utils.h"

S0buffer box_points = heap_buffer("Do Se", sizeof(connection_point), 20);
S0buffer gripper_points = heap_buffer("Do Se", sizeof(connection_point), 20);

namespace {

// The ten points of a rectangle: the name's format and the point as
// whole, half or none of the size along X and along Y (2 whole, 1 half).
struct Point_Rule {
  const char* format;
  int x, y;
};
// A size of 600 by 400 puts "[+X,+Y/2]" at (600, 200). "[Mid]" and "[+X/2,+Y/2]" carry the same
// rule, so a tool may name the middle either way. Tools hold the finished names as text, so
// changing a format breaks the lookup for names already saved.
constexpr Point_Rule point_rules[CONNECTION_POINTS] = {
    {"%s [0,0]", 0, 0},       {"%s [+X,0]", 2, 0},     {"%s [0,+Y]", 0, 2},      {"%s [+X,+Y]", 2, 2},
    {"%s [Mid]", 1, 1},       {"%s [0,+Y/2]", 0, 1},   {"%s [+X,+Y/2]", 2, 1},   {"%s [+X/2,0]", 1, 0},
    {"%s [+X/2,+Y]", 1, 2},   {"%s [+X/2,+Y/2]", 1, 1},
};

// Whole, half (truncated toward zero, as 25 / 2 = 12 and -25 / 2 = -12) or none.
int part_of(int size, int rule) { return rule == 2 ? size : rule == 1 ? size / 2 : 0; }

sMatrix translation(double x, double y, double z) {
  return matrix_make_transform_from_coords("lab", x, y, z, 0, 0, 0);
}

double x_of(const sMatrix& m) { return m.elements[0][3]; }
double y_of(const sMatrix& m) { return m.elements[1][3]; }
double z_of(const sMatrix& m) { return m.elements[2][3]; }

const char* field(sUser* item, const char* key) {
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

void empty_list(S0buffer* list) {
  list->count = 0;
  list->write_index = 0;
}

// "label <location text>\n" into the text file.
void note_location(FILE* text, const char* label, const sMatrix& m) {
  if (text == nullptr) return;
  char loc[TEXT_SIZE] = "";
  make_loc_string(loc, m, sizeof loc);
  std::fprintf(text, "%s %s\n", label, loc);
}

// The conveyor's "Mesila:" as a translation: its first three fields (split
// at "," or ":") as decimal numbers, a missing or empty one 0.
sMatrix conveyor_offset(sUser* conveyor) {
  // get_broke leaves the fields in the shared table broke, so the three are read before anything
  // else splits a text.
  get_broke(field(conveyor, "Mesila:"));
  const sMatrix m = translation(std::atof(broke[0][0]), std::atof(broke[0][1]), std::atof(broke[0][2]));
  tracef("%s %f %f %f %f %f %f", "mesila_offset", x_of(m), y_of(m), z_of(m), 0.0, 0.0, 0.0);
  return m;
}

// The point the tool names in the key's field, looked up in the list.
bool tool_point(S0buffer* list, sUser* tool, const char* key, connection_point* out) {
  return find_connection_point(list, field(tool, key), out);
}

}  // namespace

void set_connection_point_offset(connection_point* point, double x, double y, double z) {
  point->offset = translation(x, y, z);
}

void make_connection_points(S0buffer* list, const char* letter, const sMatrix& base, int size_x, int size_y,
                            int z) {
  if (list->data == nullptr && allocate_buffer(list) != 0) return;
  empty_list(list);
  for (const Point_Rule& rule : point_rules) {
    connection_point point{};
    format_text(point.name, sizeof point.name, rule.format, letter);
    set_connection_point_offset(&point, part_of(size_x, rule.x), part_of(size_y, rule.y), z);
    point.base = base;
    add_to_buffer(list, &point);
  }
}

void init_conveyor_shapes() {
  const sMatrix origin = translation(0, 0, 0);
  make_connection_points(&box_points, "B", origin, 0, 0, 0);
  make_connection_points(&gripper_points, "G", origin, 0, 0, 0);
}

void make_box_points(S0buffer* list, sUser*, sUser*, const sBox_Teaching& boxes) {
  // The base takes X and Y only; the height of the points comes from box_z. With 3 boxes of 150.5
  // held along X the size 451.5 is cut to 451, and part_of then puts the half-way points at 225.
  const sMatrix base = translation(boxes.offset_x, boxes.offset_y, 0);
  make_connection_points(list, "B", base, static_cast<int>(boxes.nn_held_x * boxes.box_x),
                         static_cast<int>(boxes.nn_held_y * boxes.box_y), static_cast<int>(boxes.box_z));
}

int make_teach_box_points(sUser* conveyor, sUser* tool) {
  make_box_points(&box_points, conveyor, tool, get_tool_box_teaching(tool));
  return 0;
}

// The box values come by value, so the conveyor's offset goes into a private copy and does not
// build up over repeated calls.
int make_run_box_points(sUser* conveyor, sUser* tool, sBox_Teaching boxes) {
  const sMatrix offset = conveyor_offset(conveyor);
  boxes.offset_x += static_cast<float>(x_of(offset));
  boxes.offset_y += static_cast<float>(y_of(offset));
  boxes.offset_z += static_cast<float>(z_of(offset));
  make_box_points(&box_points, conveyor, tool, boxes);
  return 0;
}

bool make_gripper_points(sUser*, sUser* tool) {
  sMatrix dimensions;
  make_matrix_from_loc_string(&dimensions, "Tool Dim", field(tool, "Dimensions:"));
  // A tool without dimensions has a footprint of no size.
  const double dx = dimensions.valid ? x_of(dimensions) : 0, dy = dimensions.valid ? y_of(dimensions) : 0;
  // The base moves the rectangle back by half its size: for 200 by 100 it is (-100, -50), and "G
  // [+X,+Y]" with its offset (200, 100) ends at (100, 50).
  make_connection_points(&gripper_points, "G", translation(-0.5 * dx, -0.5 * dy, 0), static_cast<int>(dx),
                         static_cast<int>(dy), 0);
  return true;
}

bool find_connection_point(S0buffer* list, const char* name, connection_point* out) {
  if (list == nullptr || name == nullptr) return false;
  const int n = num_in_buffer(list);
  for (int i = 0; i < n; i++) {
    const auto* point = static_cast<const connection_point*>(position_in_buffer(list, i));
    if (point != nullptr && strings_compare(point->name, name)) {
      // The caller gets a copy, which stays good when the list is emptied and built again;
      // conveyor_connection_shift depends on that.
      if (out) *out = *point;
      return true;
    }
  }
  return false;
}

sMatrix connection_point_position(const connection_point& point) {
  sMatrix m = point.base;
  // The offset is added along the fixed axes and is not turned by the base's rotation.
  for (int r = 0; r < 3; r++) m.elements[r][3] += point.offset.elements[r][3];
  return m;
}

sMatrix connection_point_difference(const connection_point& a, const connection_point& b) {
  sMatrix m = connection_point_position(a);
  const sMatrix pb = connection_point_position(b);
  for (int r = 0; r < 3; r++) m.elements[r][3] -= pb.elements[r][3];
  return m;
}

bool gripper_wave_position(sUser* tool, sMatrix* out) {
  connection_point world, grip;
  if (!tool_point(&box_points, tool, "World_Connection:", &world)) return false;
  if (!tool_point(&gripper_points, tool, "Grip_Connection:", &grip)) return false;
  sMatrix m = connection_point_position(world);
  // Only the point's offset inside the footprint is taken off, without its base, so the result is
  // where the footprint's [0,0] corner lies. A world point at X 500 and the grip point "G [+X,0]"
  // of a gripper 200 wide give 300. Z stays that of the world point.
  m.elements[0][3] -= x_of(grip.offset);
  m.elements[1][3] -= y_of(grip.offset);
  *out = m;
  return true;
}

sMatrix conveyor_connection_shift(sUser* conveyor, sUser* tool, const sBox_Teaching& boxes, FILE* text,
                                  bool* found) {
  sMatrix shift = translation(0, 0, 0);
  if (found) *found = false;
  connection_point taught, run;
  // Both blocks go through box_points, so the taught point must be copied out before the second
  // build replaces it. After a successful run the list holds the block handled.
  make_teach_box_points(conveyor, tool);
  if (!tool_point(&box_points, tool, "World_Connection:", &taught)) return shift;
  make_run_box_points(conveyor, tool, boxes);
  if (!tool_point(&box_points, tool, "World_Connection:", &run)) return shift;
  const sMatrix from = connection_point_position(taught), to = connection_point_position(run);
  note_location(text, "old_connection", from);
  note_location(text, "new_connection", to);
  for (int r = 0; r < 3; r++) shift.elements[r][3] = to.elements[r][3] - from.elements[r][3];
  if (found) *found = true;
  return shift;
}

bool make_flexible_gripper_tool(sUser* conveyor, sUser* tool, const sBox_Teaching& boxes, FILE* text,
                                sMatrix* out) {
  const sMatrix turn = matrix_make_transform_from_coords("lab", 0, 0, 0, 180, 0, 0);
  make_gripper_points(conveyor, tool);
  connection_point grip, world, place;
  if (!tool_point(&gripper_points, tool, "Grip_Connection:", &grip)) return false;
  make_run_box_points(conveyor, tool, boxes);
  if (!tool_point(&box_points, tool, "World_Connection:", &world)) return false;
  if (!tool_point(&box_points, tool, "Place_Connection:", &place)) return false;
  sMatrix gripper = connection_point_position(grip);
  // Both points come from the same block, so the conveyor's offset cancels out and only their
  // distance within the block is left.
  const sMatrix difference = connection_point_difference(place, world);
  note_location(text, "mat_gripper", gripper);
  note_location(text, "mat_diff", difference);
  // With the grip point at X -100, the world point at 0 and the place point at 300, the gripper's
  // X becomes -100 + 300 = 200.
  for (int r = 0; r < 3; r++) gripper.elements[r][3] += difference.elements[r][3];
  note_location(text, "Gripper Offset", gripper);
  const sMatrix held = matrix_make_transform_from_coords("lab", x_of(gripper), y_of(gripper), -boxes.box_z, 180, 0, 0);
  sMatrix made = matrix_make_tool("New Tool", &turn, &held);
  str_set(made.name, "New Tool", sizeof made.name);
  note_location(text, "Tool", made);
  *out = made;
  return true;
}
