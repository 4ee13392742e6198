// The image cell grid: a coarse, sampled copy of a rectangular window of a
// picture. Cell (row, column) stands for the picture pixel at
// (origin_row + step x row, origin_column + step x column) and keeps its
// colour values, a working value, a gradient, a mark and an area label.
// The grid also keeps the connected areas of selected cells with their
// statistics and boundary points. Conversions to whole numbers truncate
// toward zero.
#pragma once

#include <cstdint>

#include "app/vision/picture_view.h"

struct grid_cell {
  float red, green, blue;  // 0..1
  float hue;               // degrees, 0 for grey
  float hue_yellow_blue;   // 1 at 60 degrees, 0 at 240
  float hue_red_green;     // 1 at 0 and 360 degrees, 0 at 120
  float saturation;
  float brightness;  // largest channel
  float value;       // the working value
  float direction;   // gradient direction, degrees 0..360
  float magnitude;
  int32_t mark;   // 0 or the colour 0x00BBGGRR to draw the cell in
  int32_t label;  // 0 not selected, -1 selected, 1 and up its area
  int32_t stamp;  // the walk that visited it last
};

struct grid_area {
  int32_t label_value;  // the seed's label
  double seed_row, seed_column;
  double mean_row, mean_column;
  int32_t cells;
  int32_t min_row, max_row, row_extent;
  int32_t min_column, max_column;
  int32_t number;
  int32_t first_point;  // first boundary point in boundary_points
  int32_t point_count;
};

struct grid_point {
  double row;
  double column;
};

constexpr int GRID_BOUNDARY_POINTS = 2000;

class image_grid {
 public:
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t origin_row = 0;
  int32_t origin_column = 0;
  int32_t step = 0;
  grid_cell* cells = nullptr;
  int32_t histogram_size = 0;
  uint16_t* histogram = nullptr;
  int32_t area_capacity = 0;
  int32_t min_area_percent = 0;
  int32_t min_area = 0;
  int32_t area_count = 0;
  int32_t visit_stamp = 0;
  grid_area* areas = nullptr;
  grid_point boundary_points[GRID_BOUNDARY_POINTS] = {};
  int32_t boundary_count = 0;

  image_grid() = default;
  image_grid(int rows, int columns);
  ~image_grid();
  image_grid(const image_grid&) = delete;
  image_grid& operator=(const image_grid&) = delete;

  // New cells are undefined until written; existing ones are kept.
  void resize(int rows, int columns);
  void resize_and_clear(int rows, int columns);
  void clear();
  void set_origin(int origin_row, int origin_column, int step);
  // Channel 128 red, 256 green, 512 blue, any other brightness.
  void sample_picture(const sPicture* picture, int origin_row, int origin_column, int step,
                      int channel);
  // sample_picture and then compute_gradients, in one pass over the cells:
  // the cells come out as the two calls leave them.
  void sample_with_gradients(const sPicture* picture, int origin_row, int origin_column,
                             int step, int channel);

  grid_cell* cell_at(int row, int column);
  float value_at(int row, int column);
  void set_value(int row, int column, float value);
  void set_colour(int row, int column, float red, float green, float blue, float hue,
                  float hue_yellow_blue, float hue_red_green, float saturation,
                  float brightness);
  int label_at(int row, int column);
  void set_label(int row, int column, int label);

  // Percentages: positive where the cell is darker than both neighbours
  // at that distance; 0 beside a neighbour of value 0.
  float horizontal_contrast(int row, int column, int distance);
  float vertical_contrast(int row, int column, int distance);
  float gradient_x(int row, int column);
  float gradient_y(int row, int column);
  // Direction and magnitude of every inner cell; the gradient points from
  // dark to bright.
  void compute_gradients();
  void size_direction_histogram(int bins);
  void trace_direction_histogram(float threshold);
  void mark_strong_edges(float threshold, int colour);
  void mark_opposite_edges(float distance, float threshold);

  void reset_areas(int capacity);
  void label_areas();
  void walk_area(int row, int column, int area, int depth, void (*callback)(int row, int column));
  int next_visit_stamp();
  grid_area* largest_area();

 private:
  struct sampling;
  sampling start_sampling(const sPicture* picture, int channel) const;
  // Samples row r of the cells; values (null: none) gets the row's working
  // values.
  void sample_row(const sampling& s, int r, float* values);
  // The direction and magnitude of row r's inner cells from the working
  // values of rows r - 1, r and r + 1 (each padded behind the row's end).
  void gradient_row(int r, const float* above, const float* here, const float* below);
  int32_t cell_capacity = 0;
  bool inside(int row, int column) const {
    return row >= 0 && row < rows && column >= 0 && column < columns && cells != nullptr;
  }
  void grow_area(int row, int column, grid_area& area);
};
