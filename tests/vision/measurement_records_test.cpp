// The tool table and the find record as the measurement machinery shares
// them.
#include "app/vision/measurement_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "app/vision/measurement_program.h"

namespace {

// The layout of a tool's property cells: 'w' from cell 14 (window tools),
// 'b' cells 14..17 then from 24 (Blob_Locate, Twig), 'o' from cell 24.
struct tool_case {
  const char* name;
  // The first n_inputs properties are inputs and the rest up to n_props are results: Locate has
  // inputs 0 to 9 and results 10 and 11.
  int n_inputs;
  int n_props;
  // Labels are compared in full, trailing blanks included.
  const char* first_label;
  const char* last_label;
  char layout;
};

// In table order.
const tool_case tool_cases[MEZ_TOOL_COUNT] = {
    {"Locate", 10, 12, "loc_xx     ", "loc_y  ", 'w'},
    {"Decision", 9, 9, "dec_1   ", "dec_9   ", 'o'},
    {"Result", 21, 21, "val_ok   ", "val_E_max   ", 'o'},
    {"Gross_Locate", 12, 14, "gloc_xx     ", "gloc_y  ", 'w'},
    {"Weight_Locate", 12, 16, "wloc_xx     ", "wloc_ny  ", 'w'},
    {"Object_Locate", 11, 13, "oloc_xx     ", "oloc_y  ", 'w'},
    {"Blob_Locate", 18, 18, "oblo_xx", "oblo_stalk_y", 'b'},
    {"Twig", 9, 9, "Twig_xx", "Twig_mag", 'b'},
    {"Light_Meter", 7, 7, "lm_xx", "Run_V", 'o'},
    {"Circle_Loc", 14, 14, "fci_xx", "fci_big_y", 'o'},
    {"Cracks_Loc", 15, 15, "crk_xx", "crk_big_y", 'o'},
    {"Filter", 8, 8, "fl_xx", "fl_type", 'o'},
    {"Feature", 8, 8, "fe_xx", "fe_type", 'o'},
    {"Cam_Calibrate_Distortion", 15, 15, "camco_xx     ", "camco_nth_y", 'w'},
    {"Font_Locate", 12, 16, "wloc_xx     ", "wloc_ny  ", 'w'},
    {"Calibrate", 12, 20, "cal_0_Found_xx", "cal_f_rz", 'o'},
    {"Calibrate_1D", 7, 7, "c1d_0_Found_xx", "c1d_by", 'o'},
    {"Width", 10, 16, "width_xx", "width_end2_y", 'w'},
    {"Hist_Width", 10, 12, "hw_xx", "hw_micron", 'w'},
    {"Belly", 10, 13, "Belly_xx", "Belly_micron", 'o'},
    {"Find", 11, 20, "fi_xx", "fi_end_plus_y", 'w'},
    {"Ring", 13, 14, "ring_xx", "ring_flts", 'o'},
    {"Ellipse_Centre", 3, 5, "ec_xx", "ec_Mid_yy", 'o'},
    {"Find_3rds", 10, 20, "fi_xx", "fi_end_plus_y", 'w'},
    {"Circle", 8, 14, "ci_xx", "cci_cradius", 'w'},
    {"ask_3n", 4, 4, "nn_nnum", "nn_n3", 'o'},
    {"Line_Relationship", 3, 7, "lr_line_1", "lr_join_y", 'o'},
    {"Line_Cross_Width", 3, 10, "lcw_line_0", "lcw_join_y_2", 'o'},
    {"Lines_Distance", 2, 9, "lid_line_0", "lid_join_y_2", 'o'},
    {"Distance_Points_From_Line", 5, 7, "dpl_line_0", "cdpl_distance", 'o'},
    {"Distance_Between_Points", 4, 6, "dbp_pnt_x_1", "cdbp_distance", 'o'},
    {"World_Point_Result", 2, 4, "cr_x", "cr_result_y", 'o'},
    {"Teach_Anchor", 13, 13, "TA_xx     ", "TA_Magnification", 'w'},
    {"Find_Anchor", 15, 24, "FA_xx     ", "FA_rot     ", 'w'},
};

// Sets type_name and leaves the rest zero. strcpy does not check the length, so the name must fit
// the field.
std::unique_ptr<mez_find> find_of_type(const char* type_name) {
  auto find = std::make_unique<mez_find>();
  std::memset(find.get(), 0, sizeof(mez_find));
  std::strcpy(find->type_name, type_name);
  return find;
}

// Walks mezure_tools and tool_cases side by side, so a new or moved tool has to be entered at the
// same place in both.
TEST(ToolTable, NamesCountsLabelsAndLayoutsInTableOrder) {
  for (int i = 0; i < MEZ_TOOL_COUNT; i++) {
    const tool_case& k = tool_cases[i];
    const mezure_tool* tool = mezure_tools[i];
    // The lines below read through the pointer, so an empty entry has to end the test here.
    ASSERT_NE(tool, nullptr) << i;
    EXPECT_STREQ(tool->name, k.name) << i;
    EXPECT_EQ(tool->n_inputs, k.n_inputs) << k.name;
    EXPECT_EQ(tool->n_props, k.n_props) << k.name;
    EXPECT_LE(tool->n_props, MEZ_FIND_PROPERTIES) << k.name;
    EXPECT_STREQ(tool->prop_labels[0].tag, k.first_label) << k.name;
    EXPECT_STREQ(tool->prop_labels[tool->n_props - 1].tag, k.last_label) << k.name;
    EXPECT_NE(tool->handler, nullptr) << k.name;
    // The lookup must give back this very entry, so two tools with the same name would make it
    // fail for one of them.
    EXPECT_EQ(find_tool_by_type(find_of_type(k.name).get()), tool) << k.name;
    for (int p = 0; p < k.n_props; p++) {
      // In layout b property 3 lies in cell 17 and property 4 in 20 + 4 = 24, which skips 18 to
      // 23. The last property of Result, number 20 in layout o, lies in 24 + 20 = 44, the last
      // cell of a row.
      const int cell = k.layout == 'w' ? 14 + p : k.layout == 'b' && p < 4 ? 14 + p
                       : k.layout == 'b'                                  ? 20 + p
                                                                          : 24 + p;
      EXPECT_EQ(property_cell(k.name, p), cell) << k.name << " property " << p;
    }
    // Every property lies in a cell the item file keeps.
    EXPECT_LT(property_cell(k.name, k.n_props - 1), MEZ_TABLE_COLUMNS) << k.name;
  }
  // Unknown names are laid out from cell 24, trailing blanks still name a tool.
  EXPECT_EQ(property_cell("Blob_Locate  ", 4), 24);
  // In lower case the name is unknown, so property 4 lies in 24 + 4 = 28 and not in 24 as for
  // Blob_Locate.
  EXPECT_EQ(property_cell("blob_locate", 4), 28);
  EXPECT_EQ(property_cell(nullptr, 0), 24);
}

TEST(ToolTable, TwoPairsShareTheirLabelsAndNoOtherDoes) {
  // The set holds addresses and not texts, so two arrays with equal labels would count twice. 34
  // tools with two shared pairs leave 32.
  std::set<const sLangText*> arrays;
  for (const mezure_tool* tool : mezure_tools) arrays.insert(tool->prop_labels);
  EXPECT_EQ(arrays.size(), 32u);
  // Weight_Locate and Font_Locate share one array, Find and Find_3rds the other, so a label
  // changed for one tool of a pair changes for both.
  EXPECT_EQ(mezure_tools[4]->prop_labels, mezure_tools[14]->prop_labels);
  EXPECT_EQ(mezure_tools[20]->prop_labels, mezure_tools[23]->prop_labels);
  // Find_3rds reads ten inputs; the Algorithm label follows as its first result.
  EXPECT_STREQ(mezure_tools[23]->prop_labels[10].tag, "fi_Algorithm");
}

TEST(ToolTable, TypeNamesMatchExactlyUpToTrailingBlanks) {
  // A blank or tab at the end is ignored. A blank in front, a lower-case first letter or a mere
  // beginning such as Blob is no match and gives the Find tool.
  const struct {
    const char* type_name;
    const mezure_tool* tool;
  } cases[] = {
      {"Locate ", mezure_tools[0]},     {"Locate\t", mezure_tools[0]},
      {"Find   ", mezure_tools[20]},    {"locate", mezure_tools[MEZ_FIND_TOOL]},
      {" Locate", mezure_tools[MEZ_FIND_TOOL]}, {"", mezure_tools[MEZ_FIND_TOOL]},
      {"Blob", mezure_tools[MEZ_FIND_TOOL]},   {"Twig", mezure_tools[7]},
  };
  for (const auto& k : cases)
    EXPECT_EQ(find_tool_by_type(find_of_type(k.type_name).get()), k.tool)
        << "'" << k.type_name << "'";
  // tool_named() answers an unknown name with null, while find_tool_by_type() falls back to the
  // Find tool, even for a null find. Code that must tell unknown names apart needs the first.
  EXPECT_EQ(tool_named("locate"), nullptr);
  EXPECT_EQ(tool_named(nullptr), nullptr);
  EXPECT_EQ(find_tool_by_type(nullptr), mezure_tools[MEZ_FIND_TOOL]);
}

}  // namespace
