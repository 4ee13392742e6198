// The display tools Filter and Feature: they mark the cells of a window
// whose gradient is strong and draw them over the picture; Feature also
// paints every connected area of marked cells in a colour of its own.
// Neither computes a result.
#include "app/vision/edge_search.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/tools/measurement_tools.h"
#include "app/vision/tool_marks.h"
#include "platform/vcl/screen_controls.h"

namespace {

constexpr int32_t GREEN = 0x8000;
constexpr int32_t BLUE = 0xFF0000;
constexpr int32_t AREA_COLOURS[4] = {0x8000, 0xFF, 0xFF0000, 0xFFFF};

// The program Feature draws its areas for, and the colour of the area walked.
mez_program* walked_program = nullptr;
int32_t area_colour = 0;

struct display_window {
  int x0, y0, step, rows, columns, width, depth;
};

// The common start: the window, then the grid sampled (cleared first for
// Feature), its gradients and its strong edges marked.
display_window start(const sPicture* picture, mez_find* find, bool clear) {
  display_window w{};
  w.x0 = trunc_value(find->prop_values[0]);
  w.y0 = trunc_value(find->prop_values[1]);
  w.step = trunc_value(find->prop_values[4]);
  w.step = w.step < 1 ? 1 : w.step > 25 ? 25 : w.step;
  w.width = trunc_value(find->prop_values[2]);
  w.depth = trunc_value(find->prop_values[3]);
  set_find_frames(find);
  image_grid& grid = measurement_grid;
  // A window larger than the picture marks nothing: its grid would take
  // more storage than the machine has.
  if (!bounded_window_cells(picture, find, w.step, &w.rows, &w.columns)) {
    grid.resize(0, 0);
    return w;
  }
  if (clear)
    grid.resize_and_clear(w.rows, w.columns);
  else
    grid.resize(w.rows, w.columns);
  grid.sample_with_gradients(picture, w.y0, w.x0, w.step, find->class_flags);
  grid.mark_strong_edges(static_cast<float>(find->prop_values[5]), BLUE);
  return w;
}

bool detail_shown(int index, const mez_program* program) {
  return program != nullptr && index == amez_shown_num &&
         (program->display_flags & MEZ_DISPLAY_EDGE_DOTS) != 0;
}

void finish(mez_find* find, mez_program* program, const display_window& w) {
  if (program != nullptr) {
    program->mark_template.mark_colour = program->mark_template.mark_fill_colour = GREEN;
    if (TRChart* chart = program->chart) {
      chart->TransparentItems = true;
      chart->Rectangle(w.x0, picture_to_chart_y(chart, w.y0), w.x0 + w.width,
                       picture_to_chart_y(chart, w.y0 + w.depth));
    }
  }
  find->result_extra = find->result;
}

}  // namespace

void draw_area_cell(int row, int column) {
  if (walked_program == nullptr) return;
  const image_grid& grid = measurement_grid;
  walked_program->mark_template.mark_colour = area_colour;
  add_graphic_point(walked_program, 2, grid.origin_column + grid.step * column,
                    grid.origin_row + grid.step * row, 2, 2);
}

mez_find* tool_filter(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return find;
  const display_window w = start(picture, find, false);
  image_grid& grid = measurement_grid;
  if (detail_shown(index, program))
    for (int row = 1; row < w.rows - 1; row++)
      for (int column = 1; column < w.columns - 1; column++) {
        const grid_cell* cell = grid.cell_at(row, column);
        if (cell == nullptr || cell->mark == 0) continue;
        program->mark_template.mark_colour = cell->mark;
        add_graphic_point(program, 2, w.x0 + w.step * column, w.y0 + w.step * row, 2, 2);
      }
  finish(find, program, w);
  return find;
}

mez_find* tool_feature(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return find;
  const display_window w = start(picture, find, true);
  image_grid& grid = measurement_grid;
  grid.label_areas();
  grid.next_visit_stamp();
  if (program != nullptr) {
    walked_program = program;
    for (int n = 1; n < grid.area_count; n++) {
      const grid_area& area = grid.areas[n];
      area_colour = AREA_COLOURS[n % 4];
      grid.walk_area(static_cast<int>(area.seed_row), static_cast<int>(area.seed_column), n, 0,
                     draw_area_cell);
    }
    walked_program = nullptr;
  }
  if (detail_shown(index, program))
    for (int row = 0; row < w.rows; row++)
      for (int column = 0; column < w.columns; column++) {
        const int label = grid.label_at(row, column);
        if (label <= 0) continue;
        program->mark_template.mark_colour = AREA_COLOURS[label % 4];
        add_graphic_point(program, 2, w.x0 + w.step * column, w.y0 + w.step * row, 2, 2);
      }
  finish(find, program, w);
  return find;
}
