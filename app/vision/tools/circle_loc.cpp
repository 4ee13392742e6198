// Circle_Loc: the centre of a circle of known radius by a circular Hough
// transform over a sampled brightness image. Votes are kept per cell as
// short chains of (radius, count) in one preallocated pool instead of a
// three-dimensional accumulator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/shell/trace_format.h"
#include "app/vision/tools/measurement_tools.h"
#include "app/vision/tool_marks.h"
#include "app/vision/value_labels.h"

// Head entries of the vote chains, one per cell of the image, pointing into vote_table;
// find_circle_centre sets it again on each run that has an image.
circle_vote* circle_votes = nullptr;
// Holds the chain entries after the heads. It is allocated once and kept between runs.
circle_vote* circle_vote_pool = nullptr;
// Index of the first free pool entry, which is also the number of entries used in this run.
int32_t circle_vote_next = 0;

namespace {

constexpr double DEGREES = 3.141592653589793 / 180.0;
// Taking this entry moves circle_vote_next past the limit, and from then on hough_vote drops its
// votes.
constexpr int LAST_POOL_ENTRY = CIRCLE_VOTE_POOL - 2;  // 500,998
constexpr int32_t GREEN = 0x8000;
constexpr int32_t YELLOW = 0xFFFF;
constexpr int INNER = 3;  // cells left out at each border

std::vector<circle_vote> vote_table;
blob_image brightness_image{};

// Cuts the value to a whole step from 1 to 25: 0.5 gives 1 and 30 gives 25. The step is a divisor
// later, so it must not be 0.
int clamp_step(double value) {
  int step = static_cast<int>(value);
  if (step < 1) return 1;
  return step > 25 ? 25 : step;
}

// Does no bounds check; the caller's border of INNER cells keeps the neighbours inside the image.
int pixel(const blob_image* image, int row, int column) {
  return image->label_image[row * image->columns + column];
}

// Difference of two weighted lines of three cells. The weights add up to 1.887, so a straight edge
// from 100 to 200 gives 188.7, and the edge limits are compared on that scale.
double weighted(double a0, double a1, double a2, double b0, double b1, double b2) {
  return (0.464 * a0 + 0.959 * a1 + 0.464 * a2) - (0.464 * b0 + 0.959 * b1 + 0.464 * b2);
}

void dot(mez_program* program, int32_t colour, double x, double y) {
  program->mark_template.mark_colour = colour;
  program->mark_template.mark_fill_colour = colour;
  add_graphic_point(program, 2, static_cast<int>(x), static_cast<int>(y), 2, 2);
}

}  // namespace

// Adds one vote for a radius at a cell by walking the cell's chain to that radius or to the empty
// entry at its end. Radius 0 marks an empty entry, so it cannot be voted for. Once the pool is
// used up every vote is dropped, even for a radius the chain already holds.
void hough_vote(blob_image* image, int radius, int column, int row) {
  if (radius == 0 || circle_vote_next < 0 || circle_vote_next > LAST_POOL_ENTRY) return;
  if (image == nullptr || circle_votes == nullptr || circle_vote_pool == nullptr) return;
  if (row < 0 || column < 0 || row >= image->rows || column >= image->columns) return;
  circle_vote* entry = &circle_votes[row * image->columns + column];
  for (;;) {
    if (entry->radius == radius) {
      entry->count++;
      return;
    }
    const int32_t next = entry->next;
    if (entry->radius == 0 || next < 0 || next > LAST_POOL_ENTRY) break;
    entry = &circle_vote_pool[next];
  }
  // Fills the empty tail and links a new empty one. The first vote at a cell, for radius 40, fills
  // the head and links pool entry 0; a later vote for 42 fills entry 0 and links entry 1.
  entry->radius = static_cast<int16_t>(radius);
  entry->count = 1;
  entry->next = circle_vote_next;
  // Entries may still hold votes of an earlier run, so each is emptied when it is taken; the walk
  // relies on an empty tail.
  circle_vote_pool[circle_vote_next] = circle_vote{};
  circle_vote_next++;
}

// Sums a cell's votes over all its radii. The image must have the column count used for voting,
// since that is the stride into the table.
int circle_votes_at(const blob_image* image, int column, int row) {
  if (image == nullptr || circle_votes == nullptr) return 0;
  if (row < 0 || column < 0 || row >= image->rows || column >= image->columns) return 0;
  int total = 0;
  const circle_vote* entry = &circle_votes[row * image->columns + column];
  // A chain ends at its empty entry; the pool's size bounds a walk.
  for (int guard = 0; entry->radius != 0 && guard < CIRCLE_VOTE_POOL; guard++) {
    total += entry->count;
    if (entry->next < 0 || entry->next > LAST_POOL_ENTRY) break;
    entry = &circle_vote_pool[entry->next];
  }
  return total;
}

// Votes from every edge cell towards its possible centres, then picks the cell with the highest
// total. Without votes it returns the window's corner with 0 votes.
circle_centre find_circle_centre(mez_find* find, int index, mez_program* program,
                                 blob_image* image, double min_edge, double tol_edge, int x0,
                                 int y0, int step) {
  circle_centre centre{static_cast<double>(x0), static_cast<double>(y0), 0};
  if (image == nullptr || image->label_image == nullptr || find == nullptr) return centre;
  const int rows = image->rows, columns = image->columns;
  // The assign empties all heads and may move the storage, so circle_votes is set after it.
  vote_table.assign(static_cast<size_t>(rows) * columns, circle_vote{});
  circle_votes = vote_table.data();
  if (circle_vote_pool == nullptr)
    circle_vote_pool = static_cast<circle_vote*>(std::calloc(CIRCLE_VOTE_POOL, sizeof(circle_vote)));
  // Restarting the index is enough to reuse the pool without clearing it.
  circle_vote_next = 0;

  const double radius = find->prop_values[8];
  const int tolerance = static_cast<int>(find->prop_values[9]);
  // The upper bound is left out: radius 50, tolerance 5 and step 2 try 45, 47, 49, 51 and 53. With
  // a whole radius and tolerance 0 nothing is voted.
  const int from = static_cast<int>(radius - tolerance), to = static_cast<int>(radius + tolerance);
  // The gradient points to the brighter side. Bit 2 votes that way, as for a bright disc on a dark
  // ground, bit 1 votes the other way, and bit 4 does both.
  const bool along = (find->polarity_option & (2 | 4)) != 0;
  const bool against = (find->polarity_option & (1 | 4)) != 0;
  const bool show = program != nullptr && index == amez_shown_num &&
                    (program->display_flags & MEZ_DISPLAY_EDGE_DOTS) != 0;
  for (int row = INNER; row < rows - INNER; row++)
    for (int column = INNER; column < columns - INNER; column++) {
      const double gx = weighted(pixel(image, row - 1, column + 1), pixel(image, row, column + 1),
                                 pixel(image, row + 1, column + 1), pixel(image, row - 1, column - 1),
                                 pixel(image, row, column - 1), pixel(image, row + 1, column - 1));
      const double gy = weighted(pixel(image, row + 1, column - 1), pixel(image, row + 1, column),
                                 pixel(image, row + 1, column + 1), pixel(image, row - 1, column - 1),
                                 pixel(image, row - 1, column), pixel(image, row - 1, column + 1));
      // A flat cell has no direction, and a min_edge of 0 would otherwise let it vote.
      if (gx == 0 && gy == 0) continue;
      const double magnitude = std::sqrt(gx * gx + gy * gy);
      if (magnitude < min_edge || magnitude >= min_edge + tol_edge) continue;
      const double a = std::atan2(gy, gx);
      const double ca = std::cos(a), sa = std::sin(a);
      for (int r = from; r < to; r += step) {
        // The radius r is in picture pixels but the votes are placed in cells: 45 at step 2 is 22
        // cells.
        const int distance = r / step;
        if (along) {
          const int vc = static_cast<int>(column + distance * ca), vr = static_cast<int>(row + distance * sa);
          if (vc >= 0 && vc < columns && vr >= 0 && vr < rows) hough_vote(image, r, vc, vr);
        }
        if (against) {
          const int vc = static_cast<int>(column - distance * ca), vr = static_cast<int>(row - distance * sa);
          if (vc >= 0 && vc < columns && vr >= 0 && vr < rows) hough_vote(image, r, vc, vr);
        }
      }
      if (show) {
        const double px = step * column + x0, py = step * row + y0;
        dot(program, YELLOW, px, py);
        const double inner = (radius - tolerance) / step, outer = (radius + tolerance) / step;
        if (against) {
          dot(program, 0xFF0000, step * (column - inner * ca) + x0, step * (row - inner * sa) + y0);
          dot(program, 0x7F8000, step * (column - outer * ca) + x0, step * (row - outer * sa) + y0);
        }
        if (along) {
          dot(program, 0xFFFF00, step * (column + inner * ca) + x0, step * (row + inner * sa) + y0);
          dot(program, 0xFFFF00, step * (column + outer * ca) + x0, step * (row + outer * sa) + y0);
        }
      }
    }
  tracef("%s =%d", " ***** Total Used", circle_vote_next);

  // Votes that fell in the border cells are not looked at, so a centre there cannot be chosen.
  for (int row = INNER; row < rows - INNER; row++)
    for (int column = INNER; column < columns - INNER; column++) {
      const int total = circle_votes_at(image, column, row);
      // The strict comparison keeps the first cell of the row-by-row scan when totals are equal.
      if (total > centre.votes) centre = {static_cast<double>(step * column + x0),
                                          static_cast<double>(step * row + y0), total};
    }
  if (program != nullptr) {
    program->mark_template.mark_colour = program->mark_template.mark_fill_colour = YELLOW;
    add_graphic_point(program, 3, static_cast<int>(centre.x), static_cast<int>(centre.y), 40, 40);
  }
  return centre;
}

mez_find* tool_circle_loc(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return find;
  const int x0 = static_cast<int>(find->prop_values[0]), y0 = static_cast<int>(find->prop_values[1]);
  const int step = clamp_step(find->prop_values[10]);
  const double level = light_level_factor;
  // Both limits scale with the light level, so a minimum of 100 at a factor of 0.5 becomes 50.
  const double min_edge = find->prop_values[6] * level, tol_edge = find->prop_values[7] * level;
  set_find_frames(find);

  blob_image* image = &brightness_image;
  image->flags = 9;
  image->mode = 0;
  // The window's size is turned into cells: 200 pixels at step 4 make 50 rows, and a remainder is
  // dropped.
  image->rows = static_cast<int>(find->prop_values[3]) / step;
  image->columns = static_cast<int>(find->prop_values[2]) / step;
  blob_image_size(image);
  if (image->label_image != nullptr)
    for (int row = 0; row < image->rows; row++)
      for (int column = 0; column < image->columns; column++) {
        const unsigned char* p = picture_pixel(picture, x0 + step * column, y0 + step * row);
        // A pixel that cannot be had counts as brightness 0, so its boundary with bright cells can
        // itself vote as an edge.
        int value = 0;
        if (p != nullptr) {
          value = p[0];
          if (picture->bytes_per_pixel >= 3) value = std::max(value, std::max<int>(p[1], p[2]));
        }
        image->label_image[row * image->columns + column] = static_cast<int16_t>(value);
      }

  const circle_centre centre = find_circle_centre(find, index, program, image, min_edge, tol_edge, x0, y0, step);
  const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
  set_prop_real(find, 12, x);
  set_prop_real(find, 13, y);
  find->result = centre.votes;
  // Too few votes only set the error text; the best position found and its votes are still
  // reported.
  if (centre.votes < find->prop_values[11]) std::snprintf(find->error_text, MEZ_TEXT_SIZE, "%s", "Not Found");
  if (program != nullptr) {
    program->mark_template.mark_colour = program->mark_template.mark_fill_colour = GREEN;
    add_graphic_point(program, 3, x, y, 10, 10);
  }
  draw_position_label(find, program, x, y, x, y);
  return find;
}
