// Robot and work-area items written by older versions of the program: they
// are converted once, when they are loaded, and saved again; items of the
// first version that no longer needs the conversion stay as they are.
#include "app/cell/robot_groups.h"
#include "app/cell/work_area_groups.h"
#include "tests/cell/cell_store.h"

using namespace cell_test;

namespace {

// Every robot field after the make, empty.
const char* const ROBOT_FIELDS_AFTER_MAKE =
    "Controller: \nCom_Type: \nRobot_Jobs_Software_Version: \nmm_frame_calculation: \n"
    "Hold_Write: \nHold_Jobs_Write: \nJobs_Write_On_Teach: \nDelay_Comm: \nDeg_Freedom: \n"
    "Safe_Hite: \nRob_Max_Reach: \nCom_Ready_Delay: \nSerial: \nEthernet_IP: \nDCI: \n"
    "Ethernet_Mode: \nrob_Max_Linear_Speed: \nrob_Max_Joint_Speed: \nSpeeds_etc: \n"
    "Alarms_Var: \nrob_Op_Position: \nRemote_O: \nAlarm_I: \nCom_Resends: \nCom_Resend_ms: \n"
    "Reply_Limit_ms: \nMove_Limit_ms: \n";

// The exact text expected after conversion: the current version stamp, the make in "rob_Type:",
// the fields the old file lacked written out empty, and no "Connection:" line, so the next load
// finds nothing to convert.
std::string resaved_robot(const std::string& name, const std::string& make) {
  return "-{-----------------------------------------------------\nName:  " + name +
         "\nSetup_Version:  3.3484\nSetup_By:  Tester\nObj_ID:  1\nNotes: \n"
         "Robot_Title: Left\nSimulate: Yes\nrob_Type: " + make + "\n" + ROBOT_FIELDS_AFTER_MAKE +
         "-}-----------------------------------------------------\n\n";
}

struct Robot_Case {
  const char* version;
  const char* connection;  // the older key's line, or null
  const char* make_after;
  // Whether the load writes the file back; if not, the file must stay the same byte for byte.
  bool resaved;
};

class RobotLoad : public CellStore, public ::testing::WithParamInterface<Robot_Case> {};

TEST_P(RobotLoad, TheOlderConnectionKeyGivesTheMakeOnce) {
  const Robot_Case& c = GetParam();
  // A null connection leaves the line out, while "" writes a "Connection:" line without a value.
  // The conversion tells the two apart, so they need separate cases.
  const std::string lines = std::string("Robot_Title: Left\nSimulate: Yes\nrob_Type: Toshiba\n") +
                            (c.connection ? std::string("Connection: ") + c.connection + "\n" : "");
  const std::string before = item_file("R1", c.version, lines);
  write_item(GRP_ROBOTS, "R1", before);
  load(GRP_ROBOTS);
  sUser* r = item(GRP_ROBOTS, "R1");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(item_field_value(r, ROBOT_FIELD_ROB_TYPE), c.make_after);
  // The fields beside the make must come through the conversion unchanged.
  EXPECT_STREQ(item_field_value(r, 0), "Left");
  EXPECT_STREQ(item_field_value(r, 1), "Yes");
  const std::string after = read_text(file_of(GRP_ROBOTS, "R1"));
  if (c.resaved) {
    EXPECT_EQ(after, resaved_robot("R1", c.make_after));
    EXPECT_TRUE(traced_part("RESAVED"));
  } else {
    EXPECT_EQ(after, before);
    EXPECT_FALSE(traced_part("RESAVED"));
  }
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

// In the converted cases the make replaces Toshiba: "Motoman Serial..." gives Motoman, "Adept
// Serial" gives Adept, and an empty value gives Adept too. Without the key nothing is converted or
// saved, even at 2.2000; at 2.2873 the key is there but ignored.
INSTANTIATE_TEST_SUITE_P(
    Versions, RobotLoad,
    ::testing::Values(
        Robot_Case{"2.2000", "Motoman Serial Communication via Motocom32.dll", "Motoman", true},
        Robot_Case{"2.2000", "Adept Serial", "Adept", true},
        Robot_Case{"2.2000", "", "Adept", true},
        Robot_Case{"2.2000", nullptr, "Toshiba", false},
        Robot_Case{"2.2873", "Motoman Serial Communication via Motocom32.dll", "Toshiba", false}));

// In the old form the first bracket holds caption, kind, an entry the new rows do not carry, and
// unit; the second a pose of six numbers; the third two sizes. Item[1] becomes caption Robot 1,
// unit mm, Pos_X 100, Pos_Y 200, Pos_RZ 90 (the sixth number), Pos_D_X 30 and Pos_D_Y 40.
const char* const OLD_AREA_LINES =
    "Y_Min: 0\nY_Max: 3000\nX_Min: 0\nX_Max: 4000\n"
    "Num_Items: 2\n"
    "Item[1]: [Robot 1, (0) Robot, x, mm][100, 200, 0, 0, 0, 90][30, 40]\n"
    "Item[2]: [Infeed, (2) Conveyor, x, m][1500, 250, 0, 0, 0, 0][800, 400]\n";

TEST_F(CellStore, AWorkAreaOfTheLastOldVersionGetsItsDisplayItemsAsRows) {
  write_item(GRP_WORK_AREAS, "A1", item_file("A1", "1.9974", OLD_AREA_LINES));
  load(GRP_WORK_AREAS);
  sUser* a = item(GRP_WORK_AREAS, "A1");
  ASSERT_NE(a, nullptr);
  const std::string rule = "----------------------------------------------------\n";
  // The whole file is compared, so column order and empty cells count: Variable, Value and Color
  // have no old counterpart and stay blank, as does List.
  EXPECT_EQ(read_text(file_of(GRP_WORK_AREAS, "A1")),
            "-{-----------------------------------------------------\nName:  A1\n"
            "Setup_Version:  3.3484\nSetup_By:  Tester\nObj_ID:  1\nNotes: \n"
            "Y_Min: 0\nY_Max: 3000\nX_Min: 0\nX_Max: 4000\nTransp: \ntitle_offset: \n"
            "ptitle_offs: \nItems: \n" + rule +
            "Items; Variable. Value. Color. Caption. ID. Unit. Pos_X. Pos_Y. Pos_RZ. Pos_D_X. "
            "Pos_D_Y. List. \n" + rule +
            " |  |  | Robot 1 | (0) Robot | mm | 100 | 200 | 90 | 30 | 40 |  | \n"
            " |  |  | Infeed | (2) Conveyor | m | 1500 | 250 | 0 | 800 | 400 |  | \n" + rule +
            "-}-----------------------------------------------------\n\n");
  EXPECT_TRUE(traced_part("RESAVED"));
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST_F(CellStore, AWorkAreaWithoutOldItemsIsSavedOnceAndANewerOneStays) {
  // This area has no item lines, yet its old version alone is enough to have it saved with the new
  // stamp.
  write_item(GRP_WORK_AREAS, "Old", item_file("Old", "1.5000", "Y_Min: 5\n"));
  // One step above 1.9974, the last version converted. The old item lines are included so that a
  // conversion by mistake would show.
  const std::string newer = item_file("New", "1.9975", OLD_AREA_LINES);
  write_item(GRP_WORK_AREAS, "New", newer);
  load(GRP_WORK_AREAS);
  EXPECT_EQ(read_text(file_of(GRP_WORK_AREAS, "New")), newer);
  sUser* n = item(GRP_WORK_AREAS, "New");
  ASSERT_NE(n, nullptr);
  // The old lines were not turned into table rows either.
  EXPECT_EQ(num_in_buffer(&item_slot(n, WORK_AREA_FIELD_ITEMS)->blines), 0);
  const std::string old = read_text(file_of(GRP_WORK_AREAS, "Old"));
  EXPECT_NE(old.find("Setup_Version:  3.3484\n"), std::string::npos) << old;
  EXPECT_NE(old.find("Y_Min: 5\n"), std::string::npos) << old;
  // Loading the saved item again converts nothing more.
  traces.clear();
  // Old now carries 3.3484 and New is still 1.9975, so neither qualifies. The traces are cleared
  // first because the earlier load left its own RESAVED line.
  load(GRP_WORK_AREAS);
  EXPECT_FALSE(traced_part("RESAVED"));
}

}  // namespace
