// Old pattern items: their "Layer[%d]:" texts of set-up versions 1.40 to
// 2.07, with references and a self-reference, turn into "Layers:" rows and
// "Layout:" tables once, when they are loaded; limits refuse the conversion
// and leave the file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/pallet_design/layer_places.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/basics.h"
#include "shared/text_utils.h"
#include "tests/pallet_design/pattern_store.h"

namespace {

using namespace pallet_test;

// Opened in binary so that comparisons cover the exact bytes, line ends included. A file that
// cannot be opened reads as an empty text.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rows of a table slot, cells joined by '|', rows by ';'.
std::string rows_of(s1P* table, int cells) {
  // Every cell is followed by its own bar, the last one too, so an empty cell shows as two bars in
  // a row. Two rows of two cells read "1|1|;2|1|;", and a table without rows gives an empty text.
  std::string out;
  for (int r = 0; r < table_row_count(table); r++) {
    for (int c = 0; c < cells; c++) out += std::string(bline_cell(table_row(table, r), c)) + "|";
    out += ";";
  }
  return out;
}

// Writes old items with write_old, lets load() convert them and reads the resulting tables back as
// flat texts. All patterns stand on the 1200 x 800 base that SetUp stores.
class OldPatterns : public Pattern_Store {
 protected:
  void SetUp() override {
    Pattern_Store::SetUp();
    write_item(GRP_PALL_BASE, "B1200",
               Item_Text("B1200", "3.0000").field("Side_X:", "1200").field("Side_Y:", "800").text());
  }
  // Stores the item only; the test has to call load() before pattern() can show a conversion. The
  // layouts argument goes into "Pall_Layers:", which in these old texts counts the layers.
  void write_old(const std::string& name, const std::string& version, const std::string& layouts,
                 const std::vector<std::string>& layers) {
    Item_Text text(name, version);
    text.field("Base:", "B1200").field("Box_Side_X:", "200").field("Box_Side_Y:", "80")
        .field("display_color:", "255").field("Pall_Layers:", layouts);
    // The fields are numbered from 1, the same numbers that references use: "-x:1" points at
    // layers[0].
    for (size_t j = 0; j < layers.size(); j++)
      text.field("Layer[" + std::to_string(j + 1) + "]:", layers[j]);
    write_item(GRP_PALLETTE, name, text.text());
  }
  std::string layers_of(const std::string& name) {
    return rows_of(item_slot(pattern(name), PAT_FIELD_LAYERS), 2);
  }
  // k counts from 1 like the "Layout[1]:" names, so the loops below pass k + 1.
  std::string layout_of(const std::string& name, int k) {
    return rows_of(pattern_layout_table(pattern(name), k), LAYOUT_COLUMNS);
  }
};

TEST_F(OldPatterns, EachVersionsTextsBecomeLayerRowsAndLayoutTables) {
  // A 1.40 group opens with its Y box count, so the conversion has to supply the rest:
  // "[5,0,PAL-0,..." becomes a pick-and-place row with align name 1, one box along X and 5 along
  // Y. Layer 2 refers to layer 1 and shares its layout; layer 3 has its own text and becomes
  // layout 2.
  write_old("Old_140", "1.4000", "3",
            {"[5,0,PAL-0,0,0,0,0,,2][5,0,1-B,0,0,0,0,,2]", "-x:1", "[4,90,PAL-+XY,3,0,0,0,,1]"});
  write_old("Old_153", "1.5300", "4",
            {"[Al,4,0,PAL-0,0,1,2,3,Pth,5]", "-x:1", "[Bl,2,90,1-A,1,0,0,0,,1]", "-x:2"});
  write_old("Old_196", "1.9600", "2", {"[(1),,3,0,PAL-+X,1,0,0,0,,0]", "[(2),Al,2,90,PAL-D,3,4,5,6,Pth,7]"});
  // The X count has its own field here: 2 along X, 3 along Y, turned 180. After the self-reference
  // is dropped, the remaining rows keep their layer numbers, so they read 1 and 3 with no 2.
  write_old("Old_207", "2.0700", "3",
            {"[(2),Al,2,3,180,PAL-0,0,1,2,3,Pth,4,9]", "-x:2", "-x:1"});
  load();
  // An empty text in layouts means that this layout has no rows, as for Old_207, where both
  // remaining layers use layout 1.
  struct Case {
    const char* name;
    const char* layers;
    const char* layouts[2];
  } cases[] = {
      {"Old_140", "1|1|;2|1|;3|2|;",
       {"1|(3) Pick_And_Place|1|1|5|0|PAL-0|0|0|0|0||2||;"
        "2|(3) Pick_And_Place|1|1|5|0|1-B|0|0|0|0||2||;",
        "1|(3) Pick_And_Place|1|1|4|90|PAL-+XY|3|0|0|0||1||;"}},
      // A reference to a layer that was itself a reference gives layout 1.
      {"Old_153", "1|1|;2|1|;3|2|;4|1|;",
       {"1|(3) Pick_And_Place|Al|1|4|0|PAL-0|0|1|2|3|Pth|5||;",
        "1|(3) Pick_And_Place|Bl|1|2|90|1-A|1|0|0|0||1||;"}},
      {"Old_196", "1|1|;2|2|;",
       {"1|(1) Pick||1|3|0|PAL-+X|1|0|0|0||0||;",
        "1|(2) Place|Al|1|2|90|PAL-D|3|4|5|6|Pth|7||;"}},
      // Layer 2 names itself and is lost.
      {"Old_207", "1|1|;3|1|;", {"1|(2) Place|Al|2|3|180|PAL-0|0|1|2|3|Pth|4|9|;", ""}},
  };
  for (const Case& c : cases) {
    sUser* item = pattern(c.name);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(layers_of(c.name), c.layers) << c.name;
    for (int k = 0; k < 2; k++) EXPECT_EQ(layout_of(c.name, k + 1), c.layouts[k]) << c.name << " " << k;
    // The count follows the rows and not the highest layer number: Old_207 has 2 rows although its
    // last one is layer 3.
    EXPECT_EQ(item->layer_count, table_row_count(item_slot(item, PAT_FIELD_LAYERS))) << c.name;
    // Saved with the program's version: the next load converts nothing.
    EXPECT_NE(read_text(item_path(GRP_PALLETTE, c.name)).find("Setup_Version:  3.5000"), std::string::npos);
    EXPECT_EQ(read_text(item_path(GRP_PALLETTE, c.name)).find("Layer[1]:"), std::string::npos);
  }
  // After the conversion this field counts the distinct layouts, not the layers: Old_140 goes from
  // 3 to 2 because layer 2 reuses layout 1, and Old_207 from 3 to 1.
  EXPECT_STREQ(item_field_value(pattern("Old_140"), PAT_FIELD_PALL_LAYERS), "2");
  EXPECT_STREQ(item_field_value(pattern("Old_196"), PAT_FIELD_PALL_LAYERS), "2");
  EXPECT_STREQ(item_field_value(pattern("Old_207"), PAT_FIELD_PALL_LAYERS), "1");
  // Below 1.7074 the pattern also got a random colour.
  EXPECT_STRNE(item_field_value(pattern("Old_140"), PAT_FIELD_DISPLAY_COLOR), "255");
  EXPECT_STREQ(item_field_value(pattern("Old_196"), PAT_FIELD_DISPLAY_COLOR), "255");
}

// One item combines an ordered layer of two groups, a self-reference, a reference to layer 1 and a
// plain layer. Version 1.81 lies above the bound for the random colour, so the saved file can be
// compared as a whole.
TEST_F(OldPatterns, AnOrderedOldPatternIsResavedAsTheExpectedFile) {
  write_old("Old_181", "1.8100", "4",
            {"[(1)]~[(3),Al_1,3,0,PAL-0,0,0,0,0,,3][(2),,2,90,1-B,0,5,0,0,P_Place,1]~[a,b,1][a,b,0]",
             "-x:2", "-x:1", "[(2),,2,0,PAL-+XY,3,0,0,7,,0]"});
  load();
  ASSERT_NE(pattern("Old_181"), nullptr);
  EXPECT_EQ(read_text(item_path(GRP_PALLETTE, "Old_181")),
            read_text(fs::path(TEST_FIXTURES) / "pallet_design" / "Old_181_converted.txt"));
  // Loading the converted file again changes nothing.
  load();
  EXPECT_EQ(read_text(item_path(GRP_PALLETTE, "Old_181")),
            read_text(fs::path(TEST_FIXTURES) / "pallet_design" / "Old_181_converted.txt"));
}

TEST_F(OldPatterns, LimitsRefuseTheConversionAndLeaveTheFile) {
  // 101 and 100 are the first values past their limits. Layer 3 of Ref_101 holds a good reference,
  // yet the pattern ends with no layer rows at all: one bad layer refuses the whole item.
  write_old("Ref_101", "1.9600", "3", {"[(2),,1,0,PAL-0,0,0,0,0,,0]", "-x:101", "-x:1"});
  write_old("Order_100", "1.8100", "1", {"[(1)]~[(3),,3,0,PAL-0,0,0,0,0,,3]~[a,b,100]"});
  // Not a refusal but the upper version bound: 2.07 is converted above, while 2.0764 keeps its old
  // text and gets no layer rows.
  write_old("Current", "2.0764", "1", {"[(2),,1,0,PAL-0,0,0,0,0,,0]"});
  // Has to be read before load(), since loading is what rewrites a converted file.
  const std::string before[3] = {read_text(item_path(GRP_PALLETTE, "Ref_101")),
                                 read_text(item_path(GRP_PALLETTE, "Order_100")),
                                 read_text(item_path(GRP_PALLETTE, "Current"))};
  load();
  EXPECT_EQ(read_text(item_path(GRP_PALLETTE, "Ref_101")), before[0]);
  EXPECT_EQ(read_text(item_path(GRP_PALLETTE, "Order_100")), before[1]);
  EXPECT_EQ(read_text(item_path(GRP_PALLETTE, "Current")), before[2]);
  EXPECT_TRUE(told("Refers To Layer 101 Beyond 100"));
  EXPECT_TRUE(told("Old Layer Order 100 Outside 0..99"));
  EXPECT_EQ(table_row_count(item_slot(pattern("Ref_101"), PAT_FIELD_LAYERS)), 0);
  EXPECT_EQ(table_row_count(item_slot(pattern("Current"), PAT_FIELD_LAYERS)), 0);
}

TEST_F(OldPatterns, TheOldReaderBuildsPlacesFromATextOfEarlierVersions) {
  write_old("Reader", "1.4000", "1", {""});
  load();
  sUser* item = pattern("Reader");
  ASSERT_NE(item, nullptr);
  // One layer serves all three calls, so each call must start afresh: the last expects 5 boxes,
  // not 5 added to the earlier ones.
  static sPall_Layer layer;
  // One group a, b, c of 1.40: [1,a,b,c] then [(3),1,a,b,c] then [(3),1,1,a,b,c].
  item->Setup_Version = 1.40;
  // The reader takes its text from the argument, and Setup_Version on the item tells it which form
  // to expect. That is why the test sets the version by hand after loading.
  compute_layer_places_v2(&layer, item, "[4,0,PAL-+Y]");
  ASSERT_EQ(layer.place_count, 1);
  EXPECT_EQ(layer.places[0].cycle_type, CYCLE_PICK_AND_PLACE);
  EXPECT_STREQ(layer.places[0].align_name, "1");
  EXPECT_EQ(layer.places[0].boxes_x, 1);
  EXPECT_EQ(layer.places[0].boxes_y, 4);
  EXPECT_STREQ(layer.places[0].relative_to, "PAL-+Y");
  EXPECT_EQ(layer.box_count, 4);
  // Four boxes of 80 along Y make 320, starting at the pallet's +Y side at 800, so the far corner
  // lies at 1120, off the pallet.
  EXPECT_NEAR(layer.places[0].final[CORNER_XY].elements[1][3], 800 + 320, 1e-9);
  // Before 1.2313 a long plus-z field with no path field is the path.
  item->Setup_Version = 1.2;
  compute_layer_places_v2(&layer, item, "[4,0,PAL-0,0,0,0,P_Long]");
  EXPECT_STREQ(layer.places[0].path, "P_Long");
  EXPECT_EQ(layer.places[0].plus_z, 0);
  // The current form is read as it stands; every group's Y boxes count,
  // placing or not.
  item->Setup_Version = 2.07;
  // The first group only picks, so it gets no position and its matrices stay invalid. Its 2 boxes
  // appear as pick_boxes of the second place and still count in the total, 2 + 3 = 5.
  compute_layer_places_v2(&layer, item, "[(1),,1,2,0,PAL-0,0,0,0,0,,0][(2),,1,3,0,PAL-0,0,0,0,0,,0]");
  ASSERT_EQ(layer.place_count, 2);
  EXPECT_EQ(layer.places[1].pick_boxes, 2);
  EXPECT_FALSE(layer.places[0].final[0].valid);
  EXPECT_TRUE(layer.places[1].final[0].valid);
  EXPECT_EQ(layer.box_count, 5);
}

}  // namespace
