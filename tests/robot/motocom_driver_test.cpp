// The kit driver's own rules over the kit stand-in: the table it fills, the
// one handle shared by the robots, the arrays it hands the kit, and the
// changes made against lost handles, frames and jobs.
#include <fstream>

#include "platform/motocom/controller_memory.h"
#include "tests/robot/two_drivers.h"

using namespace robot_test;

namespace {

class KitDriver : public DriverCell {
 protected:
  void SetUp() override {
    DriverCell::SetUp();
    start(Driver::motocom);
  }
  controller_memory memory() {
    controller_memory m;
    controller_memory_load(&m, controller_folder());
    return m;
  }
};

TEST_F(KitDriver, FillsItsRolesAndLeavesTheOthersEmpty) {
  EXPECT_EQ(t->connect_ethernet, motocom_connect_ethernet);
  EXPECT_EQ(t->write_user_frame, motocom_write_user_frame);
  EXPECT_EQ(t->write_user_frame_2, motocom_write_user_frame);
  EXPECT_EQ(t->read_position, motocom_read_position);
  for (auto empty : {t->start_job != nullptr, t->first_job_name != nullptr,
                     t->next_job_name != nullptr, t->write_io != nullptr,
                     t->read_status != nullptr, t->read_b_vars != nullptr})
    EXPECT_FALSE(empty);
  EXPECT_EQ(t->report_results, 1);
  EXPECT_EQ(t->write_char_fn, nullptr);
  // An empty role answers 512 through the guarded operation.
  robot_connected[0] = 1;
  EXPECT_EQ(robot_start_job(t, 0, "PAL1"), ROBOT_UNKNOWN_FUNCTION);
  EXPECT_EQ(motocom_connect_ethernet(10, KIT_ROBOT_ADDRESS), ROBOT_OUT_OF_RANGE);
}

TEST_F(KitDriver, AReopenReleasesTheOldHandle) {
  // Eight handles are all the kit has: reopening more often than that only
  // works when each reopen lets the old handle go.
  for (int i = 0; i < 12; i++) ASSERT_EQ(robot_open_ethernet(t, 0, KIT_ROBOT_ADDRESS), 0) << i;
  int v = 1;
  ASSERT_EQ(robot_read_b(t, 0, 1, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(KitDriver, ADeadControllerIsNotAttached) {
  set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "10.9.9.9");
  EXPECT_EQ(robot_connect(t, 0), 1);
  EXPECT_EQ(robot_connected[0], 0);
  // An address that would name another folder is refused by the kit.
  set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "../robots/x");
  EXPECT_EQ(robot_connect(t, 0), 1);
}

TEST_F(KitDriver, ASerialControllerIsFoundByItsPort) {
  mkdir((link.root + "/robots/COM3").c_str(), 0755);
  set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "");
  set_field(robot_serial_items[0], SERIAL_FIELD_PORT, "3");
  set_field(robot_serial_items[0], SERIAL_FIELD_BAUD, "9600");
  set_field(robot_serial_items[0], SERIAL_FIELD_DATA_BITS, "8");
  set_field(robot_serial_items[0], SERIAL_FIELD_STOP_BITS, "1");
  set_field(robot_serial_items[0], SERIAL_FIELD_PARITY, "None");
  ASSERT_EQ(robot_connect(t, 0), 0);
  ASSERT_EQ(robot_write_b(t, 0, 4, 200), 0);
  controller_memory m;
  ASSERT_TRUE(controller_memory_load(&m, link.root + "/robots/COM3"));
  EXPECT_EQ(m.vars[MOTOCOM_VAR_B][4], "200");
  // No controller on port 4: the attach fails and the link stays closed.
  set_field(robot_serial_items[0], SERIAL_FIELD_PORT, "4");
  EXPECT_EQ(robot_connect(t, 0), ROBOT_CANT_OPEN_ON_PC);
  EXPECT_EQ(robot_connected[0], 0);
}

TEST_F(KitDriver, RequestsForAnotherRobotReattachTheOneHandle) {
  mkdir((link.root + "/robots/192.168.255.2").c_str(), 0755);
  num_robot_items = 2;
  set_field(robot_items[1], ROBOT_FIELD_ETHERNET_IP, "192.168.255.2");
  ASSERT_EQ(robot_connect(t, 0), 0);
  ASSERT_EQ(robot_connect(t, 1), 0);
  ASSERT_EQ(robot_write_i(t, 0, 7, 70), 0);
  ASSERT_EQ(robot_write_i(t, 1, 7, 71), 0);
  EXPECT_EQ(motocom_robot, 1);
  int a = 0, b = 0;
  ASSERT_EQ(robot_read_i(t, 0, 7, &a), 0);
  ASSERT_EQ(robot_read_i(t, 1, 7, &b), 0);
  EXPECT_EQ(a, 70);
  EXPECT_EQ(b, 71);
  // After a close the next request reopens with the stored parameters.
  ASSERT_EQ(motocom_close(0), 0);
  EXPECT_EQ(motocom_handle, -5);
  ASSERT_EQ(robot_read_i(t, 0, 7, &a), 0);
  EXPECT_EQ(a, 70);
}

TEST_F(KitDriver, ValueAndPositionArrays) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  controller_memory m = memory();
  m.vars[MOTOCOM_VAR_D][3] = "-3.7";
  m.vars[MOTOCOM_VAR_R][3] = "-3.7";
  m.vars[MOTOCOM_VAR_P][9] = "1,0,10,20,30,180,0,45,5,0";
  ASSERT_TRUE(controller_memory_save(m, controller_folder()));
  int d = 0;
  double r = 0;
  ASSERT_EQ(robot_read_d(t, 0, 3, &d), 0);
  ASSERT_EQ(robot_read_r(t, 0, 3, &r), 0);
  EXPECT_EQ(d, -3);
  EXPECT_DOUBLE_EQ(r, -3.7);
  sMatrix p{};
  ASSERT_EQ(robot_read_p(t, 0, 9, &p), 0);
  EXPECT_STREQ(p.name, "Motoman Loc");
  EXPECT_DOUBLE_EQ(p.elements[0][MATRIX_WORLD_COLUMN], 180);
  EXPECT_DOUBLE_EQ(p.elements[2][MATRIX_WORLD_COLUMN], 45);
  EXPECT_EQ(p.config, 5);

  // Coordinate number 1 for the plain write, k + 1 for the second form.
  const sMatrix loc = matrix_make_transform_from_coords("L", 1, 2, 3, 0, 0, 0);
  ASSERT_EQ(robot_write_p(t, 0, 20, loc), 0);
  ASSERT_EQ(robot_write_location(t, 0, 21, loc, 3), 0);
  m = memory();
  EXPECT_EQ(m.vars[MOTOCOM_VAR_P][20].substr(0, 14), "1.0000,1.0000,");
  EXPECT_EQ(m.vars[MOTOCOM_VAR_P][21].substr(0, 14), "1.0000,4.0000,");
  sMatrix invalid = loc;
  invalid.valid = 0;
  EXPECT_EQ(robot_write_p(t, 0, 22, invalid), -99);
  EXPECT_EQ(memory().vars[MOTOCOM_VAR_P].count(22), 0u);
}

TEST_F(KitDriver, UserFrameNamesAndPoints) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  const sMatrix origin = matrix_make_transform_from_coords("O", 10, 20, 30, 0, 0, 0);
  ASSERT_EQ(robot_write_user_frame(t, 0, 12, origin, 99.9f), 0);
  controller_memory m = memory();
  ASSERT_EQ(m.frames.count(12), 1u);
  // Every point carries 180 as its fourth value; 99.9 mm went out as 99.
  EXPECT_EQ(m.frames[12].substr(0, 36), "10.000,20.000,30.000,180.000,0.000,0");
  EXPECT_NE(m.frames[12].find("109.000,20.000,30.000,180.000"), std::string::npos);
  sMatrix invalid = origin;
  invalid.valid = 0;
  EXPECT_EQ(robot_write_user_frame(t, 0, 3, invalid, 50), -99);
}

TEST_F(KitDriver, CurrentJobAndLine) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  char name[256] = "unchanged";
  int line = -5, step = -6;
  // No job running: the kit's negative line gives -1 and nothing is written.
  EXPECT_EQ(robot_read_job_state(t, 0, name, &line, &step), -1);
  EXPECT_EQ(line, -5);
  controller_memory m = memory();
  m.current_job = "PAL1";
  m.line = 12;
  ASSERT_TRUE(controller_memory_save(m, controller_folder()));
  ASSERT_EQ(robot_read_job_state(t, 0, name, &line, &step), 0);
  EXPECT_STREQ(name, "PAL1");
  EXPECT_EQ(line, 12);
  EXPECT_EQ(step, -6);
}

TEST_F(KitDriver, ServoHoldModeAndInputs) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  ASSERT_EQ(robot_servo(t, 0, 1), 0);
  ASSERT_EQ(robot_hold(t, 0, 1), 0);
  ASSERT_EQ(robot_select_mode(t, 0, 1), 0);
  controller_memory m = memory();
  EXPECT_EQ(m.servo, 1);
  EXPECT_EQ(m.hold, 1);
  EXPECT_EQ(m.mode, 2);
  ASSERT_EQ(robot_select_mode(t, 0, 0), 0);
  EXPECT_EQ(memory().mode, 1);
  m = memory();
  m.io[1] = 0x81;  // general inputs 1 and 8
  ASSERT_TRUE(controller_memory_save(m, controller_folder()));
  unsigned short values[9] = {};
  ASSERT_EQ(robot_read_general_input(t, 0, 1, 9, values), 0);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[7], 1);
  EXPECT_EQ(values[8], 0);
}

TEST_F(KitDriver, OfflineSendsNothing) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  set_online("Off");
  EXPECT_EQ(motocom_write_b_var(0, 1, 9), 0);
  int v = 42;
  EXPECT_EQ(motocom_read_b_var(0, 1, &v), 0);
  EXPECT_EQ(v, 42);
  set_online("On");
  EXPECT_EQ(memory().vars[MOTOCOM_VAR_B].count(1), 0u);
}

}  // namespace
