#include "app/palletising/drop_procedure.h"

#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"

TForm_Drop_Proc* Form_Drop_Proc = nullptr;
sDrop_Proc_State drop_proc_state = {-1, 0, 0};

namespace {

constexpr int NET_FLAGS_PER_ROW = 8;
constexpr const char* WINDOW_TITLE = "טיפול בנפילות";

// The window layer's buttons keep their caption on one line: the caption
// is a centred, wrapping label on the button (clicks pass through it).
void wrapped_caption(TForm_Drop_Proc* form, TButton* button, const char* name, const char* text) {
  TLabel* label = make_control<TLabel>(form, button, name);
  label->WordWrap = true;
  label->Alignment = taCenter;
  label->Transparent = true;
  label->BiDiMode = bdRightToLeft;
  label->Caption = String(text);
  label->SetBounds(4, 4, button->Width - 8, button->Height - 8);
}

TButton* answer_button(TForm_Drop_Proc* form, const char* name, const char* text, int left, void (*answer)()) {
  TButton* button = make_control<TButton>(form, form, name);
  button->SetBounds(left, 208, 153, 113);
  button->Font.Name = String("Tahoma");
  button->Font.Size = 16;  // 21 px
  char label[60];
  format_text(label, sizeof label, "%s_text", name);
  wrapped_caption(form, button, label, text);
  button->OnClick = [answer](TObject*) { answer(); };
  return button;
}

// The answer of an event's warnings, then the answer to the robot; the
// window closes only when both went through.
void answer_drop(const char* event, int answer) {
  if (ask_warnings(event) != 0) return;
  if (send_drop_response(answer) != 0) return;
  if (Form_Drop_Proc) Form_Drop_Proc->Hide();
}

bool valid_robot_row(int robot, int row) {
  return pall_work != nullptr && robot >= 0 && robot < num_robot_items && robot < MAX_ROBOTS && row >= 0 &&
         row < ROBOT_NET_BYTES;
}

}  // namespace

TForm_Drop_Proc::TForm_Drop_Proc(TComponent* AOwner) : TForm(AOwner) {
  Form_Drop_Proc = this;
  Name = "Form_Drop_Proc";
  Caption = String(WINDOW_TITLE);
  FormStyle = fsStayOnTop;
  Position = poMainFormCenter;
  Font.Name = String("Tahoma");
  Font.Size = 8;  // 11 px
  SetBounds(0, 0, 447, 347);
  Big_Title = make_control<TPanel>(this, this, "Big_Title");
  Big_Title->SetBounds(0, 0, 447, 41);
  Big_Title->Align = alTop;
  Big_Title->Caption = String("תקלה בקו");
  Big_Title->Color = clAqua;
  Big_Title->Font.Name = String("Tahoma");
  Big_Title->Font.Size = 24;  // 32 px
  bt_extra_carry_on = answer_button(this, "bt_extra_carry_on", "קרטון נוסף ידנית. החזר קו לעבודה", 32,
                                    drop_extra_carry_on);
  bt_just_carry_on = answer_button(this, "bt_just_carry_on", "החזר קו לעבודה רגילה", 248, drop_just_carry_on);
  // The texts above are the Hebrew ones; the language table gives the
  // window's texts in the language of the moment, again after a change.
  translate_window(this);
}

void show_drop_procedure(int line) {
  if (line < 0 || line >= MAX_PALL_LINES) {
    trace_number("Drop Line Refused", line);
    return;
  }
  if (Form_Drop_Proc == nullptr) new TForm_Drop_Proc(nullptr);
  drop_proc_state.line = line;
  drop_proc_state.slot = line_robot_slot[line];
  Form_Drop_Proc->Show();
  drop_proc_state.robot = get_line_robot(line);
  if (sUser* item = get_pall_line(line)) {
    const char* title = get_item_field_value(item, "Line_Title:", 0);
    if (title) Form_Drop_Proc->Big_Title->Caption = String(title);
  }
}

void drop_just_carry_on() { answer_drop("end drop line alarm", DROP_ANSWER_CARRY_ON); }

void drop_extra_carry_on() { answer_drop("extra box carry on", DROP_ANSWER_EXTRA_BOX); }

int send_drop_response(int answer) {
  const int line = drop_proc_state.line, robot = drop_proc_state.robot, slot = drop_proc_state.slot;
  const int row = 10 * slot + 10;
  // Both rows must lie in the image: a half-written answer (or none) that
  // the monitor sent as if whole would release the line on a wrong code.
  if (line < 0 || line >= MAX_PALL_LINES || slot < 0 || !valid_robot_row(robot, row) ||
      !valid_robot_row(robot, row + 1)) {
    tracef("%s:%d:%d", "Drop Refused", robot, slot);
    char text[120];
    format_text(text, sizeof text, "Line %d: slot %d of robot %d has no rows in the robot's network image", line + 1,
                slot, robot + 1);
    if (Application)
      Application->MessageBox(String(text), Form_Drop_Proc ? Form_Drop_Proc->Caption.get() : String(WINDOW_TITLE),
                              MB_OK);
    return -1;
  }
  const int code = pall_work->lines[line].drop_error_code;
  set_byte_bits(robot, row, code);
  tracef("%s:%d:%d", "reg error", row, code);
  set_byte_bits(robot, row + 1, answer);
  tracef("%s:%d:%d", "reg response", row + 1, answer);
  tracef("%s:%d:%d", "Dropped Robot", robot, slot);
  robot_net_changed[robot] = 1;
  return 0;
}

void set_byte_bits(int robot, int row, int value) {
  if (!valid_robot_row(robot, row)) return;
  int16_t* flags = &pall_work->robots[robot].robot_net_image[row * NET_FLAGS_PER_ROW];
  for (int i = 0; i < NET_FLAGS_PER_ROW; i++) flags[i] = (value >> i) & 1;
}

void set_word_bits(int robot, int row, int value) {
  set_byte_bits(robot, row, value & 255);
  set_byte_bits(robot, row + 1, (value >> 8) & 255);
}
