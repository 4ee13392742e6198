// The pattern list export on the demo cell: the file byte for byte, quoting
// of values that hold a separator, one row block whatever the line count
// and the product selection, a second export replacing the first, and a
// file that cannot be opened.
#include "app/store/pattern_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/shared/runtime_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

using runtime_test::read_file;

const char* const odd_pattern = R"(-{-----------------------------------------------------
Name:  Odd_Values
Setup_Version:  3.3484
Setup_By:  Installer
Obj_ID:  9
Notes: 
Base: Pallet_1200x800
Box_Side_X: 12,5
Box_Side_Y: 7" box
Box_Side_Z: 
Pall_Box_Weight: 3
Pall_Bottle_Size: 0.75
Pall_Layers: 0
-}-----------------------------------------------------
)";

class PatternExport : public ::testing::Test {
 protected:
  void SetUp() override {
    start_demo_cell(false, [](const fs::path& d) {
      std::ofstream(d / "APP_DATA/Applications/Demo_Pall/Pallettes/Odd_Values.txt") << odd_pattern;
    });
    folder = fresh_folder();
    char here[TEXT_SIZE];
    previous = current_dir(here);
    ASSERT_EQ(chdir(folder.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }
  fs::path folder;
  std::string previous;
};

const char* const expected =
    "Name,Base,Box_Side_X,Box_Side_Y,Box_Side_Z,Pall_Box_Weight,Pall_Bottle_Size\r\n"
    "Cartons_Paper,Pallet_1200x800,200,80,150,12,0\r\n"
    "Cartons_Plain,Pallet_1200x800,300,200,250,12,0\r\n"
    "Odd_Values,Pallet_1200x800,\"12,5\",\"7\"\" box\",,3,0.75\r\n";

TEST_F(PatternExport, WritesHeaderAndOneRowPerPatternOnce) {
  // The demo application has two lines; the rows still come once.
  ASSERT_EQ(export_pallets_csv(), 0);
  EXPECT_EQ(read_file(folder / "file.csv"), expected);
  // With product selection the list is still the patterns; a second export
  // replaces the first.
  char* use = get_item_field_value(&Plint_Setup_Application, "Use_Products_Selection:", 0);
  ASSERT_NE(use, nullptr);
  str_set(use, "Yes", SLOT_VALUE_SIZE);
  std::ofstream(folder / "file.csv") << "old contents that are longer than the export itself......"
                                     << std::string(400, 'x');
  ASSERT_EQ(export_pallets_csv(), 0);
  EXPECT_EQ(read_file(folder / "file.csv"), expected);
}

TEST_F(PatternExport, AFileThatCannotBeOpenedIsReportedAndTheProgramGoesOn) {
  fs::create_directory(folder / "file.csv");  // a folder where the file should be
  EXPECT_EQ(export_pallets_csv(), -1);
  EXPECT_EQ(to_text(form_msg->Caption.get()), std::string("Error opening file!"));
  EXPECT_TRUE(fs::is_directory(folder / "file.csv"));
}

TEST(CsvField, QuotesOnlyValuesThatNeedIt) {
  EXPECT_EQ(csv_field("300"), "300");
  EXPECT_EQ(csv_field(""), "");
  EXPECT_EQ(csv_field(nullptr), "");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(csv_field("cr\r"), "\"cr\r\"");
}

}  // namespace
