// The robot test window, driven offscreen through its buttons against the
// simulated controller over the host-control link.
#include "app/robot/robot_test_window.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "tests/robot/two_drivers.h"

using namespace robot_test;

namespace {

sUser user_of_type(const char* type) {
  static sUser u;
  u = sUser{};
  fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, "Ben");
  s1P* slot = item_slot(&u, OPERATOR_FIELD_TYPE);
  if (slot) str_set(slot->value, type, sizeof slot->value);
  return u;
}

class TestWindow : public DriverCell {
 protected:
  void SetUp() override {
    DriverCell::SetUp();
    // A position whose x axis is level, so a frame can be laid through it.
    link.preset("POSITION 100.000,200.000,300.000,180.0000,0.0000,0.0000,4\n");
    start(Driver::host_control);
    if (!frm_test_moto) new Tfrm_test_moto(Application);
    // The program's own result display this time.
    t->result_fn = show_robot_test_result;
    operator_item = user_of_type("Site Engineer");
    show_robot_test_form(true);
    ASSERT_TRUE(frm_test_moto->Visible);
    f = frm_test_moto;
    // The window outlives the cases: each starts its long test afresh.
    f->Long_Test_Timer->Enabled = false;
    f->long_test_counter = 0;
    f->long_test_write_phase = true;
  }
  void TearDown() override {
    show_robot_test_form(false);
    operator_item = sUser{};
    DriverCell::TearDown();
  }
  void click(TButton* b) { QTest::mouseClick(b->widget(), Qt::LeftButton); }
  void choose(int rw, int kind) {
    f->Choose_RW->ItemIndex = rw;
    if (f->Choose_RW->OnChange) f->Choose_RW->OnChange(f->Choose_RW);
    f->Choose_Var_Type->ItemIndex = kind;
  }
  void set(TEdit* e, const char* text) { e->Text = String(text); }
  std::string value() { return f->ed_Value->Text.get().utf8(); }
  std::string result() { return f->Com_Result->Caption.get().utf8(); }
  Tfrm_test_moto* f = nullptr;
};

TEST(TestWindowAccess, OpensOnlyForAnEngineer) {
  ensure_application();
  if (!frm_test_moto) new Tfrm_test_moto(Application);
  struct Case {
    const char* type;
    bool opens;
  } cases[] = {{"Operator", false}, {"Site Technician", false}, {"Site Engineer", true},
               {"System Developer", true}};
  for (const Case& c : cases) {
    show_robot_test_form(false);
    operator_item = user_of_type(c.type);
    show_robot_test_form(true);
    EXPECT_EQ(static_cast<bool>(frm_test_moto->Visible), c.opens) << c.type;
  }
  // Driver messages go to the memo only while the window is shown.
  const int lines = frm_test_moto->Memo_Feedback->Lines->Count();
  robot_feedback_to_test_form(0, "shown");
  EXPECT_EQ(frm_test_moto->Memo_Feedback->Lines->Count(), lines + 1);
  show_robot_test_form(false);
  robot_feedback_to_test_form(0, "hidden");
  EXPECT_EQ(frm_test_moto->Memo_Feedback->Lines->Count(), lines + 1);
  operator_item = sUser{};
  show_robot_test_form(true);
  EXPECT_FALSE(frm_test_moto->Visible);
}

TEST_F(TestWindow, EveryOperationAgainstTheController) {
  EXPECT_EQ(f->Choose_Var_Type->Items->Count(), 11);
  EXPECT_EQ(f->Choose_Var_Type->Items->Strings(10).utf8(), "10, Network Output");
  set(f->Robot_Server_IP, link.address.c_str());
  click(f->Open_Com);
  EXPECT_EQ(robot_connected[0], 1);
  EXPECT_EQ(result(), "Completed OK");
  EXPECT_TRUE(f->Com_Result->Visible);

  // Variables of each kind, written and read back through the Value field.
  struct Case {
    int kind;
    const char* written;
    const char* read;
  } cases[] = {{TV_B, "12", "12"}, {TV_I, "-300", "-300"}, {TV_D, "70000", "70000"},
               {TV_R, "2.5", "2.500000"},
               {TV_P, "100,200,300,0,0,90",
                "  100.000,   200.000,   300.000,   0.00000,   0.00000,  90.00000, 0"}};
  for (const Case& c : cases) {
    set(f->ed_Num_Var, "7");
    choose(1, c.kind);
    EXPECT_EQ(f->Read_Or_Write->Caption.get().utf8(), "Write");
    set(f->ed_Value, c.written);
    click(f->Read_Or_Write);
    EXPECT_EQ(result(), "Completed OK") << c.kind;
    choose(0, c.kind);
    set(f->ed_Value, "");
    click(f->Read_Or_Write);
    EXPECT_EQ(value(), c.read) << c.kind;
  }

  // Network inputs 20 and 22 on, read back as the network's outputs are
  // not: read general inputs from the image the controller keeps.
  set(f->ed_Num_Var, "20");
  choose(1, TV_NETWORK_INPUT);
  set(f->ed_Value, "1,0,5");
  click(f->Read_Or_Write);
  unsigned short back[4] = {};
  ASSERT_EQ(robot_read_io(t, 0, robot_io_address(25000, 20), 4, back), 0);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], 0);
  EXPECT_EQ(back[2], 1);
  EXPECT_EQ(back[3], 0);

  // Jobs: download, list, start, current job, upload, delete.
  link_test::write_file(download_folder() + "/PAL1.JBI", link_test::job_text("PAL1", 3));
  set(f->ed_Value, "PAL1");
  click(f->DownLoadJ);
  EXPECT_EQ(robot_job("PAL1"), link_test::job_text("PAL1", 3));
  click(f->Read_Job_List);
  EXPECT_EQ(result(), "Completed OK");
  set(f->ed_Value, "PAL1,x");
  click(f->Start_Job);
  EXPECT_EQ(result(), "Completed OK");
  click(f->Get_Job_etc);
  EXPECT_EQ(value(), "PAL111");
  set(f->ed_Value, "PAL1");
  click(f->Upload_From_Robot);
  EXPECT_EQ(link_test::read_file(link.root + "/MUP/PAL1.JBI"), link_test::job_text("PAL1", 3));
  click(f->Delete_Job);
  EXPECT_EQ(robot_job("PAL1"), "");
  click(f->Delete_Job);
  EXPECT_EQ(result().rfind("Not Succesful Robot Error ", 0), 0u) << result();
  EXPECT_EQ(f->Com_Result->Font.Color.get(), clRed);

  // Hold and servo alternate, the first press sending off.
  for (bool expected : {false, true, false}) {
    click(f->Hold_OnOf);
    EXPECT_NE(robot_state().find(expected ? "HOLD 1" : "HOLD 0"), std::string::npos);
  }
  click(f->Servo);
  click(f->Servo);
  EXPECT_NE(robot_state().find("SERVO 1"), std::string::npos);
  click(f->Get_Status);
  EXPECT_EQ(value(), "32,64");

  // A user frame through the current position.
  click(f->Write_UF3);
  EXPECT_EQ(result(), "Completed OK");
  EXPECT_EQ(value().substr(0, 30), "  100.000,   200.000,   300.00");
  EXPECT_NE(robot_state().find("FRAME 8 "), std::string::npos);
  EXPECT_NE(robot_state().find("VAR 4 35 "), std::string::npos);

  save_grab(f->widget(), "robot_test_window");
  click(f->Close_Com);
  EXPECT_EQ(robot_connected[0], 0);
}

TEST_F(TestWindow, GeneralInputsShowInGroupsOfEight) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  unsigned short on[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  ASSERT_EQ(robot_write_io(t, 0, robot_io_address(0, 1), 10, on), 0);
  set(f->ed_Num_Var, "1");
  choose(0, TV_GEN_INPUT);
  click(f->Read_Or_Write);
  EXPECT_EQ(value().substr(0, 26), "1,0,0,0,0,0,0,0,    0,1,0,");
  // General and network outputs read the same way, 100 signals each.
  for (int kind : {TV_GEN_OUTPUT, TV_NETWORK_OUTPUT}) {
    set(f->ed_Value, "");
    choose(0, kind);
    click(f->Read_Or_Write);
    EXPECT_EQ(value().size(), 200u + 12u * 4u) << kind;
  }
  // Base and station variables do nothing either way.
  set(f->ed_Value, "keep");
  choose(0, TV_BASE);
  click(f->Read_Or_Write);
  choose(1, TV_STATION);
  click(f->Read_Or_Write);
  EXPECT_EQ(value(), "keep");
}

TEST_F(TestWindow, LongTestWritesAndReadsUntilTheFirstMismatch) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  f->Long_Test_OnOf->Checked = true;
  if (f->Long_Test_OnOf->OnClick) f->Long_Test_OnOf->OnClick(f->Long_Test_OnOf);
  EXPECT_TRUE(f->Long_Test_Timer->Enabled);
  for (int i = 0; i < 6; i++) long_test_tick();
  EXPECT_EQ(f->long_test_counter, 3);
  EXPECT_TRUE(f->Long_Test_Timer->Enabled);
  // The controller stops answering: the first failed step stops the timer.
  link.controller.stop();
  long_test_tick();
  EXPECT_FALSE(f->Long_Test_Timer->Enabled);
}

// The window is an engineer's: when a user below takes over (the engineer
// logs off, an operator logs on), it closes and its long test ends, and a
// press that reaches it still sends nothing to the robot.
TEST_F(TestWindow, AUserBelowTheEngineerEndsTheWindowAndItsLongTest) {
  ASSERT_EQ(robot_connect(t, 0), 0);
  f->Long_Test_OnOf->Checked = true;
  if (f->Long_Test_OnOf->OnClick) f->Long_Test_OnOf->OnClick(f->Long_Test_OnOf);
  long_test_tick();
  long_test_tick();
  ASSERT_EQ(f->long_test_counter, 1) << "the long test runs";
  sUser user = user_of_type("Operator");
  set_operator(&user);
  EXPECT_FALSE(f->Visible);
  EXPECT_FALSE(f->Long_Test_Timer->Enabled);
  EXPECT_FALSE(f->Long_Test_OnOf->Checked);
  long_test_tick();
  long_test_tick();
  EXPECT_EQ(f->long_test_counter, 1) << "nothing more is written";
  set(f->ed_Num_Var, "7");
  choose(1, TV_D);
  set(f->ed_Value, "5");
  f->Read_Or_Write->OnClick(f->Read_Or_Write);
  int v = -1;
  ASSERT_EQ(robot_read_d(t, 0, 7, &v), 0);
  EXPECT_NE(v, 5) << "the write went nowhere";
}

}  // namespace

// The address field opens on robot 0's own controller each time the window
// is shown; only a robot without one falls back to the installation's
// setting.
TEST_F(TestWindow, AddressIsTheRobotsOwn) {
  EXPECT_EQ(f->Robot_Server_IP->Text.get().utf8(), link.address);
  show_robot_test_form(false);
  set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "127.0.0.9");
  show_robot_test_form(true);
  EXPECT_EQ(f->Robot_Server_IP->Text.get().utf8(), "127.0.0.9");
  show_robot_test_form(false);
  set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "");
  unsetenv("DUROVAZOD_ROBOT_ADDRESS");
  show_robot_test_form(true);
  EXPECT_STREQ(f->Robot_Server_IP->Text.get().utf8().c_str(), ROBOT_TEST_DEFAULT_ADDRESS);
}
