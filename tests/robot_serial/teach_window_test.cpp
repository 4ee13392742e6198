// The teach window on the offscreen platform, with the test as the serial
// robot: opening on the next tick, the grid rows, reading the robot's
// position per make (refused when its orientation is not known, or when the
// reply was cut short or garbled), the mode
// switch, moves that are refused without a valid location, aligning, and
// handing the location back to the object editor.
#include "app/robot/teach_window.h"

#include "app/robot/item_locations.h"
#include "app/robot/location_conversions.h"
#include "app/store/location_teach.h"
#include "app/store/object_details.h"
#include "tests/robot_serial/serial_fixture.h"

using namespace serial_test;

namespace {

// The hook set in SetUp is a lambda that captures nothing, so the texts it receives are collected
// at file scope. SetUp empties the list, so each case counts from zero.
std::vector<std::string> editor_texts;

class TeachWindow : public SerialCell {
 protected:
  void SetUp() override {
    SerialCell::SetUp();
    // The form is made only when there is none yet, so a case may meet one that an earlier case
    // left shown. Hiding it gives the checks of Visible a known start.
    if (!form_tmik) new Tform_tmik(nullptr);
    form_tmik->Hide();
    // Zeroing also clears current.valid, which the cases on refused moves, unanswered reads and OK
    // without a location rely on. The name has to be set after this, not before.
    teach_data = sTeach_Data{};
    str_set(teach_data.location_name, "Pick", sizeof teach_data.location_name);
    editor_texts.clear();
    teach_location_hook = [](const char* text) {
      editor_texts.push_back(text);
      return 0;
    };
  }
  void TearDown() override {
    teach_location_hook = nullptr;
    SerialCell::TearDown();
  }
  // Answers the robot's next line with the reply and steps until the
  // machine is done.
  bool answer(const sRobot_Machine& m, const std::string& expected_line, const std::string& reply) {
    // One tick lets the machine write its line before the peer reads it. A wrong line is reported
    // but the reply still goes out, so the machine can finish; false comes back only when it is
    // still active after 3 seconds.
    update_dog_fn();
    EXPECT_EQ(robot.line(2000), expected_line);
    robot.send(reply + "\r");
    return run_until([&] { return m.dog.active == 0; }, 3000);
  }
  // Row 1 is the location, row 2 the frame and row 3 the tool. Column 0 holds the row's label,
  // column 1 the name, and the six coordinates start at column 2, so x is in column 2 and the last
  // angle in column 7.
  static std::string cell(int col, int row) { return form_tmik->gridloc->Cell(col, row).utf8(); }
  PtyPeer robot{pair.b()};
};

// Compares the rotation and the position, which sits in column 3, but not the valid flag. A case
// that cares about validity must check it separately.
void expect_near(const sMatrix& a, const sMatrix& b) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(a.elements[r][c], b.elements[r][c], 1e-6) << r << "," << c;
}

}  // namespace

TEST_F(TeachWindow, OpensOnTheNextTickAndShowsItsRows) {
  const sMatrix l = matrix_make_transform_from_coords("L", 100, -20.5, 300, 180, 0, 45);
  show_location_frame_tool(l);
  EXPECT_EQ(cell(0, 1), "Location");
  EXPECT_EQ(cell(1, 1), "Pick");
  EXPECT_EQ(cell(2, 1), " 100.000");
  EXPECT_EQ(cell(3, 1), " -20.500");
  EXPECT_EQ(cell(7, 1), "  45.000");
  EXPECT_EQ(cell(0, 2), "") << "no valid frame";
  EXPECT_EQ(cell(0, 3), "") << "no valid tool";
  EXPECT_TRUE(form_tmik->RChart1->Visible);

  // The call only asks for the window; the tick that follows shows it.
  open_teach_process();
  EXPECT_FALSE(form_tmik->Visible) << "not during the editor's event";
  update_dog_fn();
  EXPECT_TRUE(form_tmik->Visible);
  EXPECT_TRUE(form_tmik->but_teach->Visible);
  ::run_until([] { return form_tmik->widget()->isVisible(); }, 2000);
  EXPECT_FALSE(save_grab(form_tmik->widget(), "teach_window").empty());
  make_robot("Motoman");
  // No tick runs before the next check, so the mode button has to be hidden within this call, on a
  // window that is already open.
  open_teach_process();
  EXPECT_FALSE(form_tmik->but_teach->Visible);
}

TEST_F(TeachWindow, TheEditorsLocationFieldOpensTheWindow) {
  static sUser item;
  fillin_empty_obj(nullptr, 26, &item, "Drop");
  s1P slot{};
  str_set(slot.value, "  10.000,  20.000,  30.000, 180.00000, 0.00000, 90.00000, 0", sizeof slot.value);
  ASSERT_NE(teach_window_hook, nullptr);
  start_location_teach(nullptr, &item, &slot);
  EXPECT_STREQ(teach_data.location_name, "Drop");
  EXPECT_NEAR(teach_data.current.elements[1][3], 20, 1e-9);
  // The grid is filled as soon as the teach starts, while the window itself waits for the tick
  // below.
  EXPECT_EQ(cell(1, 1), "Drop");
  update_dog_fn();
  EXPECT_TRUE(form_tmik->Visible);
}

TEST_F(TeachWindow, AReadTakesThePositionTheMakeReports) {
  // Both makes get the same reply but read it differently. Adept takes 0 0 45 as ZYZ Euler angles;
  // Toshiba is expected at 180, 0, 0, so the final 45 plays no part there.
  struct Case {
    const char* make;
    sMatrix expected;
  } cases[] = {
      {"Adept", matrix_make_Euler_ZYZ_transform_from_coords("E", 100.5, -20, 300, 0, 0, 45)},
      {"Toshiba", matrix_make_transform_from_coords("T", 100.5, -20, 300, 180, 0, 0)},
  };
  for (const Case& c : cases) {
    make_robot(c.make);
    // The line carries the next sequence number, so without this reset the second make would send
    // 3 instead of 2. In the expected lines the third number is the first less 1000 plus the
    // second: 66 + 2 = 68.
    robot_command_sequence = 1;
    // Cleared so that a valid position left by the previous make cannot pass for this one's.
    teach_data.current = sMatrix{};
    teach_read_location(0, sMatrix{}, sMatrix{});
    // Makes with four values per command send two fields fewer: five zeros after the third number
    // instead of seven.
    const std::string line = robot_values_per_command() == 4 ? "1066,2,68,0,0,0,0,0"
                                                             : "1066,2,68,0,0,0,0,0,0,0";
    ASSERT_TRUE(answer(read_loc_machine, line, "7 HERE 100.5 -20 300 0 0 45")) << c.make;
    ASSERT_TRUE(teach_data.current.valid) << c.make;
    expect_near(teach_data.current, c.expected);
  }
  // With a frame and a tool the window shows inverse(frame) x position x tool.
  make_robot("Adept");
  const sMatrix frame = matrix_make_transform_from_coords("F", 50, 60, 0, 0, 0, 90);
  const sMatrix tool = matrix_make_transform_from_coords("T", 0, 0, 100, 0, 0, 0);
  teach_read_location(0, frame, tool);
  // The sequence is not reset after the loop, whose last read used 2, so this read carries 3 and
  // 66 + 3 = 69.
  ASSERT_TRUE(answer(read_loc_machine, "1066,3,69,0,0,0,0,0,0,0", "7 HERE 100.5 -20 300 0 0 45"));
  const sMatrix p = matrix_make_Euler_ZYZ_transform_from_coords("P", 100.5, -20, 300, 0, 0, 45);
  const sMatrix inverse = matrix_make_inverse_transform("I", &frame);
  const sMatrix relative = matrix_operate("R", &inverse, &p);
  expect_near(teach_data.current, matrix_operate("E", &relative, &tool));
}

TEST_F(TeachWindow, AReadWithoutAKnownRotationIsRefused) {
  make_robot("Staubli_V2");
  const sMatrix kept = matrix_make_transform_from_coords("K", 1, 2, 3, 180, 0, 0);
  show_location_frame_tool(kept);
  teach_read_location(0, sMatrix{}, sMatrix{});
  // The reply is complete and is the one Adept accepts above, so the refusal comes from the make
  // and not from the text.
  ASSERT_TRUE(answer(read_loc_machine, "1066,2,68,0,0,0,0,0,0,0", "7 HERE 100.5 -20 300 0 0 45"));
  expect_near(teach_data.current, kept);
  EXPECT_TRUE(traced("Rotation Not Known Staubli_V2"));
  EXPECT_EQ(cell(2, 1), "   1.000");
}

// A position reply cut short or garbled on the line is no position: the
// window keeps the location it had, since a location with a missing word
// read as 0 would be stored and the robot later sent there.
TEST_F(TeachWindow, AShortOrGarbledPositionIsRefused) {
  // Adept needs six numbers after HERE and Toshiba four, so five and three are too few. The
  // garbled replies have the full count, but one word is not a number: a letter O in place of a
  // zero, or a # among the digits.
  struct Case {
    const char* make;
    const char* reply;
  } cases[] = {
      {"Adept", "7 HERE 100.5 -20 300"},
      {"Adept", "7 HERE 100.5 -20 300 0 0"},
      {"Adept", "7 HERE 100.5 -2O 300 0 0 45"},
      {"Adept", "7 HERE 100.5 -20 300 0 0 4#5"},
      {"Toshiba", "7 HERE 100.5 -20 300"},
      {"Toshiba", "7 HERE 100.5 -20"},
      {"Toshiba", "7 HERE 1OO.5 -20 300 45"},
  };
  const sMatrix kept = matrix_make_transform_from_coords("K", 1, 2, 3, 180, 0, 0);
  for (const Case& c : cases) {
    make_robot(c.make);
    robot_command_sequence = 1;
    show_location_frame_tool(kept);
    // Emptied each round, so the message checked below must come from this read and not from the
    // one before.
    form_tmik->Message->Caption = "";
    teach_read_location(0, sMatrix{}, sMatrix{});
    const std::string line = robot_values_per_command() == 4 ? "1066,2,68,0,0,0,0,0"
                                                             : "1066,2,68,0,0,0,0,0,0,0";
    // A refused reply still ends the read: the machine goes idle instead of waiting for a better
    // one.
    ASSERT_TRUE(answer(read_loc_machine, line, c.reply)) << c.reply;
    expect_near(teach_data.current, kept);
    EXPECT_EQ(String(form_tmik->Message->Caption).utf8(), "Location Not Read") << c.reply;
    EXPECT_EQ(cell(2, 1), "   1.000") << c.reply;
  }
}

TEST_F(TeachWindow, AReadWithoutAnswerEndsInTheErrorState) {
  // Nothing answers as the robot here, so the machine has to give up by itself within the 4
  // seconds allowed.
  teach_read_location(0, sMatrix{}, sMatrix{});
  ASSERT_TRUE(run_until([] { return read_loc_machine.dog.active == 0; }, 4000));
  EXPECT_EQ(read_loc_machine.dog.error, -1);
  EXPECT_FALSE(teach_data.current.valid);
}

TEST_F(TeachWindow, TheModeSwitchShowsTheRobotsMode) {
  toggle_robot_mode();
  // The stop command first, then the switch.
  ASSERT_TRUE(run_until([] { return stop_robot_machine.dog.step == 2; }, 3000));
  EXPECT_EQ(robot.line(), "1061,2,63,0,0,0,0,0,0,0");
  ASSERT_TRUE(answer(stop_robot_machine, "1062,3,65,0,0,0,0,0,0,0", "5 OK MODE 1"));
  // The button names the mode the next press would set, so a reply of MODE 1 makes it offer run
  // mode and MODE 0 teach mode.
  EXPECT_EQ(form_tmik->but_teach->Caption.get().utf8(), "Set Robot Run Mode");
  toggle_robot_mode();
  ASSERT_TRUE(run_until([] { return stop_robot_machine.dog.step == 2; }, 3000));
  robot.line();
  ASSERT_TRUE(answer(stop_robot_machine, "1062,5,67,0,0,0,0,0,0,0", "6 OK MODE 0"));
  EXPECT_EQ(form_tmik->but_teach->Caption.get().utf8(), "Set Robot Teach Mode");
}

TEST_F(TeachWindow, MovesAreRefusedWithoutAValidLocation) {
  EXPECT_EQ(teach_move(MOVE_TO_LOCATION), 0);
  run_for(50);
  EXPECT_EQ(move_machine.dog.active, 0);
  EXPECT_EQ(robot.line(100), "") << "nothing goes to the robot";

  show_location_frame_tool(matrix_make_transform_from_coords("L", 100, 200, 300, 180, 0, 0));
  EXPECT_EQ(teach_move(MOVE_TO_LOC_CLOSED), 1);
  run_for(50);
  const std::string line = robot.line();
  // Only the command and sequence number are compared. The 2 also shows that the refused move used
  // up no number.
  EXPECT_EQ(line.substr(0, 7), "1078,2,") << line;
}

TEST_F(TeachWindow, AligningSquaresTheOrientationWithoutMoving) {
  show_location_frame_tool(matrix_make_transform_from_coords("L", 10, 20, 30, 170, 5, 33));
  align_location(0);
  expect_near(teach_data.current, matrix_make_transform_from_coords("Z", 10, 20, 30, 180, 0, 33));
  // The location is set again because the first alignment has already removed the tilt. Mode 0
  // turned 170, 5 into 180, 0 and kept 33; mode 2 keeps the tilt and changes only the last angle,
  // here from 33 to 10.
  show_location_frame_tool(matrix_make_transform_from_coords("L", 10, 20, 30, 170, 5, 33));
  align_location(2);
  expect_near(teach_data.current, matrix_make_transform_from_coords("Z", 10, 20, 30, 170, 5, 10));
  EXPECT_EQ(robot.line(100), "");
}

TEST_F(TeachWindow, OkHandsTheShownLocationToTheEditor) {
  form_tmik->Show();
  form_tmik->but_OK->OnClick(form_tmik->but_OK);
  EXPECT_TRUE(editor_texts.empty()) << "no valid location: the field stays";
  EXPECT_FALSE(form_tmik->Visible);
  show_location_frame_tool(matrix_make_transform_from_coords("L", 10, 20, 30, 180, 0, 0));
  align_location(1);
  form_tmik->Show();
  form_tmik->but_OK->OnClick(form_tmik->but_OK);
  ASSERT_EQ(editor_texts.size(), 1u);
  // Thirty characters reach to the last but one digit of z, so the position is checked and the
  // angles after it are not.
  EXPECT_EQ(editor_texts[0].substr(0, 30), "   10.000,    20.000,    30.00");
  form_tmik->Show();
  form_tmik->but_Cancel->OnClick(form_tmik->but_Cancel);
  EXPECT_FALSE(form_tmik->Visible);
  EXPECT_EQ(editor_texts.size(), 1u);
}

TEST_F(TeachWindow, AMotomanReadGoesThroughTheDriverWithoutSerialTraffic) {
  make_robot("Motoman");
  robot_connected[0] = 1;
  robot_driver_table = sPass_To_Dll{};
  // Stands in for the driver's position call: it fills the matrix and returns 0, which the read
  // takes as success.
  robot_driver_table.read_position = [](int, sMatrix* out) {
    *out = matrix_make_transform_from_coords("Robot Pos", 400, 50, 600, 180, 0, 90);
    return 0;
  };
  teach_read_location(0, sMatrix{}, sMatrix{});
  // No tick has run since the read was asked for, so the driver's position must have been stored
  // within the call itself.
  expect_near(teach_data.current, matrix_make_transform_from_coords("E", 400, 50, 600, 180, 0, 90));
  EXPECT_TRUE(traced("Read Mo "));
  EXPECT_EQ(read_loc_machine.dog.active, 0);
  EXPECT_EQ(robot.line(100), "");
  // The table is global; emptying it keeps later cases from calling this case's function.
  robot_driver_table = sPass_To_Dll{};
}
