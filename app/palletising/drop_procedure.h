// The dropped-box procedure: after a box has dropped, the operator returns
// the line to work from a small stay-on-top window, either normally or
// after placing an extra box by hand. The answer and the line's drop error
// code go to the robot through its network input image (row 10 x slot + 10
// the code, the next row the answer), which the robot network monitor
// sends once the robot's image is marked as changed.
#pragma once

#include <cstdint>

#include "platform/vcl/vcl.h"

class TForm_Drop_Proc : public TForm {
 public:
  explicit TForm_Drop_Proc(TComponent* AOwner);
  TPanel* Big_Title;
  TButton *bt_extra_carry_on, *bt_just_carry_on;
};
extern TForm_Drop_Proc* Form_Drop_Proc;

// The procedure being shown: its line, the line's robot and its slot
// among the robot's lines. One at a time; the last one opened answers.
struct sDrop_Proc_State {
  int32_t line;
  int32_t robot;
  int32_t slot;
};
extern sDrop_Proc_State drop_proc_state;

// The answers: 1 back to normal work, 2 after an extra box by hand.
constexpr int DROP_ANSWER_CARRY_ON = 1;
constexpr int DROP_ANSWER_EXTRA_BOX = 2;

// Opens the procedure for the line (not modal): the line's title on the
// window when its line item exists.
void show_drop_procedure(int line);
// The two answers, each after the warnings of its event ("end drop line
// alarm", "extra box carry on"); a cancelled warning leaves the window
// open, as does an answer that could not be written.
void drop_just_carry_on();
void drop_extra_carry_on();
// Writes the line's drop error code and the answer into the robot's image
// and marks it as changed: 0, or -1 (a message, nothing written or marked)
// when the rows lie outside the image or the line has no robot slot.
int send_drop_response(int answer);
// The 8 low bits of value into row 0..49 of the robot's image (flag i of
// the row 1 when bit i is set); nothing for another robot or row.
void set_byte_bits(int robot, int row, int value);
// Bits 0-7 into the row, bits 8-15 into the next row.
void set_word_bits(int robot, int row, int value);
