// Path steps around the anchor: number and variable cells, movement types,
// tools, chains of relative steps on both sides, the slot limits, and the
// object-path service that resolves a "...,Contour:" path.
#include "app/cell/path_steps.h"

#include <gtest/gtest.h>

#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/basics.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/pallet_design/pattern_store.h"

namespace {

using namespace pallet_test;

constexpr double EPS = 1e-9;

// label, relative_to, X, Y, Z, RX, RY, RZ, speed, precision, movement, tool
const std::vector<std::string> path_columns = {"Step_Label", "Relative_To", "X",         "Y",
                                               "Z",          "RX",          "RY",        "RZ",
                                               "Speed",      "Precision",   "Type_Movement", "Tool"};

Row step(const char* label, const char* rel = "", const char* x = "0", const char* rz = "0",
         const char* move = "", const char* tool = "") {
  return {label, rel, x, "0", "0", "0", "0", rz, "10", "1", move, tool};
}

class PathSteps : public Pattern_Store {
 protected:
  void SetUp() override {
    Pattern_Store::SetUp();
    register_path_fields();
  }
  // A paths item held here, its "Path:" table of these rows.
  sUser* path_of(const std::vector<Row>& rows) {
    static sUser path;
    fillin_empty_obj(store_group(GRP_PATHS), GRP_PATHS, &path, "P_Test");
    s1P* table = static_cast<s1P*>(position_in_buffer(&path.params, PATH_FIELD_PATH));
    init_s1p_buffers(table);
    static sBLine line;
    for (const Row& r : rows) {
      zero_bline(&line);
      for (size_t c = 0; c < r.size(); c++) add_twig_to_bline(&line, static_cast<int>(c), r[c].c_str());
      add_bline(table, &line);
    }
    return &path;
  }
  sPath_Steps steps;
};

double x_of(const sMatrix& m) { return m.elements[0][3]; }
double y_of(const sMatrix& m) { return m.elements[1][3]; }

TEST_F(PathSteps, AnchorsMustBeExactlyOne) {
  steps = make_path_steps(path_of({step("1"), step("0"), step("0")}), 0);
  EXPECT_EQ(steps.status, -1);
  EXPECT_EQ(steps.before_count, 0);
  steps = make_path_steps(path_of({}), 0);
  EXPECT_EQ(steps.status, -1);
  steps = make_path_steps(path_of({step("1"), step("0 "), step("2")}), 0);
  EXPECT_EQ(steps.status, 0);
  EXPECT_EQ(steps.before_count, 1);
  EXPECT_EQ(steps.after_count, 1);
}

TEST_F(PathSteps, CellsReadAsIntegersOrVariables) {
  make_variable("Path_Neg", 0, -3.7);
  make_variable("Path_Zero_Only", 0, 42);
  // A variable whose last value was not measured (a find that did not run
  // on this picture): its value is kept, and the cell is a failure.
  make_variable("Path_Not_Measured", 2, 8.6);
  for (const char* name : {"Path_Neg", "Path_Zero_Only"}) get_pnt_variable(name, 0)->failed = 0;
  get_pnt_variable("Path_Not_Measured", 2)->failed = 1;
  struct Case {
    const char* x;
    int value, fails;
  } cases[] = {{"12.9", 12, 0},           {"-0.5", 0, 0},        {"+5", 5, 0}, {"Path_Neg", -3, 0},
               {"Path_Zero_Only", 42, 0}, {"No_Such_Var", 0, 1}, {"", 0, 0},   {"Path_Not_Measured", 8, 1}};
  for (const Case& c : cases) {
    steps = make_path_steps(path_of({step("0", "", c.x)}), 2);
    EXPECT_EQ(steps.status, 0) << c.x;
    EXPECT_EQ(path_step_at(&steps, 0)->values[PATH_COL_X], c.value) << c.x;
    EXPECT_EQ(steps.fail_count, c.fails) << c.x;
  }
}

TEST_F(PathSteps, MovementTypesAndTools) {
  steps = make_path_steps(path_of({step("1", "", "0", "0", "(1) Joint", "3"), step("0", "", "0", "0", "Joint", "Grip"),
                                   step("2", "", "0", "0", "(0) Linear")}),
                          0);
  EXPECT_EQ(path_step_at(&steps, -1)->values[PATH_COL_MOVEMENT], 1);
  EXPECT_EQ(path_step_at(&steps, 0)->values[PATH_COL_MOVEMENT], 0);
  EXPECT_EQ(path_step_at(&steps, 1)->values[PATH_COL_MOVEMENT], 0);
  EXPECT_EQ(path_step_at(&steps, -1)->tool, 3);
  EXPECT_EQ(path_step_at(&steps, 0)->tool, 0);
  EXPECT_EQ(steps.tool_count, 2);
  EXPECT_STREQ(path_step_at(&steps, -1)->label, "1");
}

TEST_F(PathSteps, RelativeStepsComposeOutwardOnBothSides) {
  // Above: A relative to B, B relative to C, C turned 90 degrees at X 100.
  // Below: D at X 50, E relative to D; F relative to A on the other side.
  steps = make_path_steps(path_of({step("A", "B", "10"), step("B", "C", "20"), step("C", "0", "100", "90"),
                                   step("0", "", "999"), step("D", "", "50", "90"), step("E", "D", "5"),
                                   step("F", "A", "7")}),
                          0);
  ASSERT_EQ(steps.status, 0);
  const sMatrix& C = path_step_at(&steps, -1)->matrix;
  const sMatrix& B = path_step_at(&steps, -2)->matrix;
  const sMatrix& A = path_step_at(&steps, -3)->matrix;
  EXPECT_NEAR(x_of(C), 100, EPS);  // relative to the anchor: its own
  EXPECT_NEAR(x_of(B), 100, EPS);  // C x B: 20 along C's turned X
  EXPECT_NEAR(y_of(B), 20, EPS);
  EXPECT_NEAR(x_of(A), 100, EPS);  // (C x B) x A
  EXPECT_NEAR(y_of(A), 30, EPS);
  EXPECT_NEAR(x_of(path_step_at(&steps, 2)->matrix), 50, EPS);
  EXPECT_NEAR(y_of(path_step_at(&steps, 2)->matrix), 5, EPS);
  EXPECT_NEAR(x_of(path_step_at(&steps, 3)->matrix), 7, EPS);  // A lies on the other side
  EXPECT_NEAR(y_of(path_step_at(&steps, 3)->matrix), 0, EPS);
  EXPECT_NEAR(x_of(steps.before_matrix), 100, EPS);
  EXPECT_NEAR(x_of(steps.after_matrix), 50, EPS);
  EXPECT_EQ(path_step_at(&steps, -3)->position, -3);
}

TEST_F(PathSteps, AnAnchorAloneHasNoSideMatrices) {
  steps = make_path_steps(path_of({step("0", "", "5")}), 0);
  EXPECT_EQ(steps.status, 0);
  EXPECT_EQ(steps.before_count, 0);
  EXPECT_EQ(steps.after_count, 0);
  EXPECT_FALSE(steps.before_matrix.valid);
  EXPECT_FALSE(steps.after_matrix.valid);
}

TEST_F(PathSteps, CountsNeverPromiseMoreStepsThanTheSlotsHold) {
  std::vector<Row> rows;
  for (int i = 0; i < 7; i++) rows.push_back(step("up", "", std::to_string(i).c_str()));
  rows.push_back(step("0"));
  for (int i = 0; i < 7; i++) rows.push_back(step("down", "", std::to_string(10 + i).c_str()));
  steps = make_path_steps(path_of(rows), 0);
  EXPECT_EQ(steps.status, 0);
  EXPECT_EQ(steps.before_count, PATH_STEPS_ABOVE);
  EXPECT_EQ(steps.after_count, PATH_STEPS_BELOW);
  // The slots hold the steps nearest the anchor.
  EXPECT_EQ(path_step_at(&steps, -1)->values[PATH_COL_X], 6);
  EXPECT_EQ(path_step_at(&steps, -5)->values[PATH_COL_X], 2);
  EXPECT_EQ(path_step_at(&steps, 5)->values[PATH_COL_X], 14);
  EXPECT_EQ(path_step_at(&steps, 6), nullptr);
  EXPECT_TRUE(told("P_Test"));
}

TEST_F(PathSteps, AContourPathResolvesToItsPathItem) {
  write_item(GRP_PATHS, "Approach",
             Item_Text("Approach", "3.0000").field("Type:", "Place")
                 .table("Path:", path_columns, {step("1", "", "-40"), step("0")}).text());
  write_item(GRP_PALLETTE, "Uses_Path",
             Item_Text("Uses_Path", "3.0000").field("Pick_Path:", "Approach").text());
  write_item(GRP_PALLETTE, "Lost_Path",
             Item_Text("Lost_Path", "3.0000").field("Pick_Path:", "Nowhere").text());
  load();
  EXPECT_EQ(get_obj_contour(2, pattern("Uses_Path"), "Pick_Path:,Contour:", &steps), 1);
  EXPECT_EQ(steps.status, 0);
  EXPECT_EQ(steps.fail_count, 0);
  EXPECT_EQ(steps.before_count, 1);
  EXPECT_EQ(path_step_at(&steps, -1)->values[PATH_COL_X], -40);
  EXPECT_EQ(get_obj_contour(2, pattern("Lost_Path"), "Pick_Path:,Contour:", &steps), 0);
  EXPECT_STREQ(steps.message[0], "Not Found");
  EXPECT_STREQ(steps.message[1], "Pick_Path:,Contour:");
  EXPECT_EQ(steps.fail_count, 1);
}

}  // namespace
