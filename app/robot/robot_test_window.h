// The robot test window: an engineer exercises robot 0's link by hand
// through the guarded robot operations, sees the answers in the Value field,
// the driver's result in the result label and its messages in the memo.
#pragma once

#include "platform/vcl/vcl.h"

class Tfrm_test_moto : public TForm {
 public:
  explicit Tfrm_test_moto(TComponent* AOwner);
  TEdit* Robot_Server_IP;
  TButton *Open_Com, *Close_Com;
  TComboBox *Choose_RW, *Choose_Var_Type;
  TEdit *ed_Num_Var, *ed_Value, *ed_delay_send_ms;
  TButton* Read_Or_Write;
  TLabel* Com_Result;
  TButton *Read_Job_List, *Upload_From_Robot, *Delete_Job, *DownLoadJ, *Start_Job;
  TButton *Hold_OnOf, *Servo, *Write_UF3, *Get_Status, *Get_Job_etc;
  TCheckBox* Long_Test_OnOf;
  TTimer* Long_Test_Timer;
  TMemo* Memo_Feedback;
  TButton *Read_B, *Button1;

  // Window state.
  bool hold_flag = false, servo_flag = false;
  int long_test_counter = 0;
  bool long_test_write_phase = true;
  bool long_test_busy = false;
};
extern Tfrm_test_moto* frm_test_moto;

// Kinds of value in Choose_Var_Type.
enum robot_test_var_kind {
  TV_B, TV_I, TV_D, TV_R, TV_P, TV_BASE, TV_STATION, TV_GEN_INPUT, TV_GEN_OUTPUT,
  TV_NETWORK_INPUT, TV_NETWORK_OUTPUT
};

// The controller address shown at first where robot 0's item names none (a
// setting of the installation: the environment variable
// DUROVAZOD_ROBOT_ADDRESS, else this default).
constexpr const char* ROBOT_TEST_DEFAULT_ADDRESS = "192.168.255.1";
// The address the window shows each time it opens: robot 0's own
// "Ethernet_IP:", else the setting above.
const char* robot_test_address();

// true refills the choice boxes and shows the window (for a user of an
// engineer's level only); false hides it.
void show_robot_test_form(bool visible);
// The development menu's action.
int show_robot_test_window();
// The driver table's result display: kind 2 only.
void show_robot_test_result(int robot, int kind, int code, const char* text);
// The send delay field read as a number (0 before the window exists).
double robot_test_send_delay_ms();

// The signal list of 100 values from signal n: "1," or "0," each, four
// blanks before each group of eight after the first.
void show_io_bits(char* out, int size, int n, const unsigned short* values, int count);
// Reads the current position, shows it, and writes user frame 7 through it
// and position 35 relative to it.
int robot_test_write_user_frame();
// One step of the long read-back test.
void long_test_tick();
