/*
 * Exercises parameter lists, whose values live in variables named "List-Parameter", indexed by the
 * list number, and are kept in one text file per list. Tests register a list with add_to_parlist,
 * change values through set_one_param or arrow clicks, and check the variables, the file or the
 * grid rows. The fixture supplies the folder, the list buffer and three parameters, while
 * user_level feeds the host callback that decides which parameters are shown. assign_grid_rows has
 * to run before step_parameter, because clicks name a grid row.
 */
#include "shared/par_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"
#include "tests/shared/runtime_test_support.h"

namespace fs = std::filesystem;

namespace {

// Read by the callback installed in SetUp, so a test can change the level without storing the
// callbacks again.
int user_level = 1;

using namespace runtime_test;

sPara parameter(const char* name, int real, int level = 0, unsigned char units = 0) {
  sPara p{};
  p.name = name;
  p.real = real;
  p.user_level = level;
  p.unit_flags = units;
  return p;
}

class ParLists : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = case_folder("parlist_test");
    // Must precede the first add_to_parlist, since the files are looked for below this directory.
    str_set(AUTO_DATA_DIRECTORY, folder.c_str(), sizeof AUTO_DATA_DIRECTORY);
    cKey_Base keys{};
    keys.user_level = [] { return user_level; };
    store_zero_functions(keys);
    user_level = 1;
    quick_allocate_buffer(&buf_Vars);
    // Room for two lists only; ListsGrowBeyondTheirFirstCapacity depends on this being less than
    // four.
    lists = heap_buffer("Par Lists", sizeof(sParList), 2);
    wake_parlists(&lists);
    init_langs();
    // One real value, one integer, and one that needs level 3 and carries two unit flags.
    params[0] = parameter("Speed", 1, 0, PAR_MM_PER_SEC);
    params[1] = parameter("Boxes", 0, 0, PAR_PARTS);
    params[2] = parameter("Force", 1, 3, PAR_NEWTONS | PAR_MM);
  }
  void TearDown() override {
    // Done here rather than in the test, because a failed ASSERT leaves the test early and the
    // stepped clock would stay on for later ones.
    sys_clock_stepped(false);
    release_buffer(&lists);
    store_zero_functions(cKey_Base{});
    fs::remove_all(folder);
  }
  // Spells out the expected path independently of the code under test, for example "Parameters
  // Gripper[2].txt" for list 2.
  fs::path file(const char* name, int number) {
    return folder / "Run Time Info" /
           ("Parameters " + std::string(name) + "[" + std::to_string(number) + "].txt");
  }
  fs::path folder;
  S0buffer lists{};
  sPara params[3];
};

TEST_F(ParLists, MissingFileGivesZeroVariables) {
  sParList* list = add_to_parlist(&lists, "Gripper", params, 3, 2);
  ASSERT_NE(list, nullptr);
  for (const char* name : {"Gripper-Speed", "Gripper-Boxes", "Gripper-Force"}) {
    // Starting at -1 makes sure the 0 was written by get_variable.
    double v = -1;
    ASSERT_EQ(get_variable(name, 2, &v), 0) << name;
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(list->changed, 0);
  EXPECT_EQ(ptr_to_parlist(&lists, "Gripper", 2), list);
  // A list is identified by name and number together.
  EXPECT_EQ(ptr_to_parlist(&lists, "Gripper", 1), nullptr);
}

TEST_F(ParLists, SavedValuesLoadAgain) {
  sParList* list = add_to_parlist(&lists, "Gripper", params, 3, 2);
  set_one_param(&lists, "Gripper", 2, 0, 12.5f);
  set_one_param(&lists, "Gripper", 2, 1, 7);
  set_one_param(&lists, "Gripper", 2, 9, 1);  // no such parameter
  ASSERT_EQ(list->save_etc(), 0);
  EXPECT_EQ(std::string(list->stored_file_name()), file("Gripper", 2).string());
  // Values are padded to seven characters with two decimals. The set at index 9 left no line
  // behind.
  EXPECT_EQ(read_file(file("Gripper", 2)),
            "[Gripper-Speed:  12.50]\n[Gripper-Boxes:   7.00]\n[Gripper-Force:   0.00]\n");

  // A later run reads them back; lines of other lists are ignored.
  std::ofstream(file("Gripper", 2), std::ios::app) << "[Other-Speed: 99.00]\ngarbage\n";
  // Overwrites the value in memory only, so the 12.5 found below must come from the file.
  set_one_param(&lists, "Gripper", 2, 0, 0);
  list->create_etc();
  EXPECT_DOUBLE_EQ(list->get_one_param(0), 12.5);
  EXPECT_DOUBLE_EQ(list->get_one_param(1), 7);
  EXPECT_EQ(get_pnt_variable("Other-Speed", 2), nullptr);
  // An index past the last parameter reads as 0.
  EXPECT_EQ(list->get_one_param(5), 0);
}

TEST_F(ParLists, ListsGrowBeyondTheirFirstCapacity) {
  const char* names[] = {"A", "B", "C", "D"};
  for (const char* n : names) ASSERT_NE(add_to_parlist(&lists, n, params, 1, 0), nullptr);
  EXPECT_EQ(num_in_buffer(&lists), 4);
  EXPECT_NE(ptr_to_parlist(&lists, "C", 0), nullptr);
}

TEST_F(ParLists, UnwritableFileIsReported) {
  sParList* list = add_to_parlist(&lists, "Blocked", params, 1, 0);
  // Opening a directory for writing fails even for a privileged user, which a read-only file would
  // not guarantee.
  fs::create_directories(file("Blocked", 0));  // a folder where the file belongs
  EXPECT_EQ(list->save_etc(), -1);
}

TEST_F(ParLists, RowsFollowTheUserLevel) {
  sParList* list = add_to_parlist(&lists, "Gripper", params, 3, 0);
  // The result is the number of rows shown. Force needs level 3, so at level 1 it is hidden and
  // gets no row.
  EXPECT_EQ(list->assign_grid_rows(), 2);
  EXPECT_EQ(params[0].grid_row, 0);
  EXPECT_EQ(params[1].grid_row, 1);
  EXPECT_EQ(params[2].shown, 0);
  EXPECT_STREQ(params[0].caption.text, "Speed");
  user_level = 3;
  EXPECT_EQ(list->assign_grid_rows(), 3);
  EXPECT_EQ(params[2].grid_row, 2);
}

TEST_F(ParLists, UnitsByTheFirstMatchingFlag) {
  EXPECT_STREQ(parameter_unit(&params[0]), "mm per sec");
  EXPECT_STREQ(parameter_unit(&params[2]), "mm") << "mm comes before Newtons";
  sPara none = parameter("x", 0);
  EXPECT_STREQ(parameter_unit(&none), "");
}

// Arrow clicks: each row starts from a value, clicks the arrow of the
// parameter's grid row, waiting before the click so it is slow or fast. The
// clock is stepped, so a fast click stays fast however long the save of the
// click before it took on a loaded machine.
struct Click {
  // Index into params, not a grid row; the test translates it.
  int parameter;
  double start;  // < 0: keep the value of the previous click
  int column;
  bool fast;
  double expected;
};

TEST_F(ParLists, ArrowClicksStepAndSave) {
  sParList* list = add_to_parlist(&lists, "Gripper", params, 3, 0);
  ASSERT_EQ(list->assign_grid_rows(), 2);
  sys_clock_stepped(true);
  // The step depends on the value and on speed. From 2.0 a slow click adds 0.1, then a fast one
  // adds 1.0, giving 3.1. In the last case 4 less a fast step of 10 would be -6, so the value is
  // held at 0.
  const std::vector<Click> clicks = {
      {0, 0.05, PAR_COL_DOWN, false, 0.04},  // at most 0.1: a hundredth
      {0, 0.0, PAR_COL_DOWN, false, 0.0},    // never below 0
      {0, 2.0, PAR_COL_UP, false, 2.1},      // a tenth
      {0, -1, PAR_COL_UP, true, 3.1},        // again within 500 ms: ten times as far
      {1, 5, PAR_COL_UP, false, 6},          // integers by whole steps
      {1, 5, PAR_COL_DOWN, false, 4},       {1, -1, PAR_COL_DOWN, true, 0},
  };
  for (const Click& c : clicks) {
    if (c.start >= 0) set_one_param(&lists, "Gripper", 0, c.parameter, static_cast<float>(c.start));
    // 550 ms is past the 500 ms limit, so this click counts as slow.
    if (!c.fast) sys_delay_ms(550);
    // Row 0 of the grid is the heading, so parameter rows are shifted by one.
    EXPECT_EQ(list->step_parameter(params[c.parameter].grid_row + 1, c.column), 1);
    // Tenths have no exact binary form, hence the tolerance.
    EXPECT_NEAR(list->get_one_param(c.parameter), c.expected, 1e-6)
        << c.parameter << " from " << c.start;
  }
  // Every click is saved at once.
  EXPECT_NE(read_file(file("Gripper", 0)).find("[Gripper-Boxes:   0.00]"), std::string::npos);
  EXPECT_EQ(list->step_parameter(0, PAR_COL_UP), 0) << "the heading row";
  EXPECT_EQ(list->step_parameter(3, PAR_COL_UP), 0) << "a hidden parameter has no row";
  EXPECT_EQ(list->step_parameter(1, 1), 0) << "not an arrow";
}

}  // namespace
