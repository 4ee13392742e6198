// The demo installation's first line initialised through its line watchdog
// against the simulated controller over UDP, for each of the demo's
// products: the job generated, downloaded and uploaded back byte for byte;
// and the test jobs of every pattern written without a word to the robot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/pallet_design/pall_line_hooks.h"
#include "app/palletising/line_init.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/product_selection.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_jobs.h"
#include "app/shell/lang_choice.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "tests/palletising/pall_info_lines.h"
#include "tests/plant_io/plant_demo.h"
#include "tests/robot_link/link_fixture.h"

using namespace plant_test;

namespace {

namespace fs = std::filesystem;

class DemoLineInit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controller first: it makes a folder of its own current.
    ASSERT_TRUE(link.start());
    link.table.report_results = 1;
    link.table.result_fn = [](int, int, int, const char*) {};
    ASSERT_EQ(link.connect(), 0);
    demo.start();
    // The demo's robot talks to this controller.
    str_set(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, "On", SLOT_VALUE_SIZE);
    robot_driver_table = link.table;
    robot_connected[0] = 1;
    dog_init(0);
    for (int& r : line_dog_request) r = 0;
    ASSERT_EQ(start_line_monitors(), 0);
    update_dog_fn();
  }
  void TearDown() override {
    dog_init(0);
    robot_driver_table = sPass_To_Dll{};
    robot_connected[0] = 0;
    pall_info_chat.viewer = nullptr;
  }
  link_test::Link link{link_test::Transport::udp};
  PlantDemo demo;
};

TEST_F(DemoLineInit, EachProductsJobReachesTheRobotAndComesBackUnchanged) {
  for (const char* product : {"Cartons_Brown", "Cartons_White"}) {
    SCOPED_TRACE(product);
    ASSERT_EQ(select_line_product(0, product), 0);
    ASSERT_NE(get_line_pallette(0), nullptr);
    pall_test::attach_info_list();
    line_dog_request[0] = LINE_DOG_INIT_PRESSED;
    update_dog_fn();
    const std::vector<std::string> info = pall_test::info_texts();
    bool done = false;
    for (const std::string& l : info) done = done || l.rfind("Completed successfully", 0) == 0;
    ASSERT_TRUE(done) << ::testing::PrintToString(info);
    char folder[TEXT_SIZE];
    make_run_time_info_dir(folder, 0);
    const std::string job = link_test::read_file((fs::path(folder) / "KV0.JBI").string());
    ASSERT_NE(job.find("//NAME KV0"), std::string::npos);
    EXPECT_EQ(link.robot_job("KV0"), job);
    ASSERT_EQ(robot_upload_all_jobs(&robot_driver_table, 0), 0);
    EXPECT_EQ(link_test::read_file((demo.root / "MUP" / "KV0.JBI").string()), job);
    EXPECT_EQ(line_button_state[0], LINE_MODE_RUN);
  }
}

// The progress window's lines are the language's texts of the stages, not
// their tags, in English and in Hebrew.
TEST_F(DemoLineInit, TheProgressLinesReadTheStagesInTheLanguage) {
  struct Case {
    const char* language;
    std::vector<std::string> stages;
  };
  const Case cases[] = {
      {"English",
       {"Initialise line [1]", "Set teach mode", "Robot In Teach Mode", "Set flags", "Download frames",
        "Writing frames li:0", "Box Cycle:Box_Cycle_1", "Box Cycle Conveyor:In_1", "Box Source Frame",
        "Generate job", "Download job", "Completed successfully"}},
      {"Hebrew",
       {"אתחול קו [1]", "הגדרת מצב לימוד", "הרובוט במצב לימוד", "הגדרת דגלים", "הורדת מסגרות",
        "כתיבת מסגרות לקו:0", "מחזור קרטון:Box_Cycle_1", "מסוע מחזור הקרטון:In_1", "מסגרת מקור הקרטונים",
        "יצירת תוכנית", "הורדת תוכנית", "הסתיים בהצלחה"}},
  };
  ASSERT_EQ(select_line_product(0, "Cartons_Brown"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    while (std::string(Plint_Lang.Name) != c.language) next_language();
    pall_test::attach_info_list();
    line_dog_request[0] = LINE_DOG_INIT_PRESSED;
    update_dog_fn();
    const std::vector<std::string> info = pall_test::info_texts();
    size_t at = 0;
    for (const std::string& stage : c.stages) {
      while (at < info.size() && info[at].rfind(stage, 0) != 0) at++;
      ASSERT_LT(at, info.size()) << stage << " in order in\n" << ::testing::PrintToString(info);
    }
    for (const std::string& l : info)
      for (const char* tag : {"Set_Teach", "Set_Flags", "Download_Frames", "Generate_Job", "DownLoad_Job",
                              "Succesful_Completion", "Get_From_Robot"})
        EXPECT_EQ(l.find(tag), std::string::npos) << l;
  }
  while (std::string(Plint_Lang.Name) != "English") next_language();
}

TEST_F(DemoLineInit, GenerateJobsWritesEveryPatternAndLeavesTheRobotAlone) {
  const std::string robot_before = link.robot_state();
  EXPECT_EQ(generate_all_pattern_jobs(), 0);
  const fs::path folder = make_tmp_jobs_dir();
  EXPECT_EQ(folder.filename(), "3-3484");
  EXPECT_EQ(folder.parent_path().filename(), "Demo_Pall");
  const int patterns = num_items_in_group(GRP_PALLETTE);
  ASSERT_GT(patterns, 0);
  for (int i = 0; i < patterns; i++) {
    const std::string name = get_item_by_index(GRP_PALLETTE, i)->Name;
    const std::string job = link_test::read_file((folder / (name + ".jbi")).string());
    EXPECT_NE(job.find("//NAME"), std::string::npos) << name;
  }
  EXPECT_EQ(link.robot_state(), robot_before);
  EXPECT_EQ(link.robot_job("KV0"), "");
}

// The demo with an "Adept" robot on programmed frames (line 1's source
// conveyor as its one frame row) and an "xlist" that lists what the robot
// was sent before: the debug menu's "Generate_Jobs" makes every pattern's
// test job with writing off and sends the robot nothing, so the list's file
// stays as it was.
TEST(DemoProgrammedFrames, TestJobsLeaveTheListOfLocationsSentAsItWas) {
  PlantDemo demo;
  const auto replace_in = [&](const fs::path& relative, const std::string& from, const std::string& to) {
    std::ifstream in(demo.app() / relative);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << relative << ": " << from;
    demo.write(relative, text.replace(at, from.size(), to));
  };
  replace_in("Robots/Robot_1.txt", "rob_Type: Motoman", "rob_Type: Adept");
  replace_in("One_Pall_Apps/Demo_Pall_App.txt", "Robot_Frames_Usage: 0, Default", "Robot_Frames_Usage: 1, Programmed");
  const std::string rule = "----------------------------------------------------\n";
  replace_in("One_Pall_Lines/Line_1.txt", "Conveyors: \n",
             "Conveyors: \n" + rule + "Conveyors; Name. Conveyor. \n" + rule + "In | ENTRY | \n" + rule);
  demo.write("Loc_List/xlist.txt", Item("xlist")
                                       .table("Items", {"Robot.", "Loc_Num.", "Loc.", "Update_Frame."},
                                              {{"", "99", "Sent_Before", ""}})
                                       .done());
  const std::string before = link_test::read_file((demo.app() / "Loc_List" / "xlist.txt").string());
  demo.start();
  ASSERT_NE(get_item_by_name(GRP_LOC_LIST, "xlist"), nullptr);
  ASSERT_GT(num_items_in_group(GRP_PALLETTE), 0);
  generate_all_pattern_jobs();
  EXPECT_EQ(link_test::read_file((demo.app() / "Loc_List" / "xlist.txt").string()), before);
}

}  // namespace
