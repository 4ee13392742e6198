// Product selection without a front page: Selected.txt in product and
// pattern mode against hand-made files, read back at start-up; a choice
// that gives no pattern changes nothing; the product variables of a line.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/product_selection.h"
#include "app/plant_io/pall_work_hooks.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/palletising/pall_cell.h"

namespace {

namespace fs = std::filesystem;
using pall_test::Cell;
using pall_test::start_cell;
using pall_test::table;

// Fixtures are compared with the written file as one whole string, so a changed line ending or
// trailing blank in a fixture fails the test as surely as a wrong name does.
std::string fixture(const std::string& name) {
  return app_setup_test::read_file(fs::path(TEST_FIXTURES) / "selected" / name);
}

// A missing file comes back as the text "(none)", so a comparison fails with a readable
// difference, and two reads around a refused choice can be compared whether or not a file exists.
std::string selected_file(int line) {
  char path[TEXT_SIZE];
  make_selected_file_name(path, line);
  return fs::exists(path) ? app_setup_test::read_file(path) : std::string("(none)");
}

void write_selected(int line, const std::string& text) {
  char path[TEXT_SIZE];
  make_selected_file_name(path, line);
  fs::create_directories(fs::path(path).parent_path());
  store_test::write_file(path, text);
}

// Empties the records in memory and leaves the files on disk alone. Calling it between a choice
// and read_selected_file therefore proves that the values checked afterwards came from
// Selected.txt. It does not touch pall_work or robot_map_fresh, so tests that check those set them
// first.
void clear_lines() {
  for (int l = 0; l < MAX_PALL_LINES; l++) {
    source_segments[l] = sSource_Segment{};
    pall_line_dogs[l] = sPall_Line_Dog{};
    line_product_choice[l][0] = 0;
    line_button_state[l] = 0;
  }
  clear_front_registry();
}

// Builds the text of a pattern item, with layer rows numbered from 1: layers = 4 gives rows 1 to
// 4, the count Product_Layers is later expected to return. Without vars the "Vars:" table is left
// out altogether, not written empty.
std::vector<std::string> pattern(const std::string& z, int layers, const std::vector<std::vector<std::string>>& vars = {}) {
  std::vector<std::string> lines{"Box_Side_X: 300", "Box_Side_Y: 200", "Box_Side_Z: " + z, "Squeeze: 12.5"};
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < layers; i++) rows.push_back({std::to_string(i + 1), "1", "0", "0", "0"});
  pall_test::add_lines(&lines, table("Layers:", {"Step_Label.", "Same_As.", "Extra_x.", "Extra_y.", "Extra_Z."}, rows));
  if (!vars.empty()) pall_test::add_lines(&lines, table("Vars:", {"Name", "Value"}, vars));
  return lines;
}

// The products flag decides whether a chosen name is looked up among "Products" or directly among
// "Pallettes". The all_boxes flag adds the barcode table and the Ask_ settings under which the
// line's texts go into the file. Both lines belong to robot A.
Cell selection_cell(bool products, bool all_boxes) {
  Cell cell;
  cell.line_robots = {"A", "A"};
  cell.application = {"Type_App: Durovazod", std::string("Use_Products_Selection: ") + (products ? "Yes" : "No")};
  if (all_boxes) {
    pall_test::add_lines(&cell.application, table("Source_Barcode:", {"Title.", "Code."}, {{"Line in", "BC"}}));
    // The settings are deliberately not uniform: Yes, 2, On and true must all let their values
    // through to the file.
    cell.pall_app = {"Ask_Base: Yes", "Download_Programs_Per_Line: 2", "Ask_Source_Conveyor: On",
                     "Ask_Op_Camera: true"};
  }
  cell.items["Pallettes"]["PA"] = pattern("250", 4);
  cell.items["Pallettes"]["PB"] = pattern("180", 3);
  cell.items["Products"]["Direct"] = {"List: 0, Pallet", "Arrange: PA", "Hight: 0", "Layers: 0"};
  // This product exists but names a pattern that does not, which is a different failure from an
  // unknown product name.
  cell.items["Products"]["NoPattern"] = {"List: 0, Pallet", "Arrange: Missing"};
  return cell;
}

TEST(Selection, ProductModeWithEveryBoxWritesTheHandMadeFile) {
  start_cell(selection_cell(true, true));
  clear_lines();
  // The reference stays good after clear_lines, which assigns over the array element in place, so
  // the same s later shows what the start-up read filled in.
  sSource_Segment& s = source_segments[1];
  str_set(s.title, "In 9", 900);
  str_set(s.barcode_text, "BC-17", 900);
  str_set(s.program_text, "[P:2:Third]", 900);
  str_set(s.base_text, "Wood", 900);
  // Index 1 differs from the cleared value 0, so the read-back below cannot pass by leaving the
  // field alone.
  s.camera_index = 1;
  s.selection_count = 7;
  ASSERT_EQ(select_line_product(1, "Direct"), 0);
  EXPECT_EQ(selected_file(1), fixture("product_all_boxes.txt"));
  EXPECT_STREQ(pall_line_dogs[1].product_name, "Direct");
  EXPECT_STREQ(pall_line_dogs[1].pattern_name, "PA");
  EXPECT_EQ(line_button_state[1], LINE_MODE_INIT);
  EXPECT_EQ(s.line_mode, LINE_MODE_INIT);
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 1);
  EXPECT_FALSE(fs::exists(std::string(folder) + "/Selected.txt.new")) << "the new file took the old one's place";

  // Read back at start-up into empty records.
  clear_lines();
  EXPECT_EQ(read_selected_file(0, 1), 0);
  EXPECT_STREQ(pall_line_dogs[1].product_name, "Direct");
  EXPECT_STREQ(pall_line_dogs[1].pattern_name, "PA");
  EXPECT_STREQ(line_product_choice[1], "Direct");
  EXPECT_EQ(s.line_mode, 3);
  EXPECT_EQ(s.selection_count, 7);
  EXPECT_STREQ(s.title, "In 9");
  EXPECT_STREQ(s.barcode_text, "BC-17");
  EXPECT_STREQ(s.program_text, "[P:2:Third]");
  EXPECT_STREQ(s.base_text, "Wood");
  EXPECT_EQ(s.camera_index, 1);
  EXPECT_EQ(line_button_state[1], 3);
  char job[TEXT_SIZE];
  make_line_job_name(job, 1);
  EXPECT_STREQ(job, "KV1-C.JBI") << "the program box names the job";
}

TEST(Selection, PatternModeWithoutBoxesWritesTheHandMadeFile) {
  start_cell(selection_cell(false, false));
  clear_lines();
  source_segments[0].selection_count = 0;
  // With the boxes off this title must stay out of the file: the fixture comparison shows it was
  // not written, and the empty title after the read shows it did not return.
  str_set(source_segments[0].title, "not written", 900);
  ASSERT_EQ(select_line_product(0, "PA"), 0);
  EXPECT_EQ(selected_file(0), fixture("pattern_no_boxes.txt"));
  EXPECT_STREQ(pall_line_dogs[0].product_name, "PA");
  clear_lines();
  read_selected_file(0, 0);
  EXPECT_STREQ(pall_line_dogs[0].pattern_name, "PA");
  EXPECT_EQ(source_segments[0].line_mode, 3);
  EXPECT_STREQ(source_segments[0].title, "");
}

// The start-up read gives the line the names the choice gave it: in pattern
// mode the pattern's name is the line's product name too.
TEST(Selection, TheStartUpReadGivesTheLineTheNamesOfItsChoice) {
  // Product mode tells the two names apart, Direct against its pattern PA, while in pattern mode
  // both are the chosen PB.
  struct Case {
    bool products;
    const char* choice;
    const char* product_name;
    const char* pattern_name;
  } cases[] = {{true, "Direct", "Direct", "PA"}, {false, "PB", "PB", "PB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    start_cell(selection_cell(c.products, false));
    clear_lines();
    ASSERT_EQ(select_line_product(1, c.choice), 0);
    EXPECT_STREQ(pall_line_dogs[1].product_name, c.product_name) << "chosen";
    EXPECT_STREQ(pall_line_dogs[1].pattern_name, c.pattern_name) << "chosen";
    // Wiping the names here means the second pair of checks can pass only through the file.
    clear_lines();
    EXPECT_EQ(read_selected_file(0, 1), 0);
    EXPECT_STREQ(pall_line_dogs[1].product_name, c.product_name) << "read at start-up";
    EXPECT_STREQ(pall_line_dogs[1].pattern_name, c.pattern_name) << "read at start-up";
  }
}

TEST(Selection, CameraIndexOutsideTheTwoCamerasReadsAsZero) {
  Cell cell = selection_cell(false, false);
  // selection_cell(false, false) leaves the camera setting out, so it is switched on here for the
  // index to matter.
  cell.pall_app = {"Ask_Op_Camera: Yes"};
  start_cell(cell);
  clear_lines();
  write_selected(0, fixture("camera_five.txt"));
  // Set to 1 after the clearing, so that the 0 expected below must have been put there by the
  // read.
  source_segments[0].camera_index = 1;
  read_selected_file(0, 0);
  EXPECT_EQ(source_segments[0].camera_index, 0);
  EXPECT_EQ(source_segments[0].line_mode, 1);
  EXPECT_EQ(pall_work->lines[0].line_active, 1) << "mode 1 is a line that was on";
  EXPECT_STREQ(pall_line_dogs[0].pattern_name, "PB");
}

TEST(Selection, MissingFileLeavesTheLineEmptyAndOff) {
  start_cell(selection_cell(false, false));
  clear_lines();
  // The line starts as active, so the 0 below shows that a missing file switches it off and does
  // not merely leave it as it was.
  pall_work->lines[0].line_active = 1;
  read_selected_file(0, 0);
  EXPECT_EQ(line_button_state[0], 0);
  EXPECT_EQ(pall_work->lines[0].line_active, 0);
  EXPECT_STREQ(pall_line_dogs[0].pattern_name, "");
}

TEST(Selection, AChoiceWithoutPatternChangesNothing) {
  struct Case {
    bool products;
    const char* name;
  } cases[] = {{true, "NoPattern"}, {true, "NoSuchProduct"}, {false, "NoSuchPattern"}};
  for (const Case& c : cases) {
    start_cell(selection_cell(c.products, false));
    clear_lines();
    // A valid choice comes first, so there is a file and a pair of names that the refused choice
    // could damage.
    ASSERT_EQ(select_line_product(0, c.products ? "Direct" : "PB"), 0);
    const std::string before = selected_file(0);
    EXPECT_EQ(select_line_product(0, c.name), -1) << c.name;
    EXPECT_EQ(selected_file(0), before) << c.name;
    EXPECT_STREQ(pall_line_dogs[0].product_name, c.products ? "Direct" : "PB") << c.name;
    EXPECT_STREQ(pall_line_dogs[0].pattern_name, c.products ? "PA" : "PB") << c.name;
    // The trace names the item that was asked for: for NoPattern it is "Not Found NoPattern", not
    // the name of the absent pattern "Missing".
    EXPECT_TRUE(pall_test::traced(std::string("Not Found ") + c.name)) << c.name;
  }
}

TEST(Selection, AFailedWriteIsTracedAndTheModeStillRecorded) {
  start_cell(selection_cell(false, false));
  clear_lines();
  // A folder where the file should be: it cannot be written.
  char path[TEXT_SIZE];
  make_selected_file_name(path, 0);
  fs::create_directories(path);
  // Raised beforehand because the call must lower it even when the write fails; otherwise the 0
  // below would prove nothing.
  robot_map_fresh[0] = 1;
  // The result is 0 although nothing could be written, so a caller learns of the failure from the
  // trace and not from the return value.
  EXPECT_EQ(write_selected_names("PA", 0, 2), 0);
  EXPECT_EQ(source_segments[0].line_mode, 2);
  EXPECT_EQ(robot_map_fresh[0], 0);
  EXPECT_TRUE(pall_test::traced(std::string("Couldnt write ") + path));
  EXPECT_TRUE(fs::is_directory(path));
}

TEST(Selection, ProductVariablesFromPatternAndProduct) {
  Cell cell = selection_cell(true, false);
  // Var_C shows that a value may carry a label after a number in brackets: "(3) Three" must read
  // as 3.
  cell.items["Pallettes"]["PV"] = pattern("250", 4, {{"Var_A", "2"}, {"Var_B", "0"}, {"Var_C", "(3) Three"}});
  cell.items["Products"]["Low"] = {"List: 0, Pallet", "Arrange: PV", "Hight: 10", "Layers: 0"};
  cell.items["Products"]["High"] = {"List: 0, Pallet", "Arrange: PV", "Hight: 10.5", "Layers: 3"};
  cell.items["Products"]["More"] = {"List: 0, Pallet", "Arrange: PV", "Hight: 0", "Layers: 9"};
  start_cell(cell);
  clear_lines();
  // The product's own figures replace the pattern's only within limits. A Hight of 0 or 10 leaves
  // the pattern's 250, while 10.5 is taken. Layers 0 leaves the pattern's 4, 3 is taken, and 9,
  // more than the pattern has, falls back to 4.
  struct Case {
    const char* product;
    double z;
    double layers;
  } cases[] = {{"Low", 250, 4}, {"High", 10.5, 3}, {"More", 250, 4}};
  for (const Case& c : cases) {
    ASSERT_EQ(select_line_product(1, c.product), 0) << c.product;
    // Starting from -1, which no case expects, exposes a lookup that returns success without
    // storing a value.
    double v = -1;
    ASSERT_EQ(get_variable("Product_Side_Z", 1, &v), 0);
    EXPECT_DOUBLE_EQ(v, c.z) << c.product;
    EXPECT_DOUBLE_EQ(line_product_z[1], c.z) << c.product;
    ASSERT_EQ(get_variable("Product_Layers", 1, &v), 0);
    EXPECT_DOUBLE_EQ(v, c.layers) << c.product;
  }
  // These are read after the last choice of the loop. Each product there uses pattern PV, so the
  // sides, the press and the Var_ values do not depend on which came last.
  struct Var {
    const char* name;
    double value;
  } vars[] = {{"Product_Side_X", 300}, {"Product_Side_Y", 200}, {"Product_Press_prc", 12.5},
              {"Extra_Gripper_open_prc", 0}, {"Var_A", 2}, {"Var_B", 0}, {"Var_C", 3}, {"Line_Flags", 1}};
  for (const Var& w : vars) {
    double v = -1;
    ASSERT_EQ(get_variable(w.name, 1, &v), 0) << w.name;
    EXPECT_DOUBLE_EQ(v, w.value) << w.name;
  }
}

// Three lines, the third a shadow slave of the first, in pattern mode.
void start_shadow_cell() {
  Cell cell = selection_cell(false, false);
  cell.line_robots = {"A", "A", "B"};
  cell.pall_app = {"Diversion: D"};
  cell.items["Pall_Switchs"]["D"] = table("Shadows:", {"Slave_Li", "Master_Li", "Thing:"}, {{"(2) L3", "(0) L1", "2, Product"}});
  start_cell(cell);
  ASSERT_STREQ(pall_switch_item.Name, "D");
  clear_lines();
}

TEST(Selection, TheSlaveOfAShadowFollowsItsMaster) {
  start_shadow_cell();
  // An ASSERT inside a helper leaves just the helper, so the test must ask for the failure itself
  // before it goes on with a half-built cell.
  ASSERT_FALSE(HasFatalFailure());
  // The name comes before the line here, the reverse of select_line_product.
  EXPECT_EQ(select_line_product_and_slave("PB", 0), 0);
  EXPECT_STREQ(pall_line_dogs[0].pattern_name, "PB");
  EXPECT_STREQ(pall_line_dogs[2].pattern_name, "PB");
  EXPECT_STREQ(pall_line_dogs[1].pattern_name, "");
  EXPECT_TRUE(pall_test::traced("slave_li2 =2"));
}

// The external product-selection link chooses through the palletising
// module's hook: the slave of the line's shadow, running a pattern of its
// own, takes the master's new choice, so the initialisation that follows
// gives both robots the same pattern. A choice that does not exist changes
// neither line and fails.
TEST(Selection, TheSlaveOfAShadowFollowsTheExternalLinksChoice) {
  start_shadow_cell();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(pall_work_hooks.select_line_product, nullptr);
  // The plain call sets the slave alone, giving it a pattern that differs from the master's coming
  // choice.
  ASSERT_EQ(select_line_product(2, "PA"), 0) << "the slave's old pattern";
  // The cases share one cell and depend on their order: the refused second choice must leave the
  // PB of the first in place on both lines.
  struct Case {
    const char* choice;
    int result;
    const char* lines_pattern;
  } cases[] = {{"PB", 0, "PB"}, {"NoSuchPattern", -1, "PB"}, {"PA", 0, "PA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    EXPECT_EQ(pall_work_hooks.select_line_product(0, c.choice), c.result);
    for (int line : {0, 2}) {
      EXPECT_STREQ(pall_line_dogs[line].product_name, c.lines_pattern) << "line " << line;
      EXPECT_STREQ(pall_line_dogs[line].pattern_name, c.lines_pattern) << "line " << line;
      // The first line of the file, up to its carriage return, holds the chosen name. With no file
      // the whole text "(none)" is compared and fails.
      EXPECT_EQ(selected_file(line).substr(0, selected_file(line).find('\r')), c.lines_pattern) << "line " << line;
    }
    EXPECT_STREQ(pall_line_dogs[1].pattern_name, "") << "not a slave of line 1";
  }
}

}  // namespace
