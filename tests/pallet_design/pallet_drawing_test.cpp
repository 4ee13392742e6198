// The pallet and layer drawing on a real chart on the offscreen platform:
// scale ranges of the four orientations, what a turned view may fill, the
// hit table, and pictures of a layer in each orientation under build/.
#include "app/pallet_design/pallet_drawing.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/pallet_design/pallet_pattern.h"
#include "app/store/store_groups.h"
#include "tests/pallet_design/pattern_store.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace pallet_test;

// Builds the 14 cells in the order of layout_columns, so the two must change together. The row
// number and align name stay empty, the three offsets are 0, and cp is the connection corner as a
// number.
Row row(const char* cycle, int bx, int by, const char* rot, const char* rel, int cp, const char* path = "") {
  return {"", cycle, "", std::to_string(bx), std::to_string(by), rot, rel, std::to_string(cp),
          "0", "0", "0", path, "", ""};
}

// Stores one base and one pattern for each orientation and draws them on a 600 x 600 chart. The
// tests then read the chart's scales and item list and the drawing's globals.
class PalletDrawing : public Pattern_Store {
 protected:
  void SetUp() override {
    Pattern_Store::SetUp();
    // The application must exist before the first form is created.
    ensure_application();
    host = new TForm(nullptr);
    host->SetBounds(0, 0, 620, 620);
    // The chart is created with host as its owner, so TearDown deletes host alone.
    chart = new TRChart(host);
    chart->Parent = host;
    chart->SetBounds(0, 0, 600, 600);
    host->Visible = true;
    for (const char* orient : {"0 Degrees", "90 Degrees", "180 Degrees", "270 Degrees", "45"}) {
      // atoi keeps the leading number, so "90 Degrees" gives base B_90 and pattern PatB_90.
      const std::string name = std::string("B_") + std::to_string(atoi(orient));
      write_item(GRP_PALL_BASE, name,
                 Item_Text(name, "3.0000").field("Side_X:", "1200").field("Side_Y:", "800")
                     .field("Pall_Orient:", orient).text());
      // Layout 1 fills the pallet exactly: two groups of 3 x 5 boxes cover 600 x 400 each side by
      // side, and the 6 x 5 group covers the remaining 1200 x 400 strip at +Y. Layout 2 holds a
      // single pick and so places nothing.
      write_item(GRP_PALLETTE, "Pat" + name,
                 Item_Text("Pat" + name, "3.0000").field("Base:", name).field("Box_Side_X:", "200")
                     .field("Box_Side_Y:", "80").field("Box_Side_Z:", "150").field("Pall_Layers:", "2")
                     .table("Layout[1]:", layout_columns,
                            {row("(3) Pick_And_Place", 3, 5, "0", "PAL--0", 0, "Approach"),
                             row("(2) Place", 3, 5, "0", "1--B", 0),
                             row("(2) Place", 6, 5, "0", "PAL--+Y", 2, "Either")})
                     .table("Layout[2]:", layout_columns, {row("(1) Pick", 3, 5, "0", "", 0)})
                     .text());
    }
    const std::vector<std::string> path_cols = {"Step_Label", "Relative_To", "X", "Y", "Z", "RX",
                                                "RY", "RZ", "Speed", "Precision", "Type_Movement", "Tool"};
    write_item(GRP_PATHS, "Approach",
               Item_Text("Approach", "3.0000").field("Type:", "Place")
                   .table("Path:", path_cols, {{"1", "", "-200", "-100", "50"}, {"0"}}).text());
    // Its own path has just the row 0, while both conditions name Approach instead. The arrow
    // count in the test of the turned view relies on these two rows.
    write_item(GRP_PATHS, "Either",
               Item_Text("Either", "3.0000").field("Type:", "Place")
                   .table("Path:", path_cols, {{"0"}})
                   .table("Ifs:", {"Var.", "Condition.", "Value.", "Instead:"},
                          {{"level", "==", "1", "Approach"}, {"step", ">", "2", "Approach"}})
                   .text());
    load();
  }
  void TearDown() override {
    delete host;
    Pattern_Store::TearDown();
  }
  // k counts from 1 for the table, but the computation gets the layer index k - 1. The result goes
  // into the fixture's one static layer, so a second call overwrites the first.
  sPall_Layer* layout_of(const std::string& name, int k) {
    sUser* p = pattern(name);
    EXPECT_NE(p, nullptr) << name;
    return compute_layer_places(&layer, p, pattern_layout_table(p, k), k - 1, -1);
  }
  // Adds up the comparisons, each 1 or 0, over everything on the chart, so items left from an
  // earlier drawing count too.
  int count_kind(int kind) const {
    int n = 0;
    for (int i = 0; i < chart->ItemCount(); i++) n += chart->ItemAt(i).kind == kind;
    return n;
  }
  TForm* host = nullptr;
  TRChart* chart = nullptr;
  static sPall_Layer layer;
};
sPall_Layer PalletDrawing::layer;

// Labels add 100 mm on each side. At 90 degrees (x, y) shows at (-y, x), so the 800 side spans
// -800..0 on the X scale, or -900..100 with labels, and the 1200 side runs up the Y scale.
TEST_F(PalletDrawing, EachOrientationSetsItsScaleRanges) {
  struct Case {
    const char* base;
    int labels;
    double x_low, x_high, y_low, y_high;
  } cases[] = {
      {"B_0", 1, -100, 1300, -100, 900},   {"B_90", 1, -900, 100, -100, 1300},
      {"B_180", 1, -1300, 100, -900, 100}, {"B_270", 1, -100, 900, -1300, 100},
      {"B_90", 0, -800, 0, 0, 1200},
  };
  for (const Case& c : cases) {
    // Size and rim are set again for each case because drawing without labels leaves LRim at 0.
    chart->SetBounds(0, 0, 600, 600);
    chart->LRim = 40;
    draw_pall_base(pattern(std::string("Pat") + c.base), layout_of(std::string("Pat") + c.base, 1),
                   chart, c.labels, DRAW_FILLED_GROUPS | DRAW_FILLED_PALLET | DRAW_SELECTED);
    EXPECT_DOUBLE_EQ(chart->Scale1X.RangeLow, c.x_low) << c.base;
    EXPECT_DOUBLE_EQ(chart->Scale1X.RangeHigh, c.x_high) << c.base;
    EXPECT_DOUBLE_EQ(chart->Scale1Y.RangeLow, c.y_low) << c.base;
    EXPECT_DOUBLE_EQ(chart->Scale1Y.RangeHigh, c.y_high) << c.base;
    EXPECT_TRUE(chart->Visible) << c.base;
    EXPECT_EQ(chart->LRim, c.labels ? 40 : 0) << c.base;
    if (c.labels) {
      // Skips the "B_" of the name, giving "pallet_layer_90". Only labelled cases save a picture,
      // so the unlabelled B_90 case does not overwrite that one.
      const std::string png = std::string("pallet_layer_") + (c.base + 2);
      EXPECT_FALSE(QImage(QString::fromStdString(save_grab(chart->widget(), png.c_str()))).isNull());
    }
  }
}

TEST_F(PalletDrawing, ATurnedViewFillsNothingAndDrawsNoBars) {
  draw_pall_base(pattern("PatB_0"), layout_of("PatB_0", 1), chart, 1, 7);
  EXPECT_GT(count_kind(1), 0);  // filled rectangles
  EXPECT_GT(count_kind(5), 0);  // 3-D bars
  EXPECT_EQ(count_kind(4), 3);  // one arrow for a path, two for the conditional one
  // Emptied so that the zero counts below speak for the turned drawing alone; the first drawing
  // has just shown that the same groups do give rectangles and bars.
  chart->ClearGraf();
  const sMatrix turned = matrix_make_transform_from_coords("Rotation", 0, 0, 0, 0, 0, 45);
  draw_pall_layer(pattern("PatB_45"), layout_of("PatB_45", 1), chart, &turned, 1, 7);
  EXPECT_GT(count_kind(0), 0);
  EXPECT_EQ(count_kind(1), 0);
  EXPECT_EQ(count_kind(5), 0);
}

TEST_F(PalletDrawing, TheHitTableHoldsEachPlacesCornersOnTheChart) {
  // A global that the drawing reads, set back to 0 at the end so that later tests do not inherit
  // it.
  selected_place = 1;
  draw_pall_base(pattern("PatB_90"), layout_of("PatB_90", 1), chart, 0, 1);
  // Turned 90 degrees: (x, y) shows at (-y, x); the turn's rounding may
  // put a corner a hair inside the whole millimetre that cutting keeps.
  const int expected[3][4] = {{0, 0, -400, 600}, {0, 600, -400, 1200}, {-400, 0, -800, 1200}};
  // Each entry holds two opposite corners in the place's own order, not sorted: the first group's
  // (0, 0) and (600, 400) become (0, 0) and (-400, 600), so the second x is the smaller one.
  for (int p = 0; p < 3; p++)
    for (int v = 0; v < 4; v++) EXPECT_NEAR(place_hit_rects[p][v], expected[p][v], 1) << p << " " << v;
  // Neither index may disturb the table; entry 0 must still show -400 afterwards.
  store_place_hit_rect(40, &dpal_draw_view, &layer.places[0].final[0], &layer.places[0].final[3]);
  store_place_hit_rect(-1, &dpal_draw_view, &layer.places[0].final[0], &layer.places[0].final[3]);
  EXPECT_NEAR(place_hit_rects[0][2], -400, 1);
  EXPECT_STREQ(dpal_draw_item.Name, "PatB_90");
  // A redraw keeps the view of the last drawing.
  chart->ClearGraf();
  // No view is passed here. The far x of -800 shows that the 90-degree turn is still in force,
  // since unturned it would be 1200.
  redraw_layer(pattern("PatB_90"), &dpal_draw_layer, chart, 0, 1);
  EXPECT_NEAR(place_hit_rects[2][2], -800, 1);
  EXPECT_GT(chart->ItemCount(), 0);
  selected_place = 0;
}

TEST_F(PalletDrawing, ALayerWithoutPlacingPlacesShowsOnlyThePallet) {
  draw_pall_base(pattern("PatB_0"), layout_of("PatB_0", 2), chart, 1, 7);
  // The pallet rectangle, its outline, and the four corner names with their dots.
  EXPECT_EQ(count_kind(1), 1);
  EXPECT_EQ(count_kind(0), 4);
  EXPECT_EQ(count_kind(2), 4);
  EXPECT_EQ(count_kind(3), 4);
  // The pallet's rectangle has to be the first item, ahead of its outline and the corner names.
  EXPECT_EQ(chart->ItemAt(0).fill, 0x008080);
}

TEST_F(PalletDrawing, WithoutABaseNothingIsDrawn) {
  write_item(GRP_PALLETTE, "No_Base", Item_Text("No_Base", "3.0000").field("Base:", "None").text());
  load();
  chart->ClearGraf();
  // The layer comes from PatB_0 and is complete, so the unknown base is the one thing that can
  // keep the chart empty.
  draw_pall_base(pattern("No_Base"), layout_of("PatB_0", 1), chart, 1, 7);
  EXPECT_EQ(chart->ItemCount(), 0);
}

}  // namespace
