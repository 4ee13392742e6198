// Box locations of one layout: reference points, connection corners, turns,
// align items, plus values, robot shifts, the xz swap and the row limit.
#include "app/pallet_design/layer_places.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/pallet_design/pallet_pattern.h"
#include "tests/pallet_design/pattern_store.h"

namespace {

using namespace pallet_test;

// Corner coordinates are compared to within a billionth, so a figure cut or rounded on the way
// through the matrices would fail.
constexpr double EPS = 1e-9;

// Builds one layout row of 14 cells, numbers written as text because the table holds text. Cell 0
// and the two before the index stay empty; an empty index leaves the place its own row number, as
// row 7 shows below.
Row place(const char* cycle, const char* align, int bx, int by, const char* rot, const char* rel,
          int cp, int px = 0, int py = 0, int pz = 0, const char* index = "") {
  return {"", cycle, align, std::to_string(bx), std::to_string(by), rot, rel, std::to_string(cp),
          std::to_string(px), std::to_string(py), std::to_string(pz), "", "", index};
}

// Stores one pallet base, one align item and the pattern "Edges", then computes its layouts on
// demand. Boxes are 200 x 80 x 150 on a pallet of 1200 x 800, and the expected figures in the
// tests follow from these sizes.
class LayerPlaces : public Pattern_Store {
 protected:
  void SetUp() override {
    Pattern_Store::SetUp();
    write_item(GRP_PALL_BASE, "B1200",
               Item_Text("B1200", "3.0000").field("Side_X:", "1200").field("Side_Y:", "800")
                   .field("Paper_Thickness:", "3").text());
    write_item(GRP_ALIGNS, "Turn90",
               Item_Text("Turn90", "3.0000").field("Boxs_Rotation:", "90").field("Sub_Line:", "2")
                   .text());
    // Rows refer to each other by number, counted from 1, while the tests index places from 0, so
    // row 8 is places[7]. Putting a row in between shifts both the "2-B" and "3-B" references and
    // the tests' indices.
    std::vector<Row> rows = {
        place("(2) Place", "", 3, 5, "0 Deg", "PAL--0", 0),      // 1
        place("(2) Place", "", 3, 5, "0 Deg", "PAL-+XY", 3),     // 2
        place("(2) Place", "", 3, 5, "0 Deg", "3-B", 0),         // 3 refers to itself
        place("(2) Place", "", 3, 5, "0 Deg", "PAL-D", 3),       // 4
        place("(2) Place", "", 1, 1, "0 Deg", "2-B", 0),         // 5
        place("(2) Place", "Turn90", 2, 1, "0 Deg", "PAL--0", 0),  // 6
        place("(2) Place", "", 3, 5, "90 Deg", "PAL--+X", 0),    // 7
        place("(2) Place", "", 1, 1, "0 Deg", "PAL--0", 1, 7, -3, 33, "12"),  // 8
        place("(1) Pick", "", 2, 4, "0 Deg", "", 0),             // 9
        place("(0) Idle", "", 2, 7, "0 Deg", "", 0),             // 10
        place("Place", "Missing", 1, 6, "0 Deg", "PAL--0", 0),   // 11 plain text: picks and places
    };
    // Robot_Adjust has one bracket per robot and in it one x,y pair per layout, split by the
    // colon: robot 1, counted from 0, shifts the first layout by 10,20 and the second by 30,40.
    write_item(GRP_PALLETTE, "Edges",
               Item_Text("Edges", "3.0000")
                   .field("Base:", "B1200").field("Box_Side_X:", "200").field("Box_Side_Y:", "80")
                   .field("Box_Side_Z:", "150").field("Pall_Layers:", "1,1")
                   .field("Robot_Adjust:", "[0,0:0,0][10,20:30,40]")
                   .table("Layout[1]:", layout_columns, rows)
                   .table("Layout[2]:", layout_columns, {place("(2) Place", "", 1, 1, "0", "PAL--0", 0)})
                   .text());
    load();
    item = pattern("Edges");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the item
    // without checking it again.
    ASSERT_NE(item, nullptr);
  }
  // Takes the layout number from 1, as in the table's name, and passes the index from 0. Every
  // call computes into the same static record, so read what you need of one layout before asking
  // for the next.
  sPall_Layer* layout(int k, int robot = -1) {
    return compute_layer_places(&layer, item, pattern_layout_table(item, k), k - 1, robot);
  }
  sUser* item = nullptr;
  static sPall_Layer layer;
};
sPall_Layer LayerPlaces::layer;

// Checks the valid flag and the position column only; a wrong rotation shows up through the
// positions of the other corners.
void expect_at(const sMatrix& m, double x, double y, double z, const char* what) {
  EXPECT_TRUE(m.valid) << what;
  EXPECT_NEAR(m.elements[0][3], x, EPS) << what;
  EXPECT_NEAR(m.elements[1][3], y, EPS) << what;
  EXPECT_NEAR(m.elements[2][3], z, EPS) << what;
}

TEST_F(LayerPlaces, EachPlaceLandsWhereItsReferenceAndCornerSay) {
  const sPall_Layer* L = layout(1);
  ASSERT_EQ(L->place_count, 11);
  // Corners run origin, +X, +Y, +XY, middle. The connection point is the group's own corner that
  // is put on the reference: a 600 x 400 group with point 3 on the pallet's +XY corner starts at
  // 1200 - 600, 800 - 400 = 600,400. The align item turns each box inside the group, so 2 x 1
  // boxes cover 160 x 200, whereas "90 Deg" turns the whole group about its reference point. Plus
  // values come last: point 1 on the origin gives -200 + 7 = -193.
  struct Case {
    int place;
    double corners[5][2];
    const char* what;
  } cases[] = {
      {0, {{0, 0}, {600, 0}, {0, 400}, {600, 400}, {300, 200}}, "PAL--0"},
      {1, {{600, 400}, {1200, 400}, {600, 800}, {1200, 800}, {900, 600}}, "PAL-+XY, point 3"},
      {3, {{600, 400}, {1200, 400}, {600, 800}, {1200, 800}, {900, 600}}, "PAL-D, point 3"},
      {4, {{1200, 400}, {1400, 400}, {1200, 480}, {1400, 480}, {1300, 440}}, "2-B"},
      {5, {{0, 0}, {160, 0}, {0, 200}, {160, 200}, {80, 100}}, "align of 90 degrees"},
      {6, {{1200, 0}, {1200, 600}, {800, 0}, {800, 600}, {1000, 300}}, "turned 90 about +X"},
      {7, {{-193, -3}, {7, -3}, {-193, 77}, {7, 77}, {-93, 37}}, "point 1 with plus values"},
  };
  for (const Case& c : cases)
    for (int m = 0; m < 5; m++)
      expect_at(L->places[c.place].final[m], c.corners[m][0], c.corners[m][1],
                c.place == 7 ? 33 : 0, c.what);
}

TEST_F(LayerPlaces, PlaceThreeAgainstItselfHasNoValidReference) {
  const sPall_Place& p = layout(1)->places[2];
  // Row 3 names itself, so its reference has no position to start from. The row still counts as a
  // place and its boxes are still in the box count.
  EXPECT_EQ(p.relative_place, 2);
  EXPECT_FALSE(p.loc_base.valid);
  for (const sMatrix& m : p.final) EXPECT_FALSE(m.valid);
}

TEST_F(LayerPlaces, CountsOrderAndPickSizesFollowTheCycleTypes) {
  const sPall_Layer* L = layout(1);
  // Places 1-8 place 15+15+15+15+1+2+15+1 boxes, the plain-text row 6 more.
  EXPECT_EQ(L->box_count, 85);
  EXPECT_EQ(L->places[8].cycle_type, CYCLE_PICK);
  EXPECT_FALSE(L->places[8].final[0].valid);
  // The pick row of 2 x 4 is expected to hold 4, not the product 8, and the idle row after it
  // holds 4 too, whatever its own 2 x 7 says.
  EXPECT_EQ(L->places[8].pick_boxes, 4);
  EXPECT_EQ(L->places[9].pick_boxes, 4);
  EXPECT_EQ(L->places[10].cycle_type, CYCLE_PICK_AND_PLACE);
  EXPECT_EQ(L->places[10].pick_boxes, 6);
  EXPECT_EQ(L->places[0].pick_boxes, 0);
  // Row 8 is the only one with an index typed in.
  EXPECT_EQ(L->has_order, 1);
  EXPECT_EQ(L->places[7].index, 12);
  EXPECT_EQ(L->places[6].index, 7);
  EXPECT_EQ(L->places[5].align_rotation, 90);
  EXPECT_EQ(L->places[5].align_sub_line, 2);
  EXPECT_NE(L->places[5].align, nullptr);
  // An align name without an item leaves the pointer null but keeps the name.
  EXPECT_EQ(L->places[10].align, nullptr);
  EXPECT_STREQ(L->places[10].align_name, "Missing");
  // The lowest x comes from row 8, which hangs over the pallet's edge.
  EXPECT_DOUBLE_EQ(L->min_x, -193);
  EXPECT_DOUBLE_EQ(L->max_y, 800);
}

TEST_F(LayerPlaces, TheLayoutAtNIsXzSwapped) {
  const sPall_Layer* L = layout(2);
  // Pall_Layers is "1,1" and this layout has index 1, equal to the first part, so box x and z
  // change places: 200 x 80 x 150 becomes 150 x 80 x 200.
  EXPECT_EQ(L->xz_swapped, 1);
  EXPECT_DOUBLE_EQ(L->box_x, 150);
  EXPECT_DOUBLE_EQ(L->box_y, 80);
  EXPECT_DOUBLE_EQ(L->box_z, 200);
  expect_at(L->places[0].final[CORNER_XY], 150, 80, 0, "swapped box");
  // The same record computed again for the first layout must lose the swap.
  EXPECT_EQ(layout(1)->xz_swapped, 0);
  EXPECT_DOUBLE_EQ(layer.box_z, 150);
}

TEST_F(LayerPlaces, ARobotShiftMovesThePalletFramesAndEveryGroup) {
  const sPall_Layer* L = layout(1, 1);
  EXPECT_EQ(L->adjust_x, 10);
  EXPECT_EQ(L->adjust_y, 20);
  expect_at(L->pallet_frames[CORNER_XY], 1210, 820, 0, "shifted +XY frame");
  expect_at(L->pallet_frames[CORNER_MIDDLE], 610, 420, 0, "shifted centre");
  expect_at(L->places[0].final[0], 10, 20, 0, "shifted group");
  // The second layout of robot 1 has its own shift; no robot, no shift.
  EXPECT_EQ(layout(2, 1)->adjust_x, 30);
  EXPECT_EQ(layout(2, 1)->adjust_y, 40);
  EXPECT_EQ(layout(1, -1)->adjust_x, 0);
}

TEST_F(LayerPlaces, WithoutAPalletBaseOnlyTheBoxSizesAreSet) {
  write_item(GRP_PALLETTE, "No_Base",
             Item_Text("No_Base", "3.0000").field("Base:", "Nowhere").field("Box_Side_X:", "200")
                 .field("Pall_Layers:", "1")
                 .table("Layout[1]:", layout_columns, {place("(2) Place", "", 1, 1, "0", "PAL--0", 0)})
                 .text());
  // SetUp has already loaded the store, so an item written afterwards needs another load before it
  // can be looked up.
  load();
  sUser* p = pattern("No_Base");
  ASSERT_NE(p, nullptr);
  compute_layer_places(&layer, p, pattern_layout_table(p, 1), 0, -1);
  // The table does have a row, but without a base there are no pallet frames to set it on.
  EXPECT_EQ(layer.place_count, 0);
  EXPECT_DOUBLE_EQ(layer.box_x, 200);
  EXPECT_FALSE(layer.pallet_frames[0].valid);
}

TEST_F(LayerPlaces, ALayoutOfMoreThanFortyRowsKeepsFortyAndTellsTheEngineer) {
  std::vector<Row> rows(45, place("(2) Place", "", 1, 1, "0", "PAL--0", 0));
  write_item(GRP_PALLETTE, "Long",
             Item_Text("Long", "3.0000").field("Base:", "B1200").field("Box_Side_X:", "200")
                 .field("Box_Side_Y:", "80").field("Pall_Layers:", "1")
                 .table("Layout[1]:", layout_columns, rows).text());
  load();
  sUser* p = pattern("Long");
  ASSERT_NE(p, nullptr);
  compute_layer_places(&layer, p, pattern_layout_table(p, 1), 0, -1);
  EXPECT_EQ(layer.place_count, PALL_MAX_PLACES);
  // Each row is one box, so the count also shows that the five rows cut off add nothing.
  EXPECT_EQ(layer.box_count, PALL_MAX_PLACES);
  EXPECT_TRUE(told("45 Places, Only 40 Used"));
}

// The layer is computed in the caller's record: one that held a longer
// layer must come out as the same layer computed into a clear record, with
// nothing of the longer one left in the places beyond the new count.
TEST_F(LayerPlaces, ALayerComputedOverALongerOneEqualsOneComputedFresh) {
  auto fresh = std::make_unique<sPall_Layer>();
  // Index 1 and robot 1 are what layout(2, 1) passes below, so both records are computed from the
  // same input.
  compute_layer_places(fresh.get(), item, pattern_layout_table(item, 2), 1, 1);
  // Fills the shared record with 11 places first, so that the one-place layout has something to
  // clear away.
  ASSERT_EQ(layout(1)->place_count, 11);
  const sPall_Layer* L = layout(2, 1);
  ASSERT_EQ(L->place_count, 1);
  EXPECT_EQ(L->box_count, fresh->box_count);
  EXPECT_EQ(L->has_order, fresh->has_order);
  EXPECT_EQ(L->adjust_x, fresh->adjust_x);
  EXPECT_EQ(L->adjust_y, fresh->adjust_y);
  EXPECT_EQ(L->width_x, fresh->width_x);
  EXPECT_EQ(L->width_y, fresh->width_y);
  for (int m = 0; m < PALL_FRAMES; m++)
    for (int r = 0; r < 3; r++) {
      EXPECT_EQ(L->places[0].final[m].elements[r][3], fresh->places[0].final[m].elements[r][3]);
      EXPECT_EQ(L->pallet_frames[m].elements[r][3], fresh->pallet_frames[m].elements[r][3]);
    }
  // Looks at raw bytes from the second place to the end of the array, so leftovers in any field
  // count, also in places whose valid flag is off.
  const auto* stale = reinterpret_cast<const unsigned char*>(&L->places[1]);
  const size_t bytes = (PALL_MAX_PLACES - 1) * sizeof(sPall_Place);
  size_t nonzero = 0;
  for (size_t b = 0; b < bytes; b++) nonzero += stale[b] != 0;
  EXPECT_EQ(nonzero, 0u) << "places beyond the count keep bytes of the longer layer";
}

TEST(PallLayersCounts, EachPartIsHeldToItsRange) {
  struct Case {
    const char* text;
    int n, m;
  } cases[] = {{"3", 3, 0}, {"2,1", 2, 1}, {"-4,700", 0, 500}, {"", 0, 0}, {"8,8", 8, 8}};
  for (const Case& c : cases) {
    // Both start at -1, which no case expects, so a part left unwritten fails: "3" must still set
    // the second to 0.
    int n = -1, m = -1;
    pall_layers_counts(c.text, &n, &m);
    EXPECT_EQ(n, c.n) << c.text;
    EXPECT_EQ(m, c.m) << c.text;
  }
}

}  // namespace
