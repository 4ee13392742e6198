// Pallet plans: a hand-made pattern of ten layers of 60 boxes in two
// layouts (one xz-swapped) with paper, checked box group by box group; the
// paper forms, layout counts, pick grouping, the next-pick chain and totals.
#include "app/pallet_design/pallet_plan.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/pallet_design/pallet_pattern.h"
#include "tests/pallet_design/pattern_store.h"

namespace {

using namespace pallet_test;

// Tolerance for positions and heights, which come out of chained matrix products and sums; counts
// and flags are compared exactly.
constexpr double EPS = 1e-9;

// Builds one layout row in the column order of layout_columns, so the cells are matched by
// position alone and the empty ones must stay. cp picks the corner of the box group that lands on
// the reference point: 0 its origin, 2 its +Y corner, 3 its +XY corner. px, py and pz then shift
// the group from there.
Row row(const char* cycle, int bx, int by, const char* rot, const char* rel, int cp, int px = 0,
        int py = 0, int pz = 0) {
  return {"", cycle, "", std::to_string(bx), std::to_string(by), rot, rel, std::to_string(cp),
          std::to_string(px), std::to_string(py), std::to_string(pz), "", "", ""};
}

// The layouts of the hand-made pattern (its fixture file holds the same):
// four groups of 3 x 5 boxes of 200 x 80 fill the 1200 x 800 pallet.
const std::vector<Row> upright = {
    row("(3) Pick_And_Place", 3, 5, "0 Deg", "PAL--0", 0),
    row("(3) Pick_And_Place", 3, 5, "0 Deg", "1--B", 0, 5, 0, 10),
    row("(3) Pick_And_Place", 3, 5, "0 Deg", "PAL--+Y", 2),
    row("(3) Pick_And_Place", 3, 5, "180 Deg", "PAL--+XY", 0),
};
// Three groups of 4 x 5 boxes lying on their side (150 x 80 x 200).
const std::vector<Row> swapped = {
    row("(3) Pick_And_Place", 4, 5, "0 Deg", "PAL--0", 0),
    row("(3) Pick_And_Place", 4, 5, "90 Deg", "1--B", 0),
    row("(3) Pick_And_Place", 4, 5, "0 Deg", "PAL--D", 3, 0, -10, 25),
};

// Worked out by hand: origin, +X, +Y, +XY corner and middle (x, y), and z.
struct Group {
  // The five points stand in the order of the plan's final[0..4], so the index m of the test loop
  // serves both.
  double at[5][2];
  double z;
};
// Each upright group measures 3 x 200 = 600 by 5 x 80 = 400. Group 1 starts at group 0's +X
// corner, shifted by 5 and raised by 10: 600 + 5 = 605. Group 2 puts its own +Y corner on the
// pallet's (0, 800), so its origin is at 800 - 400 = 400. Group 3 is turned 180 degrees about
// (1200, 800) and so runs back to (600, 400).
const Group upright_groups[4] = {
    {{{0, 0}, {600, 0}, {0, 400}, {600, 400}, {300, 200}}, 0},
    {{{605, 0}, {1205, 0}, {605, 400}, {1205, 400}, {905, 200}}, 10},
    {{{0, 400}, {600, 400}, {0, 800}, {600, 800}, {300, 600}}, 0},
    {{{1200, 800}, {600, 800}, {1200, 400}, {600, 400}, {900, 600}}, 0},
};
// A lying group is 4 x 150 = 600 by 5 x 80 = 400. Group 1 is turned 90 degrees at (600, 0): its X
// side runs up to y 600, its Y side back to x 200. Group 2 puts its +XY corner on (1200, 800 -
// 10), which gives the origin (600, 390), raised by 25.
const Group swapped_groups[3] = {
    {{{0, 0}, {600, 0}, {0, 400}, {600, 400}, {300, 200}}, 0},
    {{{600, 0}, {600, 600}, {200, 0}, {200, 600}, {400, 300}}, 0},
    {{{600, 390}, {1200, 390}, {600, 790}, {1200, 790}, {900, 590}}, 25},
};

// Fixture with one plan that is filled again by each plan_of call, so a later call in the same
// test starts from the former result.
class PallPlan : public Pattern_Store {
 protected:
  void SetUp() override {
    Pattern_Store::SetUp();
    // The hand-made pattern of ten layers and its base, as files.
    fs::copy(fs::path(TEST_FIXTURES) / "pallet_design" / "hand60", root,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Reads what is on disk at this moment; a test that writes more items has to call load() again
    // before it plans them.
    load();
  }
  // Writes an item with both layout tables, whatever the layouts text asks for. Only the first,
  // upright table can be replaced; the second is always the lying one.
  void write_pattern(const std::string& name, const std::string& paper, const std::string& layouts,
                     const std::vector<int>& same_as, const std::vector<Row>& first = upright) {
    write_item(GRP_PALLETTE, name,
               Item_Text(name, "3.0000").field("Base:", "B1200").field("Box_Side_X:", "200")
                   .field("Box_Side_Y:", "80").field("Box_Side_Z:", "150")
                   .field("Box_Lip_Z:", "2").field("Use_Paper:", paper)
                   .field("Pall_Layers:", layouts)
                   .table("Layers:", layers_columns, layers_rows(same_as))
                   .table("Layout[1]:", layout_columns, first)
                   .table("Layout[2]:", layout_columns, swapped)
                   .text());
  }
  // Returns -2 when the item itself was not found, which keeps that case apart from the -1 of a
  // plan that could not be computed.
  int plan_of(const std::string& name, int robot = -1) {
    sUser* p = pattern(name);
    EXPECT_NE(p, nullptr) << name;
    return p ? compute_pall_plan(p, plan, robot) : -2;
  }
  // Plans are several megabytes: on the heap here, never on the stack.
  std::unique_ptr<sPall_Plan> owned = std::make_unique<sPall_Plan>();
  // Must stay declared after owned: members are initialised in the order of their declaration, and
  // this one reads the other.
  sPall_Plan* plan = owned.get();
};

TEST_F(PallPlan, EveryBoxGroupOfTheHandMadePatternLandsOnItsHandComputedPlace) {
  ASSERT_EQ(plan_of("Hand60"), 0);
  ASSERT_EQ(plan->layer_count, 10);
  // Upright layers are 150 high and lying ones 200, in turns: 0, 0 + 150 = 150, 150 + 200 = 350,
  // 350 + 150 = 500, and so on.
  const double z_base[10] = {0, 150, 350, 500, 700, 850, 1050, 1200, 1400, 1550};
  for (int k = 0; k < 10; k++) {
    const sPall_Layer& L = plan->layers[k];
    const bool lying = k % 2 == 1;
    EXPECT_EQ(L.xz_swapped, lying ? 1 : 0) << k;
    EXPECT_EQ(plan->definition_index[k], lying ? 1 : 0) << k;
    EXPECT_EQ(L.box_count, 60) << k;
    EXPECT_NEAR(L.z_base, z_base[k], EPS) << k;
    const Group* groups = lying ? swapped_groups : upright_groups;
    const int count = lying ? 3 : 4;
    ASSERT_EQ(L.place_count, count) << k;
    for (int p = 0; p < count; p++)
      for (int m = 0; m < 5; m++) {
        const sMatrix& f = L.places[p].final[m];
        EXPECT_TRUE(f.valid);
        EXPECT_NEAR(f.elements[0][3], groups[p].at[m][0], EPS) << k << "/" << p << "/" << m;
        EXPECT_NEAR(f.elements[1][3], groups[p].at[m][1], EPS) << k << "/" << p << "/" << m;
        // A place's own z counts from the bottom of its layer, so z_base is added on both sides to
        // compare heights above the base.
        EXPECT_NEAR(f.elements[2][3] + L.z_base, groups[p].z + z_base[k], EPS) << k << "/" << p;
      }
    // An upright layer has a lying one above it and the other way round; the top layer has none
    // above and reports 0.
    EXPECT_EQ(L.next_xz_swapped, k == 9 ? 0 : (lying ? 0 : 1)) << k;
  }
  EXPECT_EQ(plan->total_boxes, 600);
  // Five upright layers of 4 groups and five lying ones of 3: 20 + 15 = 35. Both kinds hold 60
  // boxes, as 4 x 15 and as 3 x 20.
  EXPECT_EQ(plan->total_places, 35);
  EXPECT_EQ(plan->max_layer_boxes, 60);
  EXPECT_DOUBLE_EQ(plan->boxes_per_place, 600.0 / 35);
  EXPECT_EQ(plan->bring_base, 1);
  EXPECT_STREQ(plan->name, "Hand60");
  EXPECT_STREQ(plan->base.Name, "B1200");
  EXPECT_FLOAT_EQ(plan->pattern_values[1], 200);
  EXPECT_FLOAT_EQ(plan->pattern_values[7], 2);
}

// The Y form gives the first layer with paper and the step: "Y,2,3" puts sheets under layers 2, 5
// and 8. A negative first is kept as it is, while a step of 0 becomes 1, so "Y,-4,0" has paper
// under every layer. The L form, in either case of the letter, holds one flag for each layer from
// 0 up, and layers past its end get none.
TEST_F(PallPlan, PaperFormsGiveTheirSheetsAndHeights) {
  struct Case {
    const char* paper;
    int mode, first, every;
    int paper_under[10];
    int sheets_at_or_below[10];
  } cases[] = {
      {"Y,0,3", 'Y', 0, 3, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4}},
      {"Y,2,3", 'Y', 2, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3}},
      {"Y,-4,0", 'Y', -4, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"l,1,0,1", 'L', 0, 0, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 2, 2, 2, 2, 2, 2, 2, 2}},
      {"", 0, 0, 0, {}, {}},
      {"No", 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    write_pattern("Paper", c.paper, "1,1", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
    load();
    ASSERT_EQ(plan_of("Paper"), 0) << c.paper;
    EXPECT_EQ(plan->paper_mode, c.mode) << c.paper;
    EXPECT_EQ(plan->paper_first, c.first) << c.paper;
    EXPECT_EQ(plan->paper_every, c.every) << c.paper;
    int sheets = 0;
    for (int k = 0; k < 10; k++) {
      EXPECT_EQ(plan->layer_paper[k].paper != 0, c.paper_under[k] != 0) << c.paper << " " << k;
      // A layer's own sheet already lifts it by 3.0. With "Y,0,3", layer 3 lies on its own sheet
      // and the one under layer 0: 2 x 3.0 = 6, while its lip offset is only 1 x 2.0 = 2.
      EXPECT_NEAR(plan->layer_paper[k].z_offset, 3.0 * c.sheets_at_or_below[k], EPS) << c.paper << " " << k;
      // Sheets strictly below the layer lift it by the box lip each.
      EXPECT_NEAR(plan->lip_offset[k], 2.0 * sheets, EPS) << c.paper << " " << k;
      // Counted only after the checks of this layer, since the lip offset above must not include
      // the layer's own sheet.
      sheets += c.paper_under[k] != 0;
    }
    EXPECT_EQ(plan->paper_layers, sheets) << c.paper;
  }
}

// The two numbers count the upright and then the lying definitions, cut off at ten in total: "8,8"
// gives 8 upright and only 2 lying. The rows of "Layers:" set the layer count on their own, also
// cut at ten, so "0" still gives two layers without any definition.
TEST_F(PallPlan, LayoutCountsAndLayerRowsSetTheDefinitionsAndLayers) {
  struct Case {
    const char* layouts;
    std::vector<int> same_as;
    int layer_count;
    int defined;  // definitions with places
    int swapped_from;
  } cases[] = {
      {"3,2", {1, 2, 3, 4, 5}, 5, 5, 3},
      {"8,8", {1}, 1, 10, 8},
      {"1,1", std::vector<int>(12, 1), 10, 2, 1},
      {"1,1", {}, 0, 2, 1},
      {"0", {1, 1}, 2, 0, 0},
  };
  for (const Case& c : cases) {
    write_pattern("Counts", "", c.layouts, c.same_as);
    load();
    ASSERT_EQ(plan_of("Counts"), 0) << c.layouts;
    EXPECT_EQ(plan->layer_count, c.layer_count) << c.layouts;
    int defined = 0;
    for (int l = 0; l < PALL_MAX_DEFINITIONS; l++) {
      // Layouts beyond the two tables are empty but still computed.
      defined += plan->definitions[l].side_x != 0;
      if (plan->definitions[l].side_x != 0) {
        EXPECT_EQ(plan->definitions[l].xz_swapped, l >= c.swapped_from) << c.layouts << " " << l;
      }
    }
    EXPECT_EQ(defined, c.defined) << c.layouts;
    if (c.layer_count == 0) {
      EXPECT_EQ(plan->total_boxes, 0);
      EXPECT_EQ(plan->total_places, 0);
    }
  }
}

// Same_As counts from 1 and definition_index from 0, so 5 becomes 4, and an empty cell or 0 both
// fall back to index 0.
TEST_F(PallPlan, SameAsEmptyOrZeroUsesTheFirstLayoutAndBeyondTenIsRefused) {
  write_item(GRP_PALLETTE, "SameAs",
             Item_Text("SameAs", "3.0000").field("Base:", "B1200").field("Box_Side_X:", "200")
                 .field("Box_Side_Y:", "80").field("Box_Side_Z:", "150").field("Pall_Layers:", "1,1")
                 .table("Layers:", layers_columns,
                        {{"1", "", "", "", ""}, {"2", "0", "1.5", "-2", "7"}, {"3", "11", "", "", ""},
                         {"4", "5", "", "", ""}})
                 .table("Layout[1]:", layout_columns, upright)
                 .table("Layout[2]:", layout_columns, swapped)
                 .text());
  load();
  ASSERT_EQ(plan_of("SameAs"), 0);
  EXPECT_EQ(plan->definition_index[0], 0);
  EXPECT_EQ(plan->definition_index[1], 0);
  EXPECT_EQ(plan->layers[1].box_count, 60);
  EXPECT_DOUBLE_EQ(plan->extra_x[1], 1.5);
  EXPECT_DOUBLE_EQ(plan->extra_y[1], -2);
  EXPECT_DOUBLE_EQ(plan->extra_z[1], 7);
  // 11 names no definition of the ten: the layer stays empty, and says so.
  EXPECT_EQ(plan->layers[2].place_count, 0);
  EXPECT_TRUE(told("Layer 3: Same_As 11 Beyond 2 Layouts"));
  // 5 is within the ten but beyond the two layouts: an empty definition.
  EXPECT_EQ(plan->definition_index[3], 4);
  EXPECT_EQ(plan->layers[3].place_count, 0);
  EXPECT_TRUE(told("Layer 4: Same_As 5 Beyond 2 Layouts"));
  // Only layers 0 and 1 add height, 150 each. The empty layer 2 adds nothing, and neither does the
  // extra z of 7 on layer 1.
  EXPECT_NEAR(plan->layers[3].z_base, 300, EPS);
}

TEST_F(PallPlan, PlainPickRowsMergeIntoOnePickAndTheNextPickChainWraps) {
  const std::vector<Row> picks = {
      row("(1) Pick", 1, 2, "0", "", 0),
      row("(1) Pick", 1, 4, "0", "", 0),
      row("(1) Pick", 1, 3, "0", "", 0),
      row("(2) Place", 3, 5, "0", "PAL--0", 0),
      row("(3) Pick_And_Place", 2, 6, "0", "PAL--+X", 1),
      row("(3) Pick_And_Place", 1, 1, "0", "PAL--+Y", 2),
  };
  write_pattern("Picks", "", "1,1", {1, 2, 1}, picks);
  load();
  ASSERT_EQ(plan_of("Picks"), 0);
  const sPall_Layer& L0 = plan->layers[0];
  EXPECT_EQ(L0.places[0].pick_start, 1);
  EXPECT_EQ(L0.places[0].pick_x, 1);
  // The three pick rows of 2, 4 and 3 boxes become one pick on the first row with the largest
  // size, not the sum or the last.
  EXPECT_EQ(L0.places[0].pick_y, 4);
  // The merged rows and the plain place after them start no pick; each Pick_And_Place row starts
  // its own.
  EXPECT_EQ(L0.places[1].pick_start, 0);
  EXPECT_EQ(L0.places[2].pick_start, 0);
  EXPECT_EQ(L0.places[3].pick_start, 0);
  EXPECT_EQ(L0.places[4].pick_start, 1);
  EXPECT_EQ(L0.places[4].pick_y, 6);
  EXPECT_EQ(L0.places[5].pick_start, 1);
  // Each pick knows the next one: 1x4 -> 2x6 -> 1x1 -> layer 1's 4x5 ...
  EXPECT_EQ(L0.places[0].next_pick_x, 2);
  EXPECT_EQ(L0.places[0].next_pick_y, 6);
  EXPECT_EQ(L0.places[4].next_pick_y, 1);
  EXPECT_EQ(L0.places[5].next_pick_x, 4);
  EXPECT_EQ(L0.places[5].next_pick_y, 5);
  // ... and the last pick of the top layer the first pick of layer 0.
  const sPall_Layer& top = plan->layers[2];
  EXPECT_EQ(top.places[5].next_pick_x, 1);
  EXPECT_EQ(top.places[5].next_pick_y, 4);
  // The definitions never carry the plan's pick fields.
  EXPECT_EQ(plan->definitions[0].places[0].pick_start, 0);
}

TEST_F(PallPlan, AMissingBaseLeavesTheWholePlanClear) {
  // Fills the plan first, so that the checks below prove the failed call wiped old data.
  ASSERT_EQ(plan_of("Hand60"), 0);
  write_item(GRP_PALLETTE, "Lost",
             Item_Text("Lost", "3.0000").field("Base:", "Gone").field("Pall_Layers:", "1")
                 .table("Layers:", layers_columns, layers_rows({1})).text());
  load();
  EXPECT_EQ(plan_of("Lost"), -1);
  EXPECT_EQ(plan->layer_count, 0);
  EXPECT_EQ(plan->total_boxes, 0);
  EXPECT_EQ(plan->name[0], 0);
  EXPECT_EQ(plan->layers[0].place_count, 0);
}

TEST_F(PallPlan, ProductLayersLimitTheTotals) {
  ASSERT_EQ(plan_of("Hand60"), 0);
  // A product item of six fields, "Layers:" the last.
  static sUser product;
  fillin_empty_obj(nullptr, 31, &product, "P");
  static s1P slot;
  for (int f = 0; f < 6; f++) put_to_buffer(&product.params, &slot);
  struct Case {
    const char* layers;
    int boxes, places;
  } cases[] = {{"3", 180, 11}, {"0", 600, 35}, {"40", 600, 35}, {"", 600, 35}};
  for (const Case& c : cases) {
    // Planned anew for each case, because the call below overwrites the totals.
    ASSERT_EQ(plan_of("Hand60"), 0);
    str_set(static_cast<s1P*>(position_in_buffer(&product.params, 5))->value, c.layers, SLOT_VALUE_SIZE);
    sum_pall_plan_totals(0, pattern("Hand60"), plan, &product);
    // Three layers give 3 x 60 = 180 boxes in 4 + 3 + 4 = 11 places. Empty, 0 and a number above
    // the ten layers set no limit.
    EXPECT_EQ(plan->total_boxes, c.boxes) << c.layers;
    EXPECT_EQ(plan->total_places, c.places) << c.layers;
    // The average stays that of the whole plan even when the totals are limited.
    EXPECT_DOUBLE_EQ(plan->boxes_per_place, 600.0 / 35) << c.layers;
  }
}

}  // namespace
