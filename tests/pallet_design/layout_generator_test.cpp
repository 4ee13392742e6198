// The layout generator: the split search with its winner and ties, the
// group sizes of a block, the reference chains, the 70-pick cut and the
// half turn of the written rows.
#include "app/pallet_design/layout_generator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/pallet_design/layer_places.h"
#include "app/pallet_design/pallet_pattern.h"
#include "tests/pallet_design/pattern_store.h"

namespace {

layout_block root_block(double ax, double ay, double bx, double by, int min_x, int max_x,
                        int min_y, int max_y) {
  layout_block b{};
  b.area_x = ax;
  b.area_y = ay;
  b.box_x = bx;
  b.box_y = by;
  b.min_x_boxes = min_x;
  b.max_x_boxes = max_x;
  b.min_y_boxes = min_y;
  b.max_y_boxes = max_y;
  b.transform = matrix_create_unit_transform("Root");
  return b;
}

struct Pick {
  int boxes_x, boxes_y;
  std::string angle, relative_to, connection;
  bool operator==(const Pick&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pick& p) {
  return os << "(" << p.boxes_x << ", " << p.boxes_y << ", " << p.angle << ", " << p.relative_to
            << ", " << p.connection << ")";
}

std::vector<Pick> best_rows(int rotate_180 = 0) {
  std::vector<Pick> out;
  for (int i = 0; i < num_in_buffer(&layout_best); i++) {
    sBLine row;
    layout_entry_row(layout_list_entry(&layout_best, i), i + 1, rotate_180, &row);
    out.push_back({atoi(bline_cell(&row, 3)), atoi(bline_cell(&row, 4)), bline_cell(&row, 5),
                   bline_cell(&row, 6), bline_cell(&row, 7)});
  }
  return out;
}

// 1200 x 800, boxes 300 x 200, 1 a pick along X and 2..3 along Y, Weave X:
// the splits after 1, 2 and 3 columns give 12, 14 and 12 boxes.
TEST(LayoutGenerator, WeaveXCaseKeepsTheSplitAfterTwoColumns) {
  layout_block root = root_block(1200, 800, 300, 200, 1, 1, 2, 3);
  root.weave_x = 1;
  generate_pall_layout(&root);
  EXPECT_EQ(count_layout_boxes(&layout_best), 14);
  const std::vector<Pick> expected = {
      {1, 2, "0", "PAL--0", "1-A"}, {1, 2, "0", "1--C", "2-A"}, {1, 2, "0", "1--B", "3-A"},
      {1, 2, "0", "3--C", "4-A"},   {1, 3, "90", "3--B", "5-C"}, {1, 3, "90", "5--D", "6-C"}};
  EXPECT_EQ(best_rows(), expected);
  for (int i = 0; i < num_in_buffer(&layout_best); i++) {
    sBLine row;
    layout_entry_row(layout_list_entry(&layout_best, i), i + 1, 0, &row);
    EXPECT_STREQ(bline_cell(&row, 1), "3");
    EXPECT_STREQ(bline_cell(&row, 11), "BOXS VERTICAL");
    EXPECT_STREQ(bline_cell(&row, 2), "");
  }
}

// The worked case's rows, stored as a layout and computed as a layer: two
// columns of two-box picks over x 0..600, then two turned three-box picks
// over x 600..1200, y 0..600.
class GeneratedLayer : public pallet_test::Pattern_Store {};

// The best list's rows as a "Layout:" table stores them (the corner as its
// number).
std::vector<pallet_test::Row> best_layout_table() {
  std::vector<pallet_test::Row> rows;
  for (int i = 0; i < num_in_buffer(&layout_best); i++) {
    sBLine row;
    layout_entry_row(layout_list_entry(&layout_best, i), i + 1, 0, &row);
    pallet_test::Row cells;
    for (int c = 0; c < LAYOUT_COLUMNS; c++) cells.push_back(bline_cell(&row, c));
    cells[LAYOUT_COL_CON_PNT] = std::to_string(layout_list_entry(&layout_best, i)->connection_point);
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(GeneratedLayer, WorkedCaseRowsLandWhereTheSearchPutThem) {
  layout_block root = root_block(1200, 800, 300, 200, 1, 1, 2, 3);
  root.weave_x = 1;
  generate_pall_layout(&root);
  const std::vector<pallet_test::Row> rows = best_layout_table();
  write_item(GRP_PALL_BASE, "B1200",
             pallet_test::Item_Text("B1200", "3.0000").field("Side_X:", "1200").field("Side_Y:", "800")
                 .text());
  write_item(GRP_PALLETTE, "Made",
             pallet_test::Item_Text("Made", "3.0000").field("Base:", "B1200")
                 .field("Box_Side_X:", "300").field("Box_Side_Y:", "200").field("Box_Side_Z:", "100")
                 .field("Pall_Layers:", "1").table("Layout[1]:", pallet_test::layout_columns, rows)
                 .text());
  load();
  sUser* item = pattern("Made");
  ASSERT_NE(item, nullptr);
  static sPall_Layer layer;
  compute_layer_places(&layer, item, pattern_layout_table(item, 1), 0, -1);
  ASSERT_EQ(layer.place_count, 6);
  EXPECT_EQ(layer.box_count, 14);
  const double boxes[6][4] = {{0, 0, 300, 400},     {0, 400, 300, 800},   {300, 0, 600, 400},
                              {300, 400, 600, 800}, {600, 0, 1200, 300},  {600, 300, 1200, 600}};
  for (int p = 0; p < 6; p++) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int m = 0; m < 4; m++) {
      const sMatrix& f = layer.places[p].final[m];
      ASSERT_TRUE(f.valid) << p;
      x0 = std::min(x0, f.elements[0][3]), x1 = std::max(x1, f.elements[0][3]);
      y0 = std::min(y0, f.elements[1][3]), y1 = std::max(y1, f.elements[1][3]);
    }
    EXPECT_NEAR(x0, boxes[p][0], 1e-6) << p;
    EXPECT_NEAR(y0, boxes[p][1], 1e-6) << p;
    EXPECT_NEAR(x1, boxes[p][2], 1e-6) << p;
    EXPECT_NEAR(y1, boxes[p][3], 1e-6) << p;
  }
}

TEST(LayoutGenerator, NoSplitOptionGivesNoPicks) {
  layout_block root = root_block(1200, 800, 300, 200, 1, 1, 2, 3);
  generate_pall_layout(&root);
  EXPECT_EQ(num_in_buffer(&layout_best), 0);
}

// The group size: the smallest that keeps the fewest picks; a remainder
// below the minimum is left out.
TEST(LayoutGenerator, BlockGroupSizes) {
  struct Case {
    int boxes_y, min_y, max_y;
    std::vector<int> picks;
  } cases[] = {
      {6, 1, 4, {3, 3}},
      {7, 1, 3, {3, 3, 1}},
      {7, 2, 3, {3, 3}},
      {1, 2, 3, {}},  // narrower than the minimum group
  };
  for (const Case& c : cases) {
    layout_block root = root_block(100, c.boxes_y * 100.0, 100, 100, 1, 1, c.min_y, c.max_y);
    layout_block block;
    make_same_block(&root, &block, root.area_x, root.area_y);
    quick_allocate_buffer(&layout_working);
    fill_block_with_picks(&block);
    std::vector<int> seen;
    for (int i = 0; i < num_in_buffer(&layout_working); i++)
      seen.push_back(layout_list_entry(&layout_working, i)->boxes_y);
    EXPECT_EQ(seen, c.picks) << c.boxes_y << " boxes, " << c.min_y << ".." << c.max_y;
  }
}

// Same boxes, fewer picks wins; same boxes and picks keeps the first.
TEST(LayoutGenerator, BetterLayoutRule) {
  auto fill = [](S0buffer* list, std::vector<int> groups) {
    quick_allocate_buffer(list);
    for (int g : groups) {
      layout_entry e{};
      e.boxes_x = 1;
      e.boxes_y = g;
      e.connection_point = g;  // tells the lists apart
      add_to_buffer(list, &e);
    }
  };
  layout_block root = root_block(100, 100, 100, 100, 1, 1, 1, 1);
  generate_pall_layout(&root);  // takes the storage, empties the best list
  fill(&layout_best, {2, 2, 2});
  fill(&layout_working, {3, 3});
  keep_better_layout();
  EXPECT_EQ(num_in_buffer(&layout_best), 2);
  fill(&layout_working, {4, 2});
  keep_better_layout();
  EXPECT_EQ(layout_list_entry(&layout_best, 0)->connection_point, 3);
  fill(&layout_working, {7});
  keep_better_layout();
  EXPECT_EQ(num_in_buffer(&layout_best), 1);
  EXPECT_EQ(count_layout_boxes(&layout_best), 7);
}

// A 90-degree pick becomes 270, a 270-degree one (written -90) becomes 90;
// the connection corner and the corner of a place reference turn by XOR 3,
// a pallet reference stays.
TEST(LayoutGenerator, RotateHalfTurnRewritesRows) {
  struct Case {
    double angle;
    const char* reference;
    int corner;
    Pick plain, turned;
  } cases[] = {
      {90, "3--B", 2, {1, 1, "90", "3--B", "1-C"}, {1, 1, "270", "3--C", "1-B"}},
      {270, "12--A", 0, {1, 1, "-90", "12--A", "1-A"}, {1, 1, "90", "12--D", "1-D"}},
      {0, "PAL--0", 0, {1, 1, "0", "PAL--0", "1-A"}, {1, 1, "180", "PAL--0", "1-D"}},
  };
  for (const Case& c : cases) {
    layout_entry e{};
    e.location = matrix_make_transform_from_coords("L", 10, 20, 0, 0, 0, c.angle);
    e.boxes_x = e.boxes_y = 1;
    snprintf(e.relative_to, sizeof e.relative_to, "%s", c.reference);
    e.connection_point = c.corner;
    for (int turn = 0; turn < 2; turn++) {
      sBLine row;
      layout_entry_row(&e, 1, turn, &row);
      const Pick seen{1, 1, bline_cell(&row, 5), bline_cell(&row, 6), bline_cell(&row, 7)};
      EXPECT_EQ(seen, turn ? c.turned : c.plain) << c.angle;
    }
  }
}

TEST(LayoutGenerator, ListsAreCutAtSeventyPicks) {
  // 72 columns of single boxes: every split proposes 71 picks or more.
  layout_block root = root_block(3600, 100, 50, 100, 1, 1, 1, 1);
  root.weave_x = 1;
  generate_pall_layout(&root);
  EXPECT_EQ(num_in_buffer(&layout_best), LAYOUT_LIST_SIZE);
  EXPECT_EQ(count_layout_boxes(&layout_best), LAYOUT_LIST_SIZE);
}

// The most boxes of a x b (either way round) a guillotine arrangement puts
// on w x h, all sizes whole multiples of step: every cut at every step is
// tried, without the search's shortcuts.
int brute_force_guillotine(int w, int h, int a, int b, int step) {
  const int W = w / step, H = h / step, A = a / step, B = b / step;
  std::vector<int> best((W + 1) * (H + 1), -1);
  std::function<int(int, int)> f = [&](int x, int y) {
    int& v = best[x * (H + 1) + y];
    if (v >= 0) return v;
    v = std::max((x / A) * (y / B), (x / B) * (y / A));
    for (int c = 1; c < x; c++) v = std::max(v, f(c, y) + f(x - c, y));
    for (int c = 1; c < y; c++) v = std::max(v, f(x, c) + f(x, y - c));
    return v;
  };
  return f(W, H);
}

// "Suggest Layout" over a table of pallets, boxes and spills: at least the
// boxes of the best guillotine arrangement of the pallet and its spill,
// every pick on the pallet within the spill and none over another, as the
// layer computation places its rows.
class SuggestedLayer : public pallet_test::Pattern_Store {};

TEST_F(SuggestedLayer, PlacesAtLeastTheBestGuillotineArrangementOnThePallet) {
  struct Case {
    int side_x, side_y, box_x, box_y, spill;
  } cases[] = {
      {1200, 800, 400, 300, 0},  {1200, 800, 400, 300, 20}, {1200, 800, 300, 200, 0},
      {1200, 800, 370, 250, 20}, {1200, 1000, 450, 350, 0}, {1200, 1000, 330, 210, 30},
      {1200, 800, 260, 190, 10}, {1140, 1140, 370, 260, 0}, {1200, 800, 500, 280, 20},
  };
  write_item(GRP_PALL_BASE, "Base",
             pallet_test::Item_Text("Base", "3.0000").field("Side_X:", "1").field("Side_Y:", "1").text());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.side_x) + " x " + std::to_string(c.side_y) + ", box " + std::to_string(c.box_x) +
                 " x " + std::to_string(c.box_y) + ", spill " + std::to_string(c.spill));
    layout_block root = root_block(c.side_x + 2 * c.spill, c.side_y + 2 * c.spill, c.box_x, c.box_y, 1, 6, 1, 6);
    root.weave_x = root.weave_y = 1;
    suggest_pall_layout(&root, c.spill, c.spill);
    const int boxes = count_layout_boxes(&layout_best);
    const int guillotine =
        brute_force_guillotine(c.side_x + 2 * c.spill, c.side_y + 2 * c.spill, c.box_x, c.box_y, 10);
    EXPECT_GE(boxes, guillotine);
    EXPECT_EQ(best_guillotine_boxes(c.side_x + 2 * c.spill, c.side_y + 2 * c.spill, c.box_x, c.box_y), guillotine);

    // The rows as the grid gets them, stored as the pattern's layout.
    const std::vector<pallet_test::Row> rows = best_layout_table();
    write_item(GRP_PALL_BASE, "Base",
               pallet_test::Item_Text("Base", "3.0000").field("Side_X:", std::to_string(c.side_x))
                   .field("Side_Y:", std::to_string(c.side_y)).text());
    write_item(GRP_PALLETTE, "Made",
               pallet_test::Item_Text("Made", "3.0000").field("Base:", "Base")
                   .field("Box_Side_X:", std::to_string(c.box_x)).field("Box_Side_Y:", std::to_string(c.box_y))
                   .field("Box_Side_Z:", "100").field("Pall_Layers:", "1")
                   .table("Layout[1]:", pallet_test::layout_columns, rows).text());
    load();
    sUser* item = pattern("Made");
    ASSERT_NE(item, nullptr);
    static sPall_Layer layer;
    compute_layer_places(&layer, item, pattern_layout_table(item, 1), 0, -1);
    EXPECT_EQ(layer.box_count, boxes);
    // Centred as the editor centres a proposal.
    centre_layout_rows(pattern_layout_table(item, 1), &layer);
    compute_layer_places(&layer, item, pattern_layout_table(item, 1), 0, -1);
    char fault[200];
    EXPECT_EQ(check_layer_places(&layer, 0, c.spill, fault, sizeof fault), 0) << fault;
  }
}

}  // namespace
