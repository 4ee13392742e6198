// The tool table and the find record as the measurement machinery shares
// them.
#include "app/vision/measurement_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

struct tool_case {
  const char* name;
  int n_inputs;
  int n_props;
  const char* first_label;
  const char* last_label;
};

// In table order.
const tool_case tool_cases[MEZ_TOOL_COUNT] = {
    {"Locate", 10, 12, "loc_xx", "loc_y"},
    {"Decision", 9, 9, "dec_1", "dec_9"},
    {"Result", 21, 21, "val_ok", "val_E_max"},
    {"Gross_Locate", 12, 14, "gloc_xx", "gloc_y"},
    {"Weight_Locate", 12, 16, "wloc_xx", "wloc_ny"},
    {"Object_Locate", 11, 13, "oloc_xx", "oloc_y"},
    {"Blob_Locate", 18, 18, "oblo_xx", "oblo_stalk_y"},
    {"Twig", 9, 9, "Twig_xx", "Twig_mag"},
    {"Light_Meter", 7, 7, "lm_xx", "Run_V"},
    {"Circle_Loc", 14, 14, "fci_xx", "fci_big_y"},
    {"Cracks_Loc", 15, 15, "crk_xx", "crk_big_y"},
    {"Filter", 8, 8, "fl_xx", "fl_type"},
    {"Feature", 8, 8, "fe_xx", "fe_type"},
    {"Cam_Calibrate_Distortion", 15, 15, "camco_xx", "camco_nth_y"},
    {"Font_Locate", 12, 16, "wloc_xx", "wloc_ny"},
    {"Calibrate", 12, 20, "cal_0_Found_xx", "cal_f_rz"},
    {"Calibrate_1D", 7, 7, "c1d_0_Found_xx", "c1d_by"},
    {"Width", 10, 16, "width_xx", "width_end2_y"},
    {"Hist_Width", 10, 12, "hw_xx", "hw_micron"},
    {"Belly", 10, 13, "Belly_xx", "Belly_micron"},
    {"Find", 11, 20, "fi_xx", "fi_end_plus_y"},
    {"Ring", 13, 14, "ring_xx", "ring_flts"},
    {"Ellipse_Centre", 3, 5, "ec_xx", "ec_Mid_yy"},
    {"Find_3rds", 10, 20, "fi_xx", "fi_end_plus_y"},
    {"Circle", 8, 14, "ci_xx", "cci_cradius"},
    {"ask_3n", 4, 4, "nn_nnum", "nn_n3"},
    {"Line_Relationship", 3, 7, "lr_line_1", "lr_join_y"},
    {"Line_Cross_Width", 3, 10, "lcw_line_0", "lcw_join_y_2"},
    {"Lines_Distance", 2, 9, "lid_line_0", "lid_join_y_2"},
    {"Distance_Points_From_Line", 5, 7, "dpl_line_0", "cdpl_distance"},
    {"Distance_Between_Points", 4, 6, "dbp_pnt_x_1", "cdbp_distance"},
    {"World_Point_Result", 2, 4, "cr_x", "cr_result_y"},
    {"Teach_Anchor", 13, 13, "TA_xx", "TA_Magnification"},
    {"Find_Anchor", 15, 24, "FA_xx", "FA_rot"},
};

std::unique_ptr<mez_find> find_of_type(const char* type_name) {
  auto find = std::make_unique<mez_find>();
  std::memset(find.get(), 0, sizeof(mez_find));
  std::strcpy(find->type_name, type_name);
  return find;
}

TEST(ToolTable, NamesCountsAndLabelsInTableOrder) {
  for (int i = 0; i < MEZ_TOOL_COUNT; i++) {
    const tool_case& k = tool_cases[i];
    const mezure_tool* tool = mezure_tools[i];
    ASSERT_NE(tool, nullptr) << i;
    EXPECT_STREQ(tool->name, k.name) << i;
    EXPECT_EQ(tool->n_inputs, k.n_inputs) << k.name;
    EXPECT_EQ(tool->n_props, k.n_props) << k.name;
    EXPECT_LE(tool->n_props, MEZ_FIND_PROPERTIES) << k.name;
    EXPECT_STREQ(tool->prop_labels[0].tag, k.first_label) << k.name;
    EXPECT_STREQ(tool->prop_labels[tool->n_props - 1].tag, k.last_label) << k.name;
    EXPECT_NE(tool->handler, nullptr) << k.name;
    EXPECT_EQ(find_tool_by_type(find_of_type(k.name).get()), tool) << k.name;
  }
}

TEST(ToolTable, TwoPairsShareTheirLabelsAndNoOtherDoes) {
  std::set<const sLangText*> arrays;
  for (const mezure_tool* tool : mezure_tools) arrays.insert(tool->prop_labels);
  EXPECT_EQ(arrays.size(), 32u);
  EXPECT_EQ(mezure_tools[4]->prop_labels, mezure_tools[14]->prop_labels);
  EXPECT_EQ(mezure_tools[20]->prop_labels, mezure_tools[23]->prop_labels);
  // Find_3rds reads ten inputs; the Algorithm label follows as its first result.
  EXPECT_STREQ(mezure_tools[23]->prop_labels[10].tag, "fi_Algorithm");
}

TEST(ToolTable, TypeNamesMatchExactlyUpToTrailingBlanks) {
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
  EXPECT_EQ(tool_named("locate"), nullptr);
  EXPECT_EQ(tool_named(nullptr), nullptr);
  EXPECT_EQ(find_tool_by_type(nullptr), mezure_tools[MEZ_FIND_TOOL]);
}

TEST(ToolTable, ToolsNotBuiltProduceNothing) {
  auto find = find_of_type("Decision");
  mez_program program = make_mez_program();
  EXPECT_EQ(mezure_tools[1]->handler(nullptr, find.get(), 0, &program), nullptr);
}

}  // namespace
