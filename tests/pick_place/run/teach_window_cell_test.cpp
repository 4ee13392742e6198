// The teach window of a started generic or tray cell whose robot 0 is an
// "Adept" on the simulated serial robot, opened as an engineer opens it: the
// location "Home" in the object tab and the button of its "Location:" field.
// The mode switch whose stop the robot refused, position reads that come
// back whole, cut short or garbled, and Grip with the gripper's sequence.
#include "app/robot/robot_serial_commands.h"
#include "app/robot/teach_window.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "tests/pick_place/run/serial_robot_cycle.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace generic_test;
using namespace serial_cycle_test;

class TeachWindowCell : public SerialRobotCycle {
 protected:
  void SetUp() override {
    SerialRobotCycle::SetUp();
    // No machine of the window or of a sequence runs on from an earlier test.
    for (sRobot_Machine* m : {&stop_robot_machine, static_cast<sRobot_Machine*>(&read_loc_machine),
                              static_cast<sRobot_Machine*>(&send_io_machine),
                              static_cast<sRobot_Machine*>(&send_vars_machine)})
      m->dog.active = 0;
    while (sequence_queue.data && num_in_buffer(&sequence_queue) > 0) get_from_buffer(&sequence_queue);
  }
  void TearDown() override {
    robot_stop_wait_ms = 20000;
    if (form_tmik) form_tmik->Hide();
    SerialRobotCycle::TearDown();
  }
  // Starts the cell and opens the teach window on its "Home".
  static void open_teach_window() {
    start_generic_cell(serial_adept_cell<Generic_Cell>("On"));
    take_the_clock();
    open_home_in_teach_window();
  }
  static void open_home_in_teach_window() {
    object_tab_test::open_group_in_tab(GRP_LOCATIONS);
    object_tab_test::select_tree_item("Home");
    TAdvStringGrid* details = object_details_grid();
    const int row = object_tab_test::details_row(details, "Location:");
    ASSERT_GT(row, 0);
    QTest::mouseClick(details->button_widget(DETAILS_BUTTON_COLUMN, row), Qt::LeftButton);
    ASSERT_TRUE(settle([] { return form_tmik && form_tmik->Visible; }));
  }
  // Ticks until the robot's line has been quiet for a while: whatever the
  // robot was sent has been answered and read.
  static void until_quiet() {
    for (int i = 0; i < 50 && robot_serial_ports[0].port &&
                    robot_serial_ports[0].port->WaitForData(200);
         i++)
      tick();
    tick();
  }
  // Opens the window on the generic cell and presses the mode switch, whose
  // machine ends and whose lines the robot answers.
  static void switch_mode() {
    open_teach_window();
    robot_stop_wait_ms = 100;
    QTest::mouseClick(form_tmik->but_teach->widget(), Qt::LeftButton);
    ASSERT_TRUE(settle([] { return stop_robot_machine.dog.active == 0; }));
    EXPECT_EQ(stop_robot_machine.dog.error, 0);
    until_quiet();
  }
  static std::string cell(int col, int row) { return form_tmik->gridloc->Cell(col, row).utf8(); }
  // The "Location:" field of the object tab's details, as the editor shows it.
  static std::string location_shown() {
    TAdvStringGrid* details = object_details_grid();
    return details->Cell(DETAILS_VALUE_COLUMN, object_tab_test::details_row(details, "Location:")).utf8();
  }
};

// The tray cell, whose "Home" is taught with the demo's gripper "Suction_Cup"
// holding that grip sequence.
void start_tray_cell_gripping(const std::string& grip_sequence) {
  const fs::path root = object_tab_test::copy_demo(false);
  tray_test::write_cell(root, serial_adept_cell<tray_test::Tray_Cell>("On"));
  const fs::path app = tray_test::tray_app(root);
  replace_line(app / "locations" / "Home.txt", "Tool:", "Tool: Suction_Cup");
  replace_line(app / "grippers" / "Suction_Cup.txt", "Y_Divs:", "Y_Divs: \nGrip_Seq: " + grip_sequence);
  tray_test::forget_tray_screen();
  start_with_traces(root, "Tray_Cell");
}

// The stop of the switch is written, then after the stop time the switch
// itself, before the robot's answers are read: its refusal of the stop
// speaks of the line before the one in flight.
TEST_F(TeachWindowCell, AModeSwitchWhoseStopTheRobotRefusedGoesOutOnce) {
  SimulatedRobot robot(pair.b(), "Adept", {"--refuse-command", "1061:1"});
  switch_mode();
  EXPECT_EQ(robot.lines_of(1061).size(), 1u);
  EXPECT_EQ(robot.lines_of(1062).size(), 1u) << "the robot was switched twice";
  EXPECT_EQ(form_tmik->but_teach->Caption.get().utf8(), "Set Robot Run Mode");
  const std::vector<std::string> traced = trace_texts();
  EXPECT_NE(std::find_if(traced.begin(), traced.end(),
                         [](const std::string& t) {
                           return t.find("Robot Refused Line Given Up, Not In Flight") != std::string::npos;
                         }),
            traced.end());
}

// The robot confirms the stop and refuses the switch: the switch, still the
// line in flight when the stop's confirmation is read, goes out again and
// the robot is switched.
TEST_F(TeachWindowCell, AModeSwitchTheRobotRefusedIsSentAgainAfterItsStopWasConfirmed) {
  SimulatedRobot robot(pair.b(), "Adept", {"--refuse-command", "1062:1"});
  switch_mode();
  EXPECT_EQ(robot.lines_of(1061).size(), 1u);
  EXPECT_EQ(robot.lines_of(1062).size(), 2u) << "refused once, then sent again";
  EXPECT_EQ(form_tmik->but_teach->Caption.get().utf8(), "Set Robot Run Mode");
}

// A position that the line cut short or garbled is not taken: the window
// keeps "Home" where it was, and OK leaves its field as it stood, so the
// robot is never later sent to a location whose missing words read as 0. A
// whole position is taken and handed to the field.
TEST_F(TeachWindowCell, APositionCutShortOrGarbledIsNotTaught) {
  struct Case {
    const char* words;
    const char* x;  // grid row 1, column 2, after the read
    const char* message;
  } cases[] = {
      {"HERE 100.5 -20 300", " 800.000", "Location Not Read"},
      {"HERE 100.5 -20 3?0 0 0 45", " 800.000", "Location Not Read"},
      {"HERE 100.5 -20 300 0 0 45", " 100.500", "Location Read OK"},
  };
  for (const Case& c : cases) {
    SimulatedRobot robot(pair.b(), "Adept", {"--here-words", c.words});
    serial_port_close(&robot_serial_ports[0]);
    robot_serial_ports[0] = serial_port_rec{};
    open_teach_window();
    ASSERT_EQ(cell(2, 1), " 800.000") << "Home as stored";
    QTest::mouseClick(form_tmik->but_read->widget(), Qt::LeftButton);
    ASSERT_TRUE(settle([] { return read_loc_machine.dog.active == 0; })) << c.words;
    EXPECT_EQ(cell(2, 1), c.x) << c.words;
    EXPECT_EQ(form_tmik->Message->Caption.get().utf8(), c.message) << c.words;
    QTest::mouseClick(form_tmik->but_OK->widget(), Qt::LeftButton);
    // The field's X after OK is the one the window showed.
    EXPECT_DOUBLE_EQ(std::atof(location_shown().c_str()), std::atof(c.x)) << c.words;
  }
}

// Grip downloads the gripper's sequence as set 6 and has the robot perform
// it: the whole block goes out even when its last step is numbered 0, which
// the robot's running sum already matched after the first chunk.
TEST_F(TeachWindowCell, GripSendsTheWholeSequenceBeforeTheRobotPerformsIt) {
  SimulatedRobot robot(pair.b(), "Adept");
  start_tray_cell_gripping("<A,5><B,7><C,0>");
  take_the_clock();
  open_home_in_teach_window();
  QTest::mouseClick(form_tmik->But_Grip->widget(), Qt::LeftButton);
  reset_confirmed();
  ASSERT_TRUE(settle([] { return send_io_machine.dog.active == 0; }));
  EXPECT_EQ(send_io_machine.dog.error, 0);
  std::vector<long> chunks;
  for (const std::string& l : robot.lines_of(1063)) chunks.push_back(fields(l).back());
  EXPECT_EQ(chunks, (std::vector<long>{6001, 6007})) << "L = 7, six values a line";
  ASSERT_EQ(robot.lines_of(1068).size(), 1u);
  EXPECT_EQ(robot.lines().back(), robot.lines_of(1068).back()) << "performed after the download";
}

}  // namespace
