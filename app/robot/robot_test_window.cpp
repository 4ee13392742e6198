/*
 * Gives an engineer a window for trying out robot 0's driver by hand. on_action turns button
 * clicks into driver calls on the shared driver table, with the variable number and the Value text
 * as arguments, and what is read goes back into the Value text. Results also arrive from the
 * driver side, through show_robot_test_result for the label and the memo hook that is set while
 * the window is shown. A timer can run a long test that writes a counter and reads it back in
 * turn. The user level is checked on showing, on clicks, on ticks and when the operator changes,
 * and falling below it closes the window.
 */
#include "app/robot/robot_test_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_jobs.h"
#include "app/robot/robot_link_setup.h"
#include "app/robot/robot_start.h"
#include "app/shell/basics.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/shell/window_texts.h"
#include "shared/lang_text.h"
#include "shared/matrix.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

// Null until the constructor has run. The handlers and helpers reach the window through this
// pointer.
Tfrm_test_moto* frm_test_moto = nullptr;

namespace {

constexpr int ENGINEER_LEVEL = 2;  // "Site Engineer" and above
constexpr int SIGNALS = 100;

sPass_To_Dll* table() { return &robot_driver_table; }

// This and the two helpers after it use the window without a null check, so they may be called
// only once it exists.
std::string value_text() { return frm_test_moto->ed_Value->Text.get().utf8(); }
void set_value_text(const char* text) { frm_test_moto->ed_Value->Text = String(text); }
// Text that does not begin with a number gives 0, so an empty field addresses variable 0.
int number() { return atol_text(frm_test_moto->ed_Num_Var->Text.get().utf8().c_str()); }

// Driver messages reach the memo only while the window is visible (it may
// also be closed by its own title bar).
void memo_line(const char* text) {
  if (frm_test_moto && frm_test_moto->Visible) frm_test_moto->Memo_Feedback->Lines->Add(String(text));
}

// The feedback memo's heading, its one line until the driver writes to it.
String memo_heading = "Memo_Feedback";
// The choices of Choose_RW in the language, the window's own texts for
// reading and writing; the choice made stays.
void caption_read_write() {
  if (!frm_test_moto) return;
  TStrings* items = frm_test_moto->Choose_RW->Items;
  const String texts[2] = {window_text(frm_test_moto, "Read_Or_Write", "Read"),
                           window_text(frm_test_moto, "Write", "Write")};
  for (int i = 0; i < 2; i++) {
    const String entry(make_numbered_text(i, texts[i].utf8().c_str()));
    // Entries are replaced in place so that the selection survives a change of language; adding
    // serves the list that show_robot_test_form has just cleared.
    if (items->Count() > i)
      items->SetString(i, entry);
    else
      items->Add(entry);
  }
}

void caption_memo() {
  TStrings* lines = frm_test_moto ? frm_test_moto->Memo_Feedback->Lines : nullptr;
  // Only a memo that still holds nothing but its heading is translated; once the driver has
  // written a line, the text is left alone. memo_heading keeps the wording last shown, so a second
  // change of language still recognises it.
  if (!lines || lines->Count() != 1 || !(lines->Strings(0) == memo_heading)) return;
  memo_heading = window_text(frm_test_moto, "Memo_Feedback", "Memo_Feedback");
  lines->SetString(0, memo_heading);
}

// What the window shows beside its captions, in the language.
void caption_shown_texts() {
  caption_read_write();
  caption_memo();
}

void fill_choices(TComboBox* box, std::initializer_list<const char*> names) {
  box->Items->Clear();
  int i = 0;
  for (const char* n : names) box->Items->Add(String(make_numbered_text(i++, n)));
  box->ItemIndex = 0;
}

// The words of the Value text between commas.
std::vector<std::string> value_words() {
  // There is at least one word, so element 0 can be used unchecked: empty text gives one empty
  // word, and "1," gives "1" and an empty one. Blanks around a word are kept.
  std::vector<std::string> words;
  const std::string text = value_text();
  size_t at = 0;
  for (;;) {
    const size_t comma = text.find(',', at);
    words.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return words;
}

// Reads the chosen kind of variable into the Value text. The driver calls return 0 on success;
// after any other result the text keeps its former content, so what it shows may be from an
// earlier read. A kind without a case does nothing.
void read_value() {
  sPass_To_Dll* t = table();
  const int n = number();
  char text[TEXT_SIZE];
  switch (frm_test_moto->Choose_Var_Type->ItemIndex.get()) {
    case TV_B:
    case TV_I:
    case TV_D: {
      const int kind = frm_test_moto->Choose_Var_Type->ItemIndex.get();
      int v = 0;
      const int result = kind == TV_B ? robot_read_b(t, 0, n, &v)
                         : kind == TV_I ? robot_read_i(t, 0, n, &v)
                                        : robot_read_d(t, 0, n, &v);
      if (result) return;
      snprintf(text, sizeof text, "%d", v);
      break;
    }
    case TV_R: {
      double v = 0;
      if (robot_read_r(t, 0, n, &v)) return;
      snprintf(text, sizeof text, "%f", v);
      break;
    }
    case TV_P: {
      sMatrix m{};
      if (robot_read_p(t, 0, n, &m)) return;
      text[0] = 0;
      make_loc_string(text, m, sizeof text);
      break;
    }
    case TV_GEN_INPUT:
    case TV_GEN_OUTPUT:
    case TV_NETWORK_OUTPUT: {
      const int kind = frm_test_moto->Choose_Var_Type->ItemIndex.get();
      unsigned short values[SIGNALS] = {};
      int result;
      if (kind == TV_GEN_INPUT) {
        robot_trace("Read vt_Gen_Input", n);
        result = robot_read_general_input(t, 0, n, SIGNALS, values);
      } else if (kind == TV_GEN_OUTPUT) {
        robot_trace("Read vt_Gen_Output", n);
        result = robot_read_general_output(t, 0, n, SIGNALS, values);
      } else {
        robot_trace("Read vt_Network_Output", n);
        result = robot_read_network_output(t, 0, n, SIGNALS, values);
      }
      if (result) return;
      // The signals are shown as "1," and "0," with gaps between groups, a form that write_value
      // can take apart again.
      show_io_bits(text, sizeof text, n, values, SIGNALS);
      break;
    }
    default:
      return;
  }
  set_value_text(text);
}

// Writes the Value text to the chosen kind of variable. The calls' results are not looked at here;
// the window learns of them through show_robot_test_result. Whole numbers are cut at the first
// character that does not fit, so "12.7" writes 12 and text without a number writes 0.
void write_value() {
  sPass_To_Dll* t = table();
  const int n = number();
  const std::string text = value_text();
  switch (frm_test_moto->Choose_Var_Type->ItemIndex.get()) {
    case TV_B: robot_write_b(t, 0, n, atol_text(text.c_str())); break;
    case TV_I: robot_write_i(t, 0, n, atol_text(text.c_str())); break;
    case TV_D: robot_write_d(t, 0, n, atol_text(text.c_str())); break;
    case TV_R: robot_write_r(t, 0, n, std::atof(text.c_str())); break;
    case TV_P: {
      std::vector<std::string> w = value_words();
      // Missing words count as 0 and words after the sixth are ignored: "100,50" gives 100, 50, 0,
      // 0, 0, 0.
      double v[6] = {};
      for (size_t i = 0; i < 6 && i < w.size(); i++) v[i] = std::atof(w[i].c_str());
      robot_write_p(t, 0, n, matrix_make_transform_from_coords("ERE", v[0], v[1], v[2], v[3], v[4], v[5]));
      break;
    }
    case TV_NETWORK_INPUT: {
      std::vector<std::string> w = value_words();
      unsigned short values[SIGNALS] = {};
      // All 100 signals are written, whatever the length of the text: "1,1" sets the first two and
      // clears the other 98. A word sets its signal only when it starts with a number above 0, so
      // "0.5" sets it while "-1", "x" and an empty word clear it. strtod skips leading blanks, so
      // the gaps made by show_io_bits do no harm.
      for (size_t i = 0; i < SIGNALS; i++) {
        char* end = nullptr;
        const double v = i < w.size() ? std::strtod(w[i].c_str(), &end) : 0;
        values[i] = i < w.size() && end != w[i].c_str() && v > 0 ? 1 : 0;
      }
      robot_write_network_input(t, 0, n, SIGNALS, values);
      break;
    }
    default:
      break;
  }
}

// The window is an engineer's: below that level it closes, its long test
// with it, and does nothing more (the user changed while it was open).
bool engineer_on() {
  if (current_user_level() >= ENGINEER_LEVEL) return true;
  log_debug_line("Robot Test Window Needs An Engineer");
  // Hiding has no level check of its own, so this works for any user, and it also stops the long
  // test's timer.
  show_robot_test_form(false);
  return false;
}

void close_below_engineer() {
  // Runs when the operator changes. Visibility is tested first, so that a change with the window
  // closed writes nothing to the log; engineer_on then does the closing.
  if (frm_test_moto && frm_test_moto->Visible && current_user_level() < ENGINEER_LEVEL) engineer_on();
}

// Shared handler that tells the buttons apart by comparing the sender with the window's controls;
// an unknown sender does nothing. The level is checked on the click itself, before any text is
// used or the robot is addressed.
void on_action(TObject* sender) {
  if (!engineer_on()) return;
  Tfrm_test_moto* f = frm_test_moto;
  sPass_To_Dll* t = table();
  const std::string text = value_text();
  if (sender == f->Open_Com) {
    robot_open_ethernet(t, 0, f->Robot_Server_IP->Text.get().utf8().c_str());
  } else if (sender == f->Close_Com) {
    robot_close(t, 0);
  } else if (sender == f->Read_Or_Write) {
    // Entry 1 is writing; any other index, also that of no selection, reads.
    if (f->Choose_RW->ItemIndex.get() == 1) write_value();
    else read_value();
  } else if (sender == f->Read_Job_List) {
    robot_report_result(t, 0, robot_read_job_directory(t, 0));
  } else if (sender == f->Upload_From_Robot) {
    robot_trace("TM uPLOAD JOB");
    robot_trace("TM X uPLOAD JOB", text.c_str());
    robot_upload_job(t, 0, text.c_str());
  } else if (sender == f->Delete_Job) {
    robot_delete_job(t, 0, text.c_str());
  } else if (sender == f->DownLoadJ) {
    robot_download_job(t, 0, text.c_str(), 1, 1, 0);
  } else if (sender == f->Start_Job) {
    // Only the first word is the job's name. The vector lives until the end of this statement, so
    // the pointer is good for the length of the call.
    robot_start_job(t, 0, value_words()[0].c_str());
  } else if (sender == f->Hold_OnOf) {
    // The flag holds what the next click will ask for, not what the robot reports, and it turns
    // over whatever the call returned. The servo flag works the same way.
    robot_hold(t, 0, f->hold_flag ? 1 : 0);
    f->hold_flag = !f->hold_flag;
  } else if (sender == f->Servo) {
    robot_servo(t, 0, f->servo_flag ? 1 : 0);
    f->servo_flag = !f->servo_flag;
  } else if (sender == f->Write_UF3) {
    robot_test_write_user_frame();
  } else if (sender == f->Get_Status) {
    unsigned short status[2] = {};
    // A failed read leaves the Value text as it was.
    if (robot_read_status(t, 0, status) == 0) {
      char out[40];
      snprintf(out, sizeof out, "%u,%u", status[0], status[1]);
      set_value_text(out);
    }
  } else if (sender == f->Get_Job_etc) {
    char job[256] = {};
    int line = 0, step = 0;
    if (robot_read_job_state(t, 0, job, &line, &step) == 0) {
      // 255 characters of job name and two integers of at most 11 characters each come to 277,
      // which fits with the closing zero.
      char out[300];
      snprintf(out, sizeof out, "%s%d%d", job, line, step);
      set_value_text(out);
    }
  }
}

}  // namespace

Tfrm_test_moto::Tfrm_test_moto(TComponent* AOwner) : TForm(AOwner) {
  // Set before the controls are built, because the handlers and caption helpers wired up below use
  // this pointer and not one passed to them.
  frm_test_moto = this;
  Name = "frm_test_moto";
  Caption = "frm_test_moto";
  FormStyle = fsStayOnTop;
  Position = poMainFormCenter;
  SetBounds(0, 0, 640, 460);
  // Makes a button of the common size, owned by the window and wired to on_action. A new button
  // therefore also needs its branch there.
  auto button = [this](const char* name, const char* caption, int left, int top) {
    TButton* b = make_control<TButton>(this, this, name);
    b->Caption = caption;
    b->SetBounds(left, top, 140, 26);
    b->OnClick = on_action;
    return b;
  };
  // Puts the optional label 18 above the field, so a field at top 100 has its label at 82. Null
  // for the label makes none.
  auto edit = [this](const char* name, const char* label, const char* text, int left, int top,
                     int width) {
    if (label) {
      TLabel* l = make_control<TLabel>(this, this, nullptr);
      l->Caption = label;
      l->SetBounds(left, top - 18, width, 16);
    }
    TEdit* e = make_control<TEdit>(this, this, name);
    e->Text = String(text);
    e->SetBounds(left, top, width, 24);
    return e;
  };
  Robot_Server_IP = edit("Robot_Server_IP", nullptr, robot_test_address(), 10, 10, 160);
  Open_Com = button("Open_Com", "Open_Com", 180, 10);
  Close_Com = button("Close_Com", "Close_Com", 330, 10);
  Choose_RW = make_control<TComboBox>(this, this, "Choose_RW");
  Choose_RW->SetBounds(10, 50, 120, 24);
  // Keeps the button's caption in step with the choice, by the same test for entry 1 that
  // on_action uses.
  Choose_RW->OnChange = [](TObject*) {
    frm_test_moto->Read_Or_Write->Caption = frm_test_moto->Choose_RW->ItemIndex.get() == 1
                                                ? window_text(frm_test_moto, "Write", "Write")
                                                : window_text(frm_test_moto, "Read_Or_Write", "Read");
  };
  Choose_Var_Type = make_control<TComboBox>(this, this, "Choose_Var_Type");
  Choose_Var_Type->SetBounds(140, 50, 160, 24);
  ed_Num_Var = edit("ed_Num_Var", "Number of Variable", "0", 10, 100, 120);
  ed_Value = edit("ed_Value", "Value", "", 140, 100, 480);
  Read_Or_Write = button("Read_Or_Write", "Read", 310, 50);
  Com_Result = make_control<TLabel>(this, this, "Com_Result");
  Com_Result->Caption = "Com_Result";
  Com_Result->SetBounds(460, 50, 170, 24);
  // Hidden until show_robot_test_result has a first result to show.
  Com_Result->Visible = false;
  Read_Job_List = button("Read_Job_List", "Read_Job_List", 10, 140);
  Upload_From_Robot = button("Upload_From_Robot", "Upload_From_Robot", 160, 140);
  Delete_Job = button("Delete_Job", "Delete_Job", 310, 140);
  DownLoadJ = button("DownLoadJ", "DownLoadJ", 460, 140);
  Start_Job = button("Start_Job", "Start_Job", 10, 175);
  Hold_OnOf = button("Hold_OnOf", "Hold_OnOf", 160, 175);
  Servo = button("Servo", "Servo", 310, 175);
  Write_UF3 = button("Write_UF3", "Write UF", 460, 175);
  Get_Status = button("Get_Status", "Get_Status", 10, 210);
  Get_Job_etc = button("Get_Job_etc", "Get_Job_etc", 160, 210);
  Read_B = button("Read_B", "Read_B", 310, 210);
  Read_B->OnClick = nullptr;
  Button1 = button("Button1", "Test Check Str", 460, 210);
  Button1->OnClick = nullptr;
  Long_Test_OnOf = make_control<TCheckBox>(this, this, "Long_Test_OnOf");
  Long_Test_OnOf->Caption = "Long_Test";
  Long_Test_OnOf->SetBounds(10, 250, 140, 24);
  Long_Test_Timer = new TTimer(this);
  // A tick makes one exchange, either the write or the read, so checking one counter value takes
  // two ticks, about 180 ms.
  Long_Test_Timer->Interval = 90;
  Long_Test_Timer->Enabled = false;
  Long_Test_Timer->OnTimer = [](TObject*) { long_test_tick(); };
  Long_Test_OnOf->OnClick = [](TObject*) {
    // Every switch of the box starts again with a write, so that the first read has a fresh value
    // to compare with. The counter itself goes on from where it was.
    frm_test_moto->long_test_write_phase = true;
    frm_test_moto->Long_Test_Timer->Enabled = frm_test_moto->Long_Test_OnOf->Checked.get();
  };
  ed_delay_send_ms = edit("ed_delay_send_ms", "Delay Send MS", "0", 160, 250, 100);
  Memo_Feedback = make_control<TMemo>(this, this, "Memo_Feedback");
  Memo_Feedback->SetBounds(10, 290, 620, 160);
  Memo_Feedback->Lines->Add("Memo_Feedback");
  Memo_Feedback->ReadOnly = true;
  Visible = false;
  // memo_heading outlives the window's controls and may hold a translation; it must equal the line
  // just added, or caption_memo would not recognise the heading.
  memo_heading = "Memo_Feedback";
  translate_window(this, caption_shown_texts);
  // Showing puts the read caption back.
  OnShow = [this](TObject*) { translate_window(this); };
  add_operator_change_fn(close_below_engineer);
}

// Takes the first address that is not empty: the robot's set-up field, then the environment
// variable, then the built-in default. A variable that is set but empty counts as missing. The
// text belongs to its source, so callers should copy it, as the window does into its field.
const char* robot_test_address() {
  const char* own = robot_field(0, ROBOT_FIELD_ETHERNET_IP);
  if (own[0]) return own;
  const char* address = getenv("DUROVAZOD_ROBOT_ADDRESS");
  return address && *address ? address : ROBOT_TEST_DEFAULT_ADDRESS;
}

void show_robot_test_form(bool visible) {
  if (!frm_test_moto) return;
  if (!visible) {
    // A long test ends with its window: it writes to the robot every tick.
    frm_test_moto->Long_Test_Timer->Enabled = false;
    frm_test_moto->Long_Test_OnOf->Checked = false;
    frm_test_moto->Hide();
    // Takes the hook away again, so that driver messages are no longer sent to a closed window.
    robot_test_form_memo = nullptr;
    return;
  }
  // Checked only for showing: engineer_on calls this function to hide the window from a user below
  // the level.
  if (current_user_level() < ENGINEER_LEVEL) {
    log_debug_line("Robot Test Window Needs An Engineer");
    return;
  }
  frm_test_moto->Choose_RW->Items->Clear();
  caption_read_write();
  frm_test_moto->Choose_RW->ItemIndex = 0;
  // The place in this list is the index that read_value and write_value compare with the TV_
  // constants, so both orders must change together. Counting from 0, "Gen Input" is 7 and "Network
  // Input" is 9.
  fill_choices(frm_test_moto->Choose_Var_Type,
               {"B Var", "I Var", "D Var", "R Var", "P Var", "Base Var", "Station Var",
                "Gen Input", "Gen Output", "Network Input", "Network Output"});
  frm_test_moto->Read_Or_Write->Caption = "Read";
  // Fetched anew on each showing, so a changed set-up takes effect and an address typed earlier is
  // replaced.
  frm_test_moto->Robot_Server_IP->Text = String(robot_test_address());
  robot_test_form_memo = memo_line;
  frm_test_moto->Show();
}

int show_robot_test_window() {
  show_robot_test_form(true);
  // 0 also when the user's level kept the window shut; that is only logged.
  return 0;
}

void show_robot_test_result(int, int kind, int code, const char* text) {
  // Reports of other kinds, and any that come before the window exists, are dropped. The robot's
  // number is not used. Code 0 shows green; any other code shows red with the text, a null text
  // counting as empty, and the code itself is not shown.
  if (kind != 2 || !frm_test_moto) return;
  TLabel* l = frm_test_moto->Com_Result;
  // Every robot exchange reports here: a label that already shows the
  // result is left as it is.
  const String caption = code == 0 ? String("Completed OK") : String(std::string("Not Succesful ") + (text ? text : ""));
  const TColor colour = code == 0 ? clGreen : clRed;
  if (!(l->Caption.get() == caption)) l->Caption = caption;
  if (l->Font.Color.get() != colour) l->Font.Color = colour;
  if (!l->Visible.get()) l->Visible = true;
}

// The field's number as typed: 0 without a window or for text that is no number, and a negative
// entry comes back negative.
double robot_test_send_delay_ms() {
  if (!frm_test_moto) return 0;
  return atol_text(frm_test_moto->ed_delay_send_ms->Text.get().utf8().c_str());
}

void show_io_bits(char* out, int size, int n, const unsigned short* values, int count) {
  if (!out || size <= 0) return;
  out[0] = 0;
  for (int i = 0; i < count; i++) {
    // The gap follows the signal's own number, not its place in the text, so groups begin at
    // signals 1, 9, 17 and so on. From n = 1 the first gap comes at i = 8, before signal 9; from n
    // = 5 it comes at i = 4, again before signal 9, which leaves a first group of four. i > 0
    // keeps a gap from opening the text.
    if (i > 0 && (n + i - 1) % 8 == 0) add_string(out, "    ", size);
    add_string(out, values[i] ? "1," : "0,", size);
  }
}

// Reads where the robot stands, shows it, lays a horizontal frame through it, and writes that
// frame and then the location relative to it. A failed step ends the sequence with its result, so
// the relative location is never written without its frame.
int robot_test_write_user_frame() {
  sPass_To_Dll* t = table();
  sMatrix here{};
  int result = robot_read_location(t, 0, &here);
  if (result) return result;
  char text[TEXT_SIZE] = {};
  make_loc_string(text, here, sizeof text);
  set_value_text(text);
  // No frame can be laid through a position that is not valid (a read the
  // gate refused leaves it so) or whose x axis stands vertical: that is
  // shown as bad data, and nothing is written.
  const sMatrix* frame = matrix_make_horizontal_frame_from_1_point("Dem2", &here, 0);
  if (!frame || !frame->valid) {
    robot_trace("No Frame Through Location");
    // With communication off or robot 0 simulated there is no real location to complain about, so
    // this ends with 0 and reports nothing.
    if (!robot_communication_on() || robot_simulated(0)) return 0;
    return robot_report_result(t, 0, ROBOT_BAD_DATA);
  }
  // Copied out, so that the matrix calls below do not depend on the storage behind the returned
  // pointer.
  const sMatrix user_frame = *frame;
  const sMatrix inverse = matrix_make_inverse_transform("Dem2 inv", &user_frame);
  // The frame's inverse combined with the location expresses the location as seen from the frame.
  const sMatrix relative = matrix_operate("Dem2 rel", &inverse, &here);
  result = robot_write_user_frame(t, 0, 7, user_frame, 50);
  if (result) return result;
  return robot_write_location(t, 0, 35, relative, 0);
}

// One step of the long test on D variable 0. With the counter at 5, one tick writes 5, the next
// reads it back, compares and moves on to 6. A failed exchange or a different value stops the
// timer, and the Value text then keeps the last number written.
void long_test_tick() {
  Tfrm_test_moto* f = frm_test_moto;
  // The busy flag turns away a tick that arrives while an earlier one is still in its exchange. It
  // is tested before the level, so such a tick has no effect at all.
  if (!f || f->long_test_busy || !engineer_on()) return;
  f->long_test_busy = true;
  robot_trace("Before Trans");
  sPass_To_Dll* t = table();
  if (f->long_test_write_phase) {
    if (robot_write_d(t, 0, 0, f->long_test_counter)) {
      f->Long_Test_Timer->Enabled = false;
    } else {
      char text[32];
      snprintf(text, sizeof text, "%d", f->long_test_counter);
      set_value_text(text);
    }
  } else {
    // Starts at a value the counter does not normally have, so a read that stored nothing would
    // not pass as a match.
    int v = -1;
    const int result = robot_read_d(t, 0, 0, &v);
    if (result || v != f->long_test_counter) f->Long_Test_Timer->Enabled = false;
    f->long_test_counter++;
  }
  f->long_test_write_phase = !f->long_test_write_phase;
  robot_trace("After Trans");
  // Reached on every path once the flag is set. A return added above would leave it set, and every
  // later tick would be turned away.
  f->long_test_busy = false;
}
