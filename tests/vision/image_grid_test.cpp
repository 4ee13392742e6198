#include "app/vision/image_grid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "picture_fixture.h"

namespace {

// Every cell's value from a function of (row, column).
template <class F>
void fill_values(image_grid& grid, F value) {
  for (int r = 0; r < grid.rows; r++)
    for (int c = 0; c < grid.columns; c++) grid.set_value(r, c, value(r, c));
}

TEST(ImageGrid, GridsWithoutInnerCellsAreLeftUntouched) {
  struct Case {
    int rows, columns;
  } cases[] = {{2, 5}, {5, 2}, {1, 1}, {2, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rows << " x " << k.columns);
    image_grid grid;
    grid.resize_and_clear(k.rows, k.columns);
    fill_values(grid, [](int r, int c) { return static_cast<float>(r * 7 + c * 3 + 1); });
    for (int r = 0; r < k.rows; r++)
      for (int c = 0; c < k.columns; c++) {
        grid.cell_at(r, c)->direction = 11;
        grid.cell_at(r, c)->magnitude = 5;
        grid.cell_at(r, c)->mark = 77;
        grid.set_label(r, c, -1);
      }
    grid.compute_gradients();
    grid.mark_strong_edges(0, 255);
    grid.mark_opposite_edges(1, 0);
    grid.label_areas();
    for (int r = 0; r < k.rows; r++)
      for (int c = 0; c < k.columns; c++) {
        EXPECT_EQ(grid.cell_at(r, c)->direction, 11);
        EXPECT_EQ(grid.cell_at(r, c)->magnitude, 5);
        EXPECT_EQ(grid.cell_at(r, c)->mark, 77);
        EXPECT_EQ(grid.label_at(r, c), -1);
      }
    EXPECT_EQ(grid.largest_area(), nullptr);
  }
}

TEST(ImageGrid, AccessOutsideTheGridReadsZeroAndWritesNothing) {
  image_grid grid(3, 4);
  grid.clear();
  grid.set_value(-1, 0, 9);
  grid.set_value(3, 0, 9);
  grid.set_label(0, 4, -1);
  EXPECT_EQ(grid.cell_at(0, 4), nullptr);
  EXPECT_EQ(grid.value_at(-1, 0), 0);
  EXPECT_EQ(grid.label_at(0, -1), 0);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(grid.value_at(r, c), 0);
      EXPECT_EQ(grid.label_at(r, c), 0);
    }
}

TEST(ImageGrid, ContrastIsZeroBesideAZeroAndPositiveForADarkerCell) {
  struct Case {
    float left, middle, right, contrast;
  } cases[] = {
      {0, 0.5f, 1, 0},          // left neighbour exactly 0
      {1, 0.9f, 0, 0},          // right neighbour exactly 0
      {0, 0, 0, 0},             // all zero
      {1, 0.5f, 0.8f, 30},      // smaller rise 0.3, larger neighbour 1
      {0.5f, 1, 0.5f, -100},    // brighter than both
      {0.4f, 0.4f, 0.4f, 0},    // flat
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.left << " " << k.middle << " " << k.right);
    image_grid grid(5, 5);
    grid.clear();
    grid.set_value(2, 1, k.left);
    grid.set_value(2, 2, k.middle);
    grid.set_value(2, 3, k.right);
    EXPECT_NEAR(grid.horizontal_contrast(2, 2, 1), k.contrast, 1e-4);
    // The same three values down a column.
    grid.clear();
    grid.set_value(1, 2, k.left);
    grid.set_value(2, 2, k.middle);
    grid.set_value(3, 2, k.right);
    EXPECT_NEAR(grid.vertical_contrast(2, 2, 1), k.contrast, 1e-4);
  }
}

TEST(ImageGrid, GradientDirectionsPointFromDarkToBright) {
  struct Case {
    const char* name;
    int row_weight, column_weight;  // value = row_weight * row + column_weight * column
    float direction;
  } cases[] = {
      {"brighter down the rows", 1, 0, 90},
      {"brighter up the rows", -1, 0, 270},
      {"brighter to the right", 0, 1, 0},
      {"brighter to the left", 0, -1, 180},
      {"brighter down and right", 1, 1, 45},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    image_grid grid(6, 6);
    grid.clear();
    fill_values(grid, [&](int r, int c) {
      return 10.0f + k.row_weight * r + k.column_weight * c;
    });
    grid.compute_gradients();
    for (int r = 1; r <= 4; r++)
      for (int c = 1; c <= 4; c++) {
        EXPECT_NEAR(grid.cell_at(r, c)->direction, k.direction, 1e-3);
        EXPECT_GT(grid.cell_at(r, c)->magnitude, 0);
      }
  }
}

TEST(ImageGrid, AUniformRegionHasNoGradientAndNoStrongEdge) {
  image_grid grid(5, 7);
  grid.clear();
  fill_values(grid, [](int, int) { return 0.6f; });
  grid.compute_gradients();
  grid.mark_strong_edges(0, 0xff);
  for (int r = 1; r <= 3; r++)
    for (int c = 1; c <= 5; c++) {
      EXPECT_EQ(grid.cell_at(r, c)->direction, 0);
      EXPECT_EQ(grid.cell_at(r, c)->magnitude, 0);
      EXPECT_EQ(grid.cell_at(r, c)->mark, 0);
      EXPECT_EQ(grid.label_at(r, c), 0);
    }
}

TEST(ImageGrid, OppositeEdgesFindBothWallsOfAThinDarkLine) {
  // A dark vertical line two cells wide at columns 4 and 5 on a bright
  // ground: the gradients of its two cells point away from each other.
  image_grid grid(9, 10);
  grid.clear();
  fill_values(grid, [](int, int c) { return (c == 4 || c == 5) ? 0.1f : 0.9f; });
  grid.compute_gradients();
  grid.mark_opposite_edges(1, 0.1f);
  for (int r = 1; r <= 7; r++) {
    EXPECT_EQ(grid.cell_at(r, 3)->mark, 0) << r;
    EXPECT_EQ(grid.cell_at(r, 4)->mark, 255) << r;  // points left, its partner right
    EXPECT_EQ(grid.cell_at(r, 5)->mark, 255) << r;
    EXPECT_EQ(grid.cell_at(r, 6)->mark, 0) << r;
    EXPECT_EQ(grid.cell_at(r, 1)->mark, 0) << r;
  }
}

TEST(ImageGrid, SamplingReadsBlueGreenRedAndZeroesCellsOutsideThePicture) {
  test_picture picture(4, 3, 3);
  picture.set(0, 0, 255, 0, 0);  // blue
  picture.set(2, 0, 0, 0, 255);  // red
  picture.set(0, 2, 0, 255, 0);  // green
  image_grid grid(3, 3);
  grid.clear();
  // Step 2 from (0, 0): cells reach columns 0, 2, 4 and rows 0, 2, 4.
  grid.sample_picture(picture.get(), 0, 0, 2, 0);
  const grid_cell* blue = grid.cell_at(0, 0);
  EXPECT_FLOAT_EQ(blue->blue, 1);
  EXPECT_FLOAT_EQ(blue->hue, 240);
  EXPECT_FLOAT_EQ(blue->hue_yellow_blue, 0);
  EXPECT_FLOAT_EQ(blue->brightness, 1);
  EXPECT_FLOAT_EQ(blue->value, 1);
  const grid_cell* red = grid.cell_at(0, 1);
  EXPECT_FLOAT_EQ(red->hue, 0);
  EXPECT_FLOAT_EQ(red->hue_red_green, 1);
  EXPECT_FLOAT_EQ(red->hue_yellow_blue, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(grid.cell_at(1, 0)->hue_red_green, 0);  // green, 120 degrees
  // Column 4 and row 4 lie outside the 4 x 3 picture.
  for (const auto& [r, c] : std::vector<std::pair<int, int>>{{0, 2}, {2, 0}, {2, 2}}) {
    const grid_cell* cell = grid.cell_at(r, c);
    EXPECT_EQ(cell->red + cell->green + cell->blue + cell->hue + cell->saturation +
                  cell->brightness + cell->hue_yellow_blue + cell->hue_red_green + cell->value,
              0);
  }
  // The channel code chooses the working value.
  struct Case {
    int channel;
    float value;
  } channels[] = {{128, 0}, {256, 0}, {512, 1}, {7, 1}};
  for (const Case& k : channels) {
    grid.sample_picture(picture.get(), 0, 0, 2, k.channel);
    EXPECT_FLOAT_EQ(grid.value_at(0, 0), k.value) << k.channel;
  }
  grid.sample_picture(picture.get(), 0, 0, 2, 128);
  EXPECT_FLOAT_EQ(grid.value_at(0, 1), 1);
}

// The edge tools' one pass leaves every cell as sampling and then the
// gradients do: grids with and without inner cells, wider than a block of
// the gradients, partly or wholly outside the picture, at several steps,
// channels and pixel sizes; what neither writes (the marks, the labels,
// the border cells' gradients) is kept.
TEST(ImageGrid, OnePassLeavesTheCellsAsSamplingAndThenTheGradientsDo) {
  struct Case {
    const char* what;
    int rows, columns, origin_row, origin_column, step, channel, bytes;
  } cases[] = {
      {"inside, step 1", 40, 150, 0, 0, 1, 0, 3},
      {"one block and a cell", 5, 67, 3, 2, 1, 256, 3},
      {"partly outside on every side", 30, 90, -7, -11, 2, 128, 3},
      {"past the right and the bottom", 25, 60, 90, 170, 3, 512, 3},
      {"wholly outside", 6, 9, 500, 500, 1, 0, 3},
      {"grey pixels", 20, 70, 1, 1, 2, 0, 1},
      {"three by three", 3, 3, 10, 10, 1, 0, 3},
      {"no inner cells", 2, 40, 0, 0, 1, 0, 3},
      {"one column", 12, 1, 0, 0, 1, 0, 3},
  };
  std::mt19937 draw(3);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test_picture picture(200, 120, k.bytes);
    for (unsigned char& byte : picture.pixels) byte = static_cast<unsigned char>(draw());
    image_grid two_calls(k.rows, k.columns), one_pass(k.rows, k.columns);
    const size_t bytes = static_cast<size_t>(k.rows) * k.columns * sizeof(grid_cell);
    std::vector<unsigned char> before(bytes);
    for (unsigned char& byte : before) byte = static_cast<unsigned char>(draw() % 100);
    std::memcpy(static_cast<void*>(two_calls.cells), before.data(), bytes);
    std::memcpy(static_cast<void*>(one_pass.cells), before.data(), bytes);
    two_calls.sample_picture(picture.get(), k.origin_row, k.origin_column, k.step, k.channel);
    two_calls.compute_gradients();
    one_pass.sample_with_gradients(picture.get(), k.origin_row, k.origin_column, k.step,
                                   k.channel);
    EXPECT_EQ(std::memcmp(two_calls.cells, one_pass.cells, bytes), 0);
    EXPECT_NE(std::memcmp(one_pass.cells, before.data(), bytes), 0);
    EXPECT_EQ(one_pass.origin_row, k.origin_row);
    EXPECT_EQ(one_pass.origin_column, k.origin_column);
    EXPECT_EQ(one_pass.step, k.step);
  }
}

// Marks the cells of the listed rectangles as selected (label -1).
void select_cells(image_grid& grid, std::vector<std::array<int, 4>> rectangles) {
  for (auto [r0, c0, r1, c1] : rectangles)
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++) grid.set_label(r, c, -1);
}

TEST(ImageGrid, EqualAreasGiveTheLowerNumberAndMinAreaMustBeExceeded) {
  image_grid grid(10, 12);
  grid.clear();
  // Two 2 x 3 areas and one single cell.
  select_cells(grid, {{2, 2, 3, 4}, {6, 7, 7, 9}, {8, 1, 8, 1}});
  grid.label_areas();
  ASSERT_EQ(grid.area_count, 4);  // min_area 0 keeps even the single cell
  EXPECT_EQ(grid.areas[1].cells, 6);
  EXPECT_EQ(grid.areas[2].cells, 6);
  EXPECT_EQ(grid.areas[3].cells, 1);
  ASSERT_NE(grid.largest_area(), nullptr);
  EXPECT_EQ(grid.largest_area()->number, 1);
  EXPECT_DOUBLE_EQ(grid.areas[1].mean_row, 2.5);
  EXPECT_DOUBLE_EQ(grid.areas[1].mean_column, 3);
  EXPECT_EQ(grid.areas[1].row_extent, 1);

  // min_area of 6 cells (5 % of 120): both areas of exactly 6 are dropped.
  struct Case {
    int percent;
    int retained;
  } cases[] = {{5, 0}, {4, 2}, {0, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.percent);
    image_grid again(10, 12);
    again.clear();
    select_cells(again, {{2, 2, 3, 4}, {6, 7, 7, 9}, {8, 1, 8, 1}});
    again.min_area_percent = k.percent;
    again.label_areas();
    EXPECT_EQ(again.area_count - 1, k.retained);
  }
}

TEST(ImageGrid, BoundaryPointsFollowTheDepthFirstOrder) {
  image_grid grid(5, 5);
  grid.clear();
  select_cells(grid, {{1, 1, 3, 3}});
  grid.label_areas();
  ASSERT_EQ(grid.area_count, 2);
  const grid_area& area = grid.areas[1];
  EXPECT_EQ(area.cells, 9);
  EXPECT_EQ(area.label_value, -1);
  EXPECT_EQ(area.seed_row, 1);
  EXPECT_EQ(area.seed_column, 1);
  // Up, down, left, right; a cell is stored once its neighbours are done,
  // and the centre (no unselected neighbour) is not a boundary cell.
  std::vector<std::pair<int, int>> expected = {{3, 3}, {2, 3}, {1, 3}, {1, 2},
                                               {3, 2}, {3, 1}, {2, 1}, {1, 1}};
  ASSERT_EQ(area.point_count, static_cast<int>(expected.size()));
  EXPECT_EQ(grid.boundary_count, 8);
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(grid.boundary_points[area.first_point + i].row, expected[i].first) << i;
    EXPECT_EQ(grid.boundary_points[area.first_point + i].column, expected[i].second) << i;
  }
}

int walked_cells = 0;
void count_walked(int, int) { walked_cells++; }

TEST(ImageGrid, AWholeFrameIsOneAreaWithoutExhaustingTheStack) {
  // A 1280 x 1024 picture at step 1: 1,310,720 cells, every one selected.
  static image_grid grid;
  grid.resize_and_clear(1024, 1280);
  for (int r = 0; r < grid.rows; r++)
    for (int c = 0; c < grid.columns; c++) grid.set_label(r, c, -1);
  grid.label_areas();
  ASSERT_EQ(grid.area_count, 2);
  EXPECT_EQ(grid.areas[1].cells, 1024 * 1280);
  EXPECT_EQ(grid.areas[1].min_row, 0);
  EXPECT_EQ(grid.areas[1].max_row, 1023);
  EXPECT_EQ(grid.areas[1].max_column, 1279);
  // The frame's rim holds 4,604 boundary cells; the first 2,000 are kept.
  EXPECT_EQ(grid.areas[1].point_count, GRID_BOUNDARY_POINTS);
  EXPECT_EQ(grid.boundary_count, GRID_BOUNDARY_POINTS);
  long other_labels = 0;
  for (int r = 0; r < grid.rows; r++)
    for (int c = 0; c < grid.columns; c++) other_labels += grid.label_at(r, c) != 1;
  EXPECT_EQ(other_labels, 0);

  walked_cells = 0;
  grid.next_visit_stamp();
  grid.walk_area(500, 600, 1, 0, count_walked);
  EXPECT_EQ(walked_cells, 1024 * 1280);
  // A second walk under the same stamp visits nothing.
  grid.walk_area(0, 0, 1, 0, count_walked);
  EXPECT_EQ(walked_cells, 1024 * 1280);
}

std::vector<std::pair<int, int>> walk_order;
void note_walk(int r, int c) { walk_order.push_back({r, c}); }

TEST(ImageGrid, AWalkVisitsItsAreaOnceInFillOrder) {
  image_grid grid(4, 4);
  grid.clear();
  select_cells(grid, {{1, 1, 2, 2}});
  grid.label_areas();
  walk_order.clear();
  grid.next_visit_stamp();
  grid.walk_area(1, 1, 1, 0, note_walk);
  std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  EXPECT_EQ(walk_order, expected);
  walk_order.clear();
  grid.walk_area(1, 1, 2, 0, note_walk);   // another area's number
  grid.walk_area(0, 0, 1, 0, note_walk);   // a cell outside the area
  grid.walk_area(1, 1, -1, 0, note_walk);  // negative number
  grid.next_visit_stamp();
  grid.walk_area(1, 1, 1000, 0, note_walk);  // not below the capacity
  EXPECT_TRUE(walk_order.empty());
}

}  // namespace
