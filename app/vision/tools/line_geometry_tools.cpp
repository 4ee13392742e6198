#include "app/vision/tools/line_geometry_tools.h"

#include <cmath>

#include "app/vision/find_services.h"
#include "app/vision/tools/measure_geometry.h"
#include "app/vision/measurement_program.h"
#include "app/vision/value_labels.h"
#include "shared/text_utils.h"

namespace {

constexpr double DEGREES = 3.141592653589793 / 180.0;
// Where a find keeps its line and the line's middle point.
constexpr int LINE_K = 11, LINE_D = 12, LINE_MIDDLE_X = 14, LINE_MIDDLE_Y = 15;

// The line of the find that property k names; false when it is missing.
// A line its find did not find in this run is missing too: its values are
// the row's, found on another picture.
bool referenced_line(const mez_find* find, int k, picture_line* line, sPoint* middle = nullptr) {
  const mez_find* source = ran_find_named(find->prop_texts[k]);
  if (source == nullptr || !prop_is_current(source, LINE_K) || !prop_is_current(source, LINE_D))
    return false;
  if (middle != nullptr &&
      (!prop_is_current(source, LINE_MIDDLE_X) || !prop_is_current(source, LINE_MIDDLE_Y)))
    return false;
  *line = sloped_line(source->prop_values[LINE_K], source->prop_values[LINE_D]);
  if (middle != nullptr)
    *middle = sPoint{source->prop_values[LINE_MIDDLE_Y], source->prop_values[LINE_MIDDLE_X],
                     LINE_VALID, 0};
  return true;
}

// The angle of the line in degrees, from the picture's x axis toward its y
// axis.
double angle_of(const picture_line& line) { return std::atan2(line.line.gradient, 1) / DEGREES; }

// A join point into two results, when it was formed.
void write_join(mez_find* find, int x_slot, bool formed, sPoint p) {
  if (!formed) return;
  set_prop_real(find, x_slot, p.x);
  set_prop_real(find, x_slot + 1, p.y);
}

// The distance between the joins as result and main result, its label at
// their middle and the segment between them.
void write_join_distance(mez_find* find, mez_program* program, int slot, sPoint p1, sPoint p2,
                         int digits) {
  const double distance = world_distance(p2.x - p1.x, p2.y - p1.y);
  set_prop_real(find, slot, distance);
  find->result = distance;
  int x, y;
  if (middle_position(p1.x, p1.y, p2.x, p2.y, &x, &y))
    draw_value_label(find, program, x, y, nullptr, find->result, digits, 1);
  program->mark_template.mark_colour = find_result_colour;
  add_result_mark(program, 0, p1.x, p1.y, p2.x, p2.y);
}

// The joins of two lines with the line across them (results join_slot ..
// join_slot + 3) and, when both are formed, their distance.
void measure_across(mez_find* find, mez_program* program, const picture_line& first,
                    const picture_line& second, const picture_line& across, int join_slot,
                    int distance_slot, int digits) {
  sPoint p1, p2;
  const bool formed_1 = crossing_point(first, across, &p1);
  const bool formed_2 = crossing_point(second, across, &p2);
  write_join(find, join_slot, formed_1, p1);
  write_join(find, join_slot + 2, formed_2, p2);
  if (formed_1 && formed_2) write_join_distance(find, program, distance_slot, p1, p2, digits);
}

sPoint point_of(const mez_find* find, int x_slot) {
  return sPoint{find->prop_values[x_slot + 1], find->prop_values[x_slot], LINE_VALID, 0};
}

}  // namespace

const mez_find* ran_find_named(const char* name) {
  if (name == nullptr || name[0] == 0) return nullptr;
  const mez_find* found = nullptr;
  const int count = num_in_buffer(&tx_FIND);
  for (int i = 0; i < count; i++) {
    const auto* f = static_cast<const mez_find*>(position_in_buffer(&tx_FIND, i));
    if (f != nullptr && f->name[0] == name[0] && strings_compare(f->name, name)) found = f;
  }
  return found;
}

mez_find* line_relationship_tool(const sPicture*, mez_find* find, int, mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  picture_line line_1, line_2;
  if (!referenced_line(find, 0, &line_1) || !referenced_line(find, 1, &line_2)) return find;
  sPoint join;
  const bool formed = crossing_point(line_1, line_2, &join);
  write_join(find, 5, formed, join);
  const double a1 = angle_of(line_1), a2 = angle_of(line_2);
  set_prop_real(find, 3, a2 - a1);
  set_prop_real(find, 4, (a2 + a1) * 0.5);
  find->result = a2 - a1 + find->prop_values[2];
  // The label stands at the crossing; lines that do not cross have no
  // place for it.
  int x, y;
  if (formed && whole_position_of(join.x, &x) && whole_position_of(join.y, &y))
    draw_value_label(find, program, x, y, nullptr, find->result, -1, 0);
  return find;
}

mez_find* lines_distance_tool(const sPicture*, mez_find* find, int, mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  picture_line line_0, line_1;
  sPoint middle;
  if (!referenced_line(find, 0, &line_0, &middle) || !referenced_line(find, 1, &line_1))
    return find;
  const picture_line across = perpendicular_through(line_0.line.gradient, middle);
  measure_across(find, program, line_0, line_1, across, 5, 2, -1);
  return find;
}

mez_find* line_cross_width_tool(const sPicture*, mez_find* find, int, mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  picture_line line_0, line_1, line_2;
  if (!referenced_line(find, 0, &line_0) || !referenced_line(find, 1, &line_1) ||
      !referenced_line(find, 2, &line_2))
    return find;
  const sLine axis_line = central_axis(line_1.line, line_2.line);
  if (!axis_line.valid) return find;
  const picture_line axis = sloped_line(axis_line.gradient, axis_line.intercept);
  sPoint a;
  if (!crossing_point(axis, line_0, &a)) return find;
  sPoint x;
  program->mark_template.mark_colour = find_result_colour;
  if (crossing_point(line_1, line_2, &x)) add_result_mark(program, 0, a.x, a.y, x.x, x.y);
  const picture_line across = perpendicular_through(axis.line.gradient, a);
  measure_across(find, program, line_1, line_2, across, 6, 3, 0);
  return find;
}

mez_find* distance_points_from_line_tool(const sPicture*, mez_find* find, int,
                                         mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  picture_line line;
  // Without its line there is nothing to measure: a distance of 0 would
  // pass as a perfect one.
  if (!referenced_line(find, 0, &line)) return find;
  const sPoint p1 = point_of(find, 1), p2 = point_of(find, 3);
  sPoint f1 = p1, f2 = p2;
  find_distance_of_point_from_line(line.line, p1, &f1);
  find_distance_of_point_from_line(line.line, p2, &f2);
  const double d1 = world_distance(f1.x - p1.x, f1.y - p1.y);
  const double d2 = world_distance(f2.x - p2.x, f2.y - p2.y);
  const double mean = (d1 + d2) * 0.5;
  program->mark_template.mark_colour = find_result_colour;
  add_result_mark(program, 0, p1.x, p1.y, f1.x, f1.y);
  add_result_mark(program, 0, p2.x, p2.y, f2.x, f2.y);
  add_result_mark(program, 0, f1.x, f1.y, f2.x, f2.y);
  set_prop_real(find, 5, mean);
  find->result = mean;
  int x, y;
  if (middle_position(p1.x, p1.y, f1.x, f1.y, &x, &y))
    draw_value_label(find, program, x, y, nullptr, find->result, 0, 1);
  return find;
}

mez_find* distance_between_points_tool(const sPicture*, mez_find* find, int,
                                       mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  const sPoint p1 = point_of(find, 0), p2 = point_of(find, 2);
  program->mark_template.mark_colour = find_result_colour;
  add_result_mark(program, 0, p1.x, p1.y, p2.x, p2.y);
  set_prop_real(find, 4, world_distance(p2.x - p1.x, p2.y - p1.y));
  return find;
}
