// Item files of older set-up versions migrated when their groups load: the
// migrated item and the re-saved file against hand-written expectations,
// and the items of the boundary versions left as they are.
#include <gtest/gtest.h>

#include <string>

#include "app/cell/app_setup.h"
#include "app/palletising/pall_groups.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace app_setup_test;

// A table has this line above and below its column heading and after its last row, while kStart
// and kEnd enclose the whole item. The tests compare entire files against text built from these,
// so one dash, blank or line end more or less in the writer fails them.
const std::string kRule = "----------------------------------------------------\n";
const std::string kStart = "-{-----------------------------------------------------\n";
const std::string kEnd = "-}-----------------------------------------------------\n\n";

// The key is given with its colon, as it stands in the item file.
const char* field(int group, const char* item, const char* key) {
  return find_group_attribute(group, item, key);
}

// Flattens a table field into text so that one comparison covers its rows and cells. Five cells
// are read from each row and each is followed by a bar, so a row holding just C1 in its first cell
// becomes "C1|||||" and a line end. A missing item answers "no item" rather than "", so an
// expectation of an empty table cannot pass because the item failed to load.
std::string rows_of(int group, const char* item, int field_number) {
  sUser* it = get_item_by_name(group, item);
  if (it == nullptr) return "no item";
  s1P* slot = item_slot(it, field_number);
  std::string text;
  // The slot is tested in the loop condition: an item without that field's slot gives "", the same
  // as a table without rows.
  for (int r = 0; slot && r < num_in_buffer(&slot->blines); r++) {
    const sBLine* row = static_cast<sBLine*>(position_in_buffer(&slot->blines, r));
    for (int c = 0; c < 5; c++) text += std::string(bline_cell(row, c)) + "|";
    text += "\n";
  }
  return text;
}

// The application's fields from "Device_IO:" on, as the writer puts them
// when they are empty, up to the tables.
const std::string kEmptyMiddle =
    "Layout: \nMonitor_Times: \nAlarm_Mechanism: \nScan_Net_Secs: \nUse_Line_Switching: \n"
    "Show_History: \nUse_Products_Selection: \nUse_Vision: \n";

// Gives each test an installation of its own. The item files have to be written before
// load_stores, because the migrations run while the groups load.
class Migrations : public ::testing::Test {
 protected:
  // Declared before applications, which is built from it; members are initialised in the order of
  // their declaration.
  fs::path root = fresh_installation();
  fs::path applications = root / "APP_DATA" / "Applications";
};

TEST_F(Migrations, ApplicationsBefore3_1092GetTheirAreasAndConveyorsAsTableRows) {
  write_item(root, "Setups", "Default", "3.3484", {"Application: Current"});
  write_item(root, "Applications", "Current", "3.3484", {"Type_App: Durovazod"});
  const std::vector<std::string> old_lines = {
      "Type_App: Durovazod", "Work_Area: W1", "Num_Robots: 2", "Robot[1]: R1",
      "Robot[2]: R2",        "Num_Conveyors: 1", "Conveyor[1]: C1"};
  write_item(root, "Applications", "Old", "3.1091", old_lines);
  // The old single lines stay in this file although the version no longer calls for their
  // migration, so rows appearing here would mean that the limit had moved.
  write_item(root, "Applications", "Boundary", "3.1092", old_lines);
  // Taken before the load, so that the comparison at the end would show any rewriting of the file.
  const std::string boundary_file = read_file(applications / "Boundary.txt");
  load_stores(root);

  // The cells are title, work area and three robots. The old layout had no title and named two
  // robots, so the first and the fifth cell are empty.
  EXPECT_EQ(rows_of(GRP_APPLICATIONS, "Old", APPLICATION_FIELD_AREAS), "|W1|R1|R2||\n");
  EXPECT_EQ(rows_of(GRP_APPLICATIONS, "Old", APPLICATION_FIELD_CONVEYORS), "C1|||||\n");
  // The saved file carries the current version and the fields of the current layout. Work_Area,
  // Num_Robots, Robot[n], Num_Conveyors and Conveyor[n] are gone, their values now standing in the
  // two tables.
  EXPECT_EQ(read_file(applications / "Old.txt"),
            kStart +
                "Name:  Old\nSetup_Version:  3.5000\nSetup_By:  Tester\nObj_ID:  1\nNotes: \n"
                "Installation: \nBackup_Drive: \nOther_Files: \nType_App: Durovazod\n"
                "Device_IO: \n" + kEmptyMiddle + "Vision: \nExtras: \n"
                "Conveyors: \n" + kRule + "Conveyors; Conveyor. \n" + kRule + "C1 | \n" + kRule +
                "Areas: \n" + kRule + "Areas; Area_Title. Work_Area. Robot1. Robot2. Robot3. \n" +
                kRule + " | W1 | R1 | R2 |  | \n" + kRule +
                "Modbus: \nTelegram: \nSource_Barcode: \n" + kEnd);
  EXPECT_TRUE(store_test::traced("RESAVED Old"));

  EXPECT_EQ(rows_of(GRP_APPLICATIONS, "Boundary", APPLICATION_FIELD_AREAS), "");
  EXPECT_EQ(rows_of(GRP_APPLICATIONS, "Boundary", APPLICATION_FIELD_CONVEYORS), "");
  EXPECT_EQ(read_file(applications / "Boundary.txt"), boundary_file);
  EXPECT_FALSE(store_test::traced("RESAVED Boundary"));
  EXPECT_FALSE(store_test::traced("RESAVED Current"));
  EXPECT_TRUE(store_test::warnings.empty());
}

TEST_F(Migrations, TheCurrentApplicationBefore1_7185TakesTheSetUpsOldVisionLine) {
  write_item(root, "Setups", "Default", "3.3484",
             {"Application: Current", "Vision: V1", "Device_IO: Old_Card"});
  // The list is never emptied in a run; this test reads a list of its own.
  setup_values.count = 0;
  // Both counters go back together. The oldest record of a key answers, so an "Application:" or
  // "Vision:" kept from an earlier load would win over the lines written above.
  setup_values.write_index = 0;
  write_item(root, "Applications", "Current", "1.7000",
             {"Type_App: Durovazod", "Device_IO: Card", "Vision: "});
  // As old as Current and just as empty in "Vision:", but not the application the set-up names, so
  // it must not receive V1.
  write_item(root, "Applications", "Other", "1.7000", {"Type_App: Durovazod", "Vision: "});
  load_stores(root);

  // An empty field takes the set-up's value and a filled one keeps its own: Vision becomes V1,
  // while Device_IO stays Card although the set-up says Old_Card. The record of the set-up's
  // application has to show V1 as well as the item in the store.
  EXPECT_STREQ(field(GRP_APPLICATIONS, "Current", "Vision:"), "V1");
  EXPECT_STREQ(field(GRP_APPLICATIONS, "Current", "Device_IO:"), "Card") << "set: kept";
  EXPECT_STREQ(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_VISION), "V1");
  EXPECT_STREQ(field(GRP_APPLICATIONS, "Other", "Vision:"), "");
  EXPECT_TRUE(store_test::traced("edited V1"));
  // Below 3.1092 as well: an empty row of areas comes with it.
  const std::string empty_areas =
      "Areas: \n" + kRule + "Areas; Area_Title. Work_Area. Robot1. Robot2. Robot3. \n" + kRule +
      " |  |  |  |  | \n" + kRule;
  EXPECT_EQ(read_file(applications / "Current.txt"),
            kStart +
                "Name:  Current\nSetup_Version:  3.5000\nSetup_By:  Tester\nObj_ID:  1\n"
                "Notes: \nInstallation: \nBackup_Drive: \nOther_Files: \nType_App: Durovazod\n"
                "Device_IO: Card\n" + kEmptyMiddle + "Vision: V1\nExtras: \nConveyors: \n" +
                empty_areas + "Modbus: \nTelegram: \nSource_Barcode: \n" + kEnd);
  // Other is saved too, since it is also below 3.1092, but with "Vision:" and "Device_IO:" still
  // empty: the set-up's old lines reach just the current application.
  EXPECT_EQ(read_file(applications / "Other.txt"),
            kStart +
                "Name:  Other\nSetup_Version:  3.5000\nSetup_By:  Tester\nObj_ID:  1\n"
                "Notes: \nInstallation: \nBackup_Drive: \nOther_Files: \nType_App: Durovazod\n"
                "Device_IO: \n" + kEmptyMiddle + "Vision: \nExtras: \nConveyors: \n" +
                empty_areas + "Modbus: \nTelegram: \nSource_Barcode: \n" + kEnd);
  EXPECT_STREQ(get_setup_value("Vision:"), "V1");
  EXPECT_STREQ(get_setup_value("Application:"), "Current");
  EXPECT_EQ(get_setup_value("Missing:"), nullptr);
}

// The limit is inclusive here: 1.4837 is changed and 1.4838 keeps its 250. The value is replaced
// in memory alone, so the file goes on saying 250 under its old version and the replacement is due
// again at the next load.
TEST_F(Migrations, SetUpsUpTo1_4837PollEvery80msWithoutASave) {
  write_item(root, "Setups", "Default", "1.4837", {"polling_ms: 250"});
  write_item(root, "Setups", "Newer", "1.4838", {"polling_ms: 250"});
  const std::string file = read_file(root / "APP_DATA/Setups/Default.txt");
  load_stores(root);
  EXPECT_STREQ(field(GRP_SETUPS, "Default", "polling_ms:"), "80");
  EXPECT_STREQ(item_field_value(&Plint_Setup, 6), "80");
  EXPECT_STREQ(field(GRP_SETUPS, "Newer", "polling_ms:"), "250");
  EXPECT_EQ(read_file(root / "APP_DATA/Setups/Default.txt"), file);
}

// Two limits on one group, with four items around them. Below 2.515 the tolerances 5 and 6 become
// 25 and 30, five times as much; below 1.4422 the graphics are split off as well. Early (1.4)
// meets both, Late (1.4422) and Two (2.0) just the first, and Boundary (2.515) neither.
TEST_F(Migrations, PalletisingApplicationsBefore2_515And1_4422) {
  write_item(root, "Setups", "Default", "3.3484", {"Application: Cell"});
  write_item(root, "Applications", "Cell", "3.3484", {"Type_App: Durovazod"});
  const fs::path apps = applications / "Cell" / "One_Pall_Apps";
  const std::vector<std::string> lines = {"Graphics: G", "Lines: 0", "Adjust_Max_XY: 5",
                                          "Adjust_Max_Z: 6", "Details_Area: 40"};
  write_item(root, "Applications/Cell/One_Pall_Apps", "Two", "2.0", lines);
  write_item(root, "Applications/Cell/One_Pall_Apps", "Boundary", "2.515", lines);
  write_item(root, "Applications/Cell/One_Pall_Apps", "Early", "1.4", lines);
  write_item(root, "Applications/Cell/One_Pall_Apps", "Late", "1.4422", lines);
  // Both texts are read before the load: Two's to show that its file is left alone, Early's to
  // show what the split started from.
  const std::string two = read_file(apps / "Two.txt");
  const std::string early = read_file(apps / "Early.txt");
  load_stores(root);

  struct Case {
    const char* item;
    const char* xy;
    const char* z;
    const char* graphics;
  } cases[] = {{"Two", "25", "30", "G"},
               {"Boundary", "5", "6", "G"},
               {"Early", "25", "30", "Early"},
               {"Late", "25", "30", "G"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(field(GRP_ONE_PALL_APP, c.item, "Adjust_Max_XY:"), c.xy) << c.item;
    EXPECT_STREQ(field(GRP_ONE_PALL_APP, c.item, "Adjust_Max_Z:"), c.z) << c.item;
    EXPECT_STREQ(field(GRP_ONE_PALL_APP, c.item, "Graphics:"), c.graphics) << c.item;
  }
  // The file keeps 5 and 6 together with version 2.0, so the next load raises them again from the
  // same start. Saving the new values without the new version would raise them twice.
  EXPECT_EQ(read_file(apps / "Two.txt"), two) << "tolerances alone are not saved";
  // The old layout became a graphics item of the same name, from the same
  // file; the generic application's view of the graphics folder (group 57)
  // then brought the copy, still of 1.4, up to date and saved it with the
  // fields of the graphics groups: the layout's line stays, the
  // application's own lines are not kept in the graphics file.
  const fs::path graphics = applications / "Cell" / "One_Pall_Graphics" / "Early.txt";
  const std::string copied = read_file(graphics);
  EXPECT_NE(copied.find("\nName:  Early\nSetup_Version:  3.5000\n"), std::string::npos) << copied;
  EXPECT_NE(copied.find("\nDetails_Area: 40\n"), std::string::npos) << copied;
  EXPECT_EQ(copied.find("Adjust_Max_XY:"), std::string::npos) << copied;
  // Guards the search above: the line did stand in the source file, so its absence from the
  // graphics file comes from the migration and not from the test's input.
  EXPECT_NE(early.find("Adjust_Max_XY: 5"), std::string::npos);
  sUser* split = get_item_by_name(GRP_ONE_PALL_GRAPHICS, "Early");
  ASSERT_NE(split, nullptr);
  EXPECT_STREQ(get_item_field_value(split, "Details_Area:", 0), "40");
  // The split does save the application, and the raised tolerances go with it. That is sound
  // because the version becomes 3.5000, beyond the 2.515 limit, so 25 and 30 are not raised again.
  // Details_Area is missing here since it now belongs to the graphics item.
  std::string saved = kStart +
                      "Name:  Early\nSetup_Version:  3.5000\nSetup_By:  Tester\nObj_ID:  1\n"
                      "Notes: \nGraphics: Early\nDiversion: \nExternal_Selection: \nLines: 0\n";
  const char* rest[] = {"Speed_Per_Line:", "Ask_Num_Left:", "Op_Can_Set_Pall_Z:",
                        "Ask_Source_Conveyor:", "Puz_Mode:", "Ask_Op_Camera:", "Ask_Base:"};
  // An empty field is still written, as its key and one blank. The order of the keys is the order
  // of the group's fields, so adding or moving a field changes this expectation.
  for (const char* key : rest) saved += std::string(key) + " \n";
  saved += "Adjust_Max_XY: 25\nAdjust_Max_Z: 30\n";
  const char* options[] = {"To_File:",
                           "Jobs_Extra_Comments:",
                           "Jobs_No_Comments:",
                           "Pall_App_Jobs_Optimise_Paths:",
                           "Init_Ends_Line_Alarms:",
                           "Pall_App_Jobs_Use_Locals:",
                           "Jobs_Call_Subline:",
                           "Pall_App_Jobs_No_Tool_Info:",
                           "Pall_App_Jobs_XMIDOT:",
                           "Pall_App_Jobs_Robot_Calc_Hight:",
                           "Allow_Re_Initialise:",
                           "Rise_Init:",
                           "Remainder_Calc_Old:",
                           "Robot_Vars_Per_Line:",
                           "Robot_Net_Bytes_Per_Line:",
                           "Line_Count_Subtract:",
                           "Download_Programs_Per_Line:",
                           "Robot_Frames_Usage:",
                           "Outputs:",
                           "Reject_Line:",
                           "Frames:"};
  for (const char* key : options) saved += std::string(key) + " \n";
  saved += kEnd;
  EXPECT_EQ(read_file(apps / "Early.txt"), saved);
  EXPECT_TRUE(store_test::traced("Copied "));
  EXPECT_TRUE(store_test::warnings.empty());
}

}  // namespace

namespace {

// Starts from an emptied list, because the records outlive a load and both the oldest-record
// answer and the count up to the limit depend on what is already there.
TEST(SetUpValues, KeysAndValuesCutTheOldestKeyAnswersAndAFullListDrops) {
  setup_values.count = 0;
  setup_values.write_index = 0;
  const std::string long_key(60, 'k'), long_value(250, 'v');
  EXPECT_EQ(add_setup_value("Vision:", "V1"), 0);
  EXPECT_EQ(add_setup_value("Vision:", "V2"), 0);
  EXPECT_EQ(add_setup_value(long_key.c_str(), long_value.c_str()), 0);
  EXPECT_STREQ(get_setup_value("Vision:"), "V1") << "the oldest record of a key";
  EXPECT_STREQ(get_setup_value("Vision:  "), "V1") << "trailing blanks are ignored";
  EXPECT_EQ(get_setup_value("vision:"), nullptr) << "letter case counts";
  EXPECT_EQ(get_setup_value(nullptr), nullptr);
  // The 60-character key was stored as its first 49 characters, so a search for exactly 49 finds
  // it. Its value of 250 characters comes back as 199.
  const char* cut = get_setup_value(std::string(49, 'k').c_str());
  ASSERT_NE(cut, nullptr) << "the key is cut to 49 characters";
  EXPECT_EQ(std::string(cut), std::string(199, 'v'));
  // Starts at 3 because three records are in already: a repeated key takes a place of its own, so
  // the two "Vision:" records count as two.
  for (int i = 3; i < MAX_SETUP_VALUES; i++) add_setup_value(("K" + std::to_string(i) + ":").c_str(), "x");
  EXPECT_EQ(num_in_buffer(&setup_values), MAX_SETUP_VALUES);
  // A full list answers non-zero and stores nothing, so the count stays and the new key is not
  // found.
  EXPECT_NE(add_setup_value("Late:", "y"), 0);
  EXPECT_EQ(num_in_buffer(&setup_values), MAX_SETUP_VALUES);
  EXPECT_EQ(get_setup_value("Late:"), nullptr);
  EXPECT_STREQ(get_setup_value("Vision:"), "V1") << "nothing was overwritten";
}

}  // namespace

namespace {

// Groups 20 and 29 are addressed by number. Their values come from item files in the application's
// Align and Apps folders.
TEST(AppSetupGroups, AlignsAndTrayDetailsLoadTheirFieldsAndAnswerNothing) {
  const fs::path root = fresh_installation();
  write_item(root, "Setups", "Default", "3.3484", {"Application: Cell"});
  write_item(root, "Applications", "Cell", "3.3484", {"Type_App: Pick And Place On a Tray"});
  write_item(root, "Applications/Cell/Align", "Turned", "3.3484",
             {"Sub_Line: 2", "Boxs_Rotation: 90", "Pick_Path: P", "Add_Teeth: 1.5"});
  write_item(root, "Applications/Cell/Apps", "Tray", "3.3484",
             {"Supply: In", "Removal: Out", "Cameras: 2", "Camera[1]: Top", "Camera[2]: Side"});
  load_stores(root);
  EXPECT_STREQ(field(20, "Turned", "Boxs_Rotation:"), "90");
  EXPECT_STREQ(field(20, "Turned", "Add_Teeth:"), "1.5");
  // The field is reached by its place in the group, not by its key, so inserting a field before it
  // breaks this check and the one on the caption below.
  const sTitles* rotation = &Any_Groups[20]->fields[1];
  EXPECT_EQ(rotation->options, Types_Rotation);
  EXPECT_EQ(rotation->count, 4);
  EXPECT_STREQ(Any_Groups[20]->fields[4].caption, "Path:");
  EXPECT_STREQ(field(29, "Tray", "Camera[2]:"), "Side") << "one camera per \"Cameras:\"";
  EXPECT_STREQ(field(29, "Tray", "Removal:"), "Out");
  sUser* tray = get_item_by_name(29, "Tray");
  // Neither callback reacts to loading, teaching, the menu query or a button: each answers 0. The
  // same item serves both, although it belongs to group 29.
  for (long code : {GUI_LOADED, GUI_TEACH, GUI_MENU_QUERY, GUI_BUTTON}) {
    EXPECT_EQ(Aligns_Gui_FN("", code, tray), 0);
    EXPECT_EQ(PP_To_Tray_App_Details_Gui_FN("", code, tray), 0);
  }
}

}  // namespace
