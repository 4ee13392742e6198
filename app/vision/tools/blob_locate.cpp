// Blob_Locate: marks the sampled cells of a window that match the find's
// colour class or lie above or below a brightness level, runs the blob
// finder with a size window and a selection rule, and reports the chosen
// blob, the number of blobs and every blob's position.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "app/vision/measurement_run.h"
#include "app/vision/edge_search.h"
#include "app/vision/tools/measurement_tools.h"
#include "app/vision/tool_marks.h"
#include "app/vision/value_labels.h"
#include "shared/lang_text.h"
#include "shared/variables.h"

namespace {

constexpr int BLOB_MID = 0, BLOB_TOP = 1, BLOB_BOT = 2;
constexpr int AS_BRIGHT = 1, ALGO_DARK = 2;
constexpr int32_t GREEN = 0x8000;
constexpr int32_t RED = 0xFF;

blob_image blob_context{};

// The picture position of a blob's point by get_pos; the blob finder keeps
// points as (x mean row, y mean column) in cells.
void blob_position(const blob_record& blob, int get_pos, int step, int x0, int y0, double* x,
                   double* y) {
  const sPoint& p = get_pos == BLOB_TOP ? blob.max_row_point
                    : get_pos == BLOB_BOT ? blob.min_row_point
                                          : blob.centre;
  *x = step * p.y + x0;
  *y = step * p.x + y0;
}

void cell_dot(mez_program* program, int32_t colour, int x, int y) {
  program->mark_template.mark_colour = program->mark_template.mark_fill_colour = colour;
  add_graphic_point(program, 2, x, y, 2, 2);
}

}  // namespace

mez_find* tool_blob_locate(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return find;
  const int x0 = trunc_value(find->prop_values[0]), y0 = trunc_value(find->prop_values[1]);
  int step = trunc_value(find->prop_values[4]);
  if (step < 1) step = 1;
  int rows = 0, columns = 0;
  if (!bounded_window_cells(picture, find, step, &rows, &columns)) return find;
  const int get_pos = get_indexed_option(find->prop_texts[8]);
  const int selection = get_indexed_option(find->prop_texts[9]);
  const int algorithm = get_indexed_option(find->prop_texts[10]);
  const double level = find->prop_values[11];
  set_find_frames(find);
  const bool show = program != nullptr && index == amez_shown_num &&
                    (program->display_flags & MEZ_DISPLAY_EDGE_DOTS) != 0;

  blob_image* image = &blob_context;
  // A step as wide as an absurd window makes an area past an int's range.
  const long long area = static_cast<long long>(step) * step;
  image->class_limits[1].min_pixels = static_cast<int>(trunc_value(find->prop_values[5]) / area);
  // A maxsize of 0 sets no upper limit; the smallest size still holds (the
  // finder itself takes a zero upper limit as no window at all).
  const int maxsize = trunc_value(find->prop_values[6]);
  image->class_limits[1].max_pixels = maxsize > 0 ? static_cast<int>(maxsize / area) : INT_MAX;
  // More dilations than the window is wide or deep change nothing more.
  image->extra_dilations = std::clamp(trunc_value(find->prop_values[7]), 0, std::max(rows, columns));
  image->flags = 9 | (selection == 1 ? BLOB_SELECT_MAX_ROW : 0) | (selection == 2 ? BLOB_SELECT_MIN_ROW : 0);
  image->rows = rows;
  image->columns = columns;
  image->mode = 0;
  blob_image_size(image);

  const bool by_brightness = algorithm == AS_BRIGHT || algorithm == ALGO_DARK;
  // The brightness alone is the largest channel / 255, as the sampling
  // computes it; only a colour class needs all eight values of the grid.
  // The colour classes laid out once for all the cells.
  static colour_class_table classes;
  if (!by_brightness) {
    measurement_grid.resize(image->rows, image->columns);
    measurement_grid.sample_picture(picture, y0, x0, step, find->class_flags);
    prepare_colour_classes(&classes, colour_classes, colour_class_count);
  }
  // A row of cells is classified as a row: its samples, then its things.
  std::vector<colour_sample> row_samples;
  std::vector<int32_t> row_things;
  if (!by_brightness && image->label_image != nullptr) {
    row_samples.resize(static_cast<size_t>(std::max(image->columns, 0)));
    row_things.resize(row_samples.size());
  }
  if (image->label_image != nullptr)
    for (int row = 0; row < image->rows; row++) {
      if (!by_brightness) {
        for (int column = 0; column < image->columns; column++) {
          const grid_cell* cell = measurement_grid.cell_at(row, column);
          row_samples[column] = {cell->red,         cell->green,         cell->blue,
                                 cell->hue,         cell->hue_yellow_blue, cell->hue_red_green,
                                 cell->saturation,  cell->brightness};
        }
        classify_colour_samples(find->class_flags, row_samples.data(), image->columns, classes,
                                row_things.data());
      }
      for (int column = 0; column < image->columns; column++) {
        bool marked;
        if (by_brightness) {
          const int x = x0 + step * column, y = y0 + step * row;
          float brightness = 0;
          if (picture != nullptr && picture->row_table != nullptr && x >= 0 && y >= 0 &&
              x < picture->columns && y < picture->rows && picture->row_table[y] != nullptr) {
            const unsigned char* p = picture->row_table[y] + static_cast<long>(x) * picture->bytes_per_pixel;
            unsigned char largest = p[0];
            if (picture->bytes_per_pixel >= 3) largest = std::max(largest, std::max(p[1], p[2]));
            brightness = largest / 255.0f;
          }
          marked = algorithm == AS_BRIGHT ? brightness >= level : brightness <= level;
        } else {
          marked = row_things[column] == find->thing_index;
        }
        image->label_image[row * image->columns + column] = marked ? -1 : 0;
        if (marked && show) cell_dot(program, RED, x0 + step * column, y0 + step * row);
      }
    }

  blob_find(image, 0);

  if (program != nullptr) program->mark_template.mark_colour = program->mark_template.mark_fill_colour = GREEN;
  if (show && blob_count > 1 && image->label_image != nullptr)
    for (int row = 0; row < image->rows; row++)
      for (int column = 0; column < image->columns; column++)
        if (image->label_image[row * image->columns + column] == blob_selected)
          cell_dot(program, 0x80, x0 + step * column, y0 + step * row);
  if (program != nullptr) program->mark_template.mark_colour = program->mark_template.mark_fill_colour = GREEN;

  double chosen_x, chosen_y;
  const blob_record& chosen = blob_records[blob_selected];
  blob_position(chosen, get_pos, step, x0, y0, &chosen_x, &chosen_y);
  if (chosen.pixels <= 0) {
    // The zeroed record of no blob: the window's corner.
    chosen_x = x0;
    chosen_y = y0;
  }
  const int blobs = blob_count - 1;
  set_prop_real(find, 12, chosen_x);
  set_prop_real(find, 13, chosen_y);
  set_prop_real(find, 14, static_cast<double>(chosen.pixels) * area);
  set_prop_real(find, 15, blobs);
  make_variable("Obj_Num_Blobs", 0, blobs);

  find->point_count = 0;
  for (int k = 1; k < blob_count; k++) {
    double x, y;
    blob_position(blob_records[k], get_pos, step, x0, y0, &x, &y);
    make_variable("Obj_Loc_X", k - 1, x);
    make_variable("Obj_Loc_Y", k - 1, y);
    if (find->point_count < MEZ_FIND_POINTS) find->points[find->point_count++] = sPoint{y, x, 0, 0};
    if (program != nullptr) add_graphic_point(program, 3, static_cast<int>(x), static_cast<int>(y), 30, 30);
  }
  if (find->point_count > 0) {
    if (program != nullptr)
      add_graphic_point(program, 3, static_cast<int>(chosen_x), static_cast<int>(chosen_y), 10, 10);
    draw_position_label(find, program, static_cast<int>(chosen_x), static_cast<int>(chosen_y),
                        chosen_x, chosen_y);
  } else {
    std::snprintf(find->error_text, MEZ_TEXT_SIZE, "%s", "Not Found");
  }
  return find;
}
