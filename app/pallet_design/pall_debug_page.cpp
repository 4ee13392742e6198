/*
 * Fills one memo with a text listing of robot and line state, and prints that memo or saves it to
 * a numbered file. Button presses reach pall_debug_page_event, which picks the action; printing
 * and saving take the memo as it stands, so the listing has to be filled beforehand. The memo
 * comes from take_pall_debug_panel, and without it filling and printing do nothing and saving
 * reports a failure. Filling goes through the robots first and then the lines, and a failed job, D
 * or I/O block read ends it with the rows so far left in place.
 */
#include "app/pallet_design/pall_debug_page.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/pallet_design/pall_line_hooks.h"
#include "app/pallet_design/production_records.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/basics.h"
#include "app/shell/development_menus.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/printing.h"
#include "app/shell/trace_format.h"
#include "app/store/backup_runs.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

// Zero doubles as "not read from the file yet": save_pall_debug_page loads the stored number when
// it finds 0 here.
int times_saved = 0;
double saved_message_seconds = 5;

namespace {

// Indexes into pall_deb, so a new tag needs its place in both lists; PD_COUNT stays last because
// it sizes the table.
enum {
  PD_Title, PD_Bad_Com, PD_Pall_D_Active, PD_Palletising, PD_Not_Palletising, PD_Pallet_Inplace,
  PD_Input_Boxs_Ready, PD_IO_ON, PD_IO_OFF, PD_input_not_in_use, PD_Line_Active, PD_ON, PD_OFF,
  PD_Line_To_Bring_Pallet, PD_Line_To_Put_Paper, PD_Line_To_Put_Product, PD_Line_To_Expel_Pallet,
  PD_Line_To_Wait_Pallet_Expulsion, PD_Line_Unknown_Activity, PD_Line_To_Do, PD_Layers,
  PD_Floor_Cycle, PD_Current_Job, PD_Current_Job_Line, PD_Palls_Done_Since_init, PD_Robot_Speed,
  PD_Line_Speed, PD_Paper_Ready, PD_All_Inputs, PD_All_Outputs, PD_PLC_Active, PD_Saved_to_file,
  PD_COUNT
};

#define TAG(t) {t, t}
// Text and tag both start as the tag itself, so the listing stays readable where no translation
// has been put in.
sLangText pall_deb[PD_COUNT] = {
    TAG("PD_Title"), TAG("PD_Bad_Com"), TAG("PD_Pall_D_Active"), TAG("PD_Palletising"),
    TAG("PD_Not_Palletising"), TAG("PD_Pallet_Inplace"), TAG("PD_Input_Boxs_Ready"), TAG("PD_IO_ON"),
    TAG("PD_IO_OFF"), TAG("PD_input_not_in_use"), TAG("PD_Line_Active"), TAG("PD_ON"), TAG("PD_OFF"),
    TAG("PD_Line_To_Bring_Pallet"), TAG("PD_Line_To_Put_Paper"), TAG("PD_Line_To_Put_Product"),
    TAG("PD_Line_To_Expel_Pallet"), TAG("PD_Line_To_Wait_Pallet_Expulsion"),
    TAG("PD_Line_Unknown_Activity"), TAG("PD_Line_To_Do"), TAG("PD_Layers"), TAG("PD_Floor_Cycle"),
    TAG("PD_Current_Job"), TAG("PD_Current_Job_Line"), TAG("PD_Palls_Done_Since_init"),
    TAG("PD_Robot_Speed"), TAG("PD_Line_Speed"), TAG("PD_Paper_Ready"), TAG("PD_All_Inputs"),
    TAG("PD_All_Outputs"), TAG("PD_PLC_Active"), TAG("PD_Saved_to_file")};
// The position decides the action in pall_debug_page_event: 0 fills, 1 prints, 2 saves.
sLangText debug_buttons[3] = {TAG("bt_db_update:"), TAG("bt_db_print:"), TAG("bt_db_save_to_file:")};
#undef TAG

// The memo has to stay the first control of row 0, where take_pall_debug_panel looks for it.
sRow_Def debug_rows[2] = {
    {"memo", CTL_MEMO, 1, 0x48002, 90, 100, nullptr, nullptr, 0},
    {"buttons", CTL_GLOW_BUTTON, 3, 0x48002, 8, 20, nullptr, debug_buttons, 0},
};

// Null until a built panel is handed over. The listing helpers below use it untested and rely on
// the check in fill_pall_debug_page.
TMemo* memo = nullptr;

const char* T(int tag) { return pall_deb[tag].text ? pall_deb[tag].text : pall_deb[tag].tag; }

// Forty signals in blocks of ten give reads starting at 1, 11, 21 and 31. A read takes a full
// block, so IO_SIGNALS should stay a multiple of IO_BLOCK.
constexpr int IO_BLOCK = 10;
constexpr int IO_SIGNALS = 40;

// A read of a job, a D variable or an I/O block that failed ends the listing.
bool failed(int result) {
  if (result == 0) return false;
  memo_add(memo, T(PD_Bad_Com));
  return true;
}

// Lists one D variable, with its value put into words when state is given. False tells the caller
// to end the listing.
bool add_d(int robot, int number, int label, const char* (*state)(int value)) {
  int v = 0;
  if (failed(robot_read_d(&robot_driver_table, robot, number, &v))) return false;
  memo_add_indexed(memo, "D", number, v, T(label), state ? state(v) : nullptr);
  return true;
}

// Reads in two steps: the B variable holds the number of a general input, and that input is then
// read. If B55 holds 12, the row shows "#IN " 12 with its state. A failure here is written to the
// memo but, unlike in add_d, the listing goes on.
void add_input_variable(int robot, int number, int label, bool per_line) {
  int v = 0;
  if (per_line) tracef("%s =%d", "B in Place", number);
  if (robot_read_b(&robot_driver_table, robot, number, &v) != 0) {
    memo_add(memo, T(PD_Bad_Com));
    return;
  }
  tracef("%s =%d", "Reading IO", v);
  // Zero or less names no input, so the row shows the B variable itself instead of an input.
  if (v <= 0) {
    memo_add_indexed(memo, "B", number, v, T(label), T(PD_input_not_in_use));
    return;
  }
  unsigned short bit = 0;
  if (robot_read_general_input(&robot_driver_table, robot, v, 1, &bit) != 0) {
    memo_add(memo, T(PD_Bad_Com));
    return;
  }
  memo_add_indexed(memo, "#IN ", v, bit ? 1 : 0, T(label), T(bit ? PD_IO_ON : PD_IO_OFF));
}

bool add_io_blocks(int robot, int title, bool outputs) {
  memo_add(memo, T(title));
  for (int first = 1; first <= IO_SIGNALS; first += IO_BLOCK) {
    unsigned short values[IO_BLOCK] = {};
    const int result = outputs ? robot_read_general_output(&robot_driver_table, robot, first, IO_BLOCK, values)
                               : robot_read_general_input(&robot_driver_table, robot, first, IO_BLOCK, values);
    if (failed(result)) return false;
    int16_t flags[IO_BLOCK];
    for (int i = 0; i < IO_BLOCK; i++) flags[i] = values[i] ? 1 : 0;
    memo_add_bits(memo, flags, IO_BLOCK);
  }
  return true;
}

// Returns false at the first failed job, D or block read, which makes fill_pall_debug_page stop as
// well.
bool list_robot(int r) {
  memo_add_rule(memo);
  // The item's name stands in when the title field gives null; an empty title is shown as it is.
  memo_add(memo, get_item_field_value(&robot_items[r], "Robot_Title:", 0) ?: robot_items[r].Name);
  memo_add_rule(memo);
  char job[TEXT_SIZE] = "";
  int line = 0, step = 0;
  if (failed(robot_read_job_state(&robot_driver_table, r, job, &line, &step))) return false;
  memo_add_pair(memo, T(PD_Current_Job), job);
  memo_add_value(memo, T(PD_Current_Job_Line), line);
  if (!add_d(r, 6, PD_Pall_D_Active, [](int v) { return T(v == 75 ? PD_Palletising : PD_Not_Palletising); }))
    return false;
  if (!add_d(r, 7, PD_Robot_Speed, nullptr)) return false;
  add_input_variable(r, 55, PD_Paper_Ready, false);
  add_input_variable(r, 73, PD_PLC_Active, false);
  // The outputs are not read once an input block has failed.
  return add_io_blocks(r, PD_All_Inputs, false) && add_io_blocks(r, PD_All_Outputs, true);
}

// Values without a case of their own, 3 among them, get the unknown text.
const char* line_activity(int v) {
  switch (v) {
    case 0: return T(PD_Line_To_Bring_Pallet);
    case 1: return T(PD_Line_To_Put_Paper);
    case 2: return T(PD_Line_To_Put_Product);
    case 4: return T(PD_Line_To_Expel_Pallet);
    case 5: return T(PD_Line_To_Wait_Pallet_Expulsion);
    default: return T(PD_Line_Unknown_Activity);
  }
}

bool list_line(int l) {
  const int r = line_hook_robot(l);
  // The line's figures start 40 variables into its block. With a block base of 20, b is 60: D60
  // tells whether the line is active, D61 its activity, D66 the layers and D71 the speed, while
  // B65 and B62 hold the input numbers read at the end.
  const int b = line_hook_var_base(l) + 40;
  memo_add_rule(memo);
  memo_add(memo, line_hook_title(l));
  memo_add_rule(memo);
  if (!add_d(r, b, PD_Line_Active, [](int v) { return T(v ? PD_ON : PD_OFF); })) return false;
  if (!add_d(r, b + 1, PD_Line_To_Do, line_activity)) return false;
  const struct {
    int offset, label;
  } counters[4] = {{6, PD_Layers}, {7, PD_Floor_Cycle}, {8, PD_Palls_Done_Since_init}, {11, PD_Line_Speed}};
  for (const auto& c : counters)
    if (!add_d(r, b + c.offset, c.label, nullptr)) return false;
  add_input_variable(r, b + 5, PD_Pallet_Inplace, true);
  add_input_variable(r, b + 2, PD_Input_Boxs_Ready, true);
  return true;
}

const char* const TIMES_SAVED_FILE = "times_saved_etc_file.txt";

void times_saved_path(char* out) { format_text(out, TEXT_SIZE, "%s/%s", WORKING_DIRECTORY, TIMES_SAVED_FILE); }

// Expects the line that write_times_saved writes: "[times_saved:7]" splits into the name in
// bits[0] and the number in bits[1]. A missing file leaves the counter unchanged.
void read_times_saved() {
  char path[TEXT_SIZE];
  times_saved_path(path);
  FILE* f = std::fopen(path, "r");
  if (!f) return;
  char line[TEXT_SIZE];
  while (std::fgets(line, TEXT_SIZE, f)) {
    get_types(line);
    if (!std::strcmp(bits[0], "times_saved")) times_saved = std::atoi(bits[1]);
  }
  std::fclose(f);
}

void write_times_saved() {
  char path[TEXT_SIZE];
  times_saved_path(path);
  FILE* f = std::fopen(path, "w");
  if (!f) return;
  std::fprintf(f, "[times_saved:%d]\n", times_saved);
  std::fclose(f);
}

}  // namespace

sPanel_Def pall_debug_panel = {"", 100, 100, 0, 0, debug_rows, 2, pall_debug_page_event};

// A null panel, an unbuilt row or a first control of another type all leave memo null, which
// switches the page's functions off without a crash.
void take_pall_debug_panel(sScreen_Panel* panel) {
  TControl** controls = panel ? panel->row_controls[0] : nullptr;
  memo = controls ? dynamic_cast<TMemo*>(controls[0]) : nullptr;
}

TMemo* pall_debug_memo() { return memo; }

// Reads nothing from the robots; fill_pall_debug_page does that.
void show_pall_debug_page() {
  if (memo) memo_prepare(memo);
  toto_list("PALL_DEB", pall_deb, PD_COUNT);
}

long pall_debug_page_event(const char* text, long code, sUser*) {
  if (code != GUI_BUTTON || !text) return 0;
  for (int i = 0; i < 3; i++) {
    // A button may report its tag or its translated text, so both are compared.
    if (!strings_compare(text, debug_buttons[i].tag) && !strings_compare(text, debug_buttons[i].text)) continue;
    if (i == 0) {
      fill_pall_debug_page();
      trace_label("Update");
    } else if (i == 1) {
      trace_label("print ");
      print_pall_debug_page();
    } else {
      trace_label("Save To File");
      save_pall_debug_page();
    }
  }
  return 0;
}

// Starts from an empty memo. Because a failure returns at once, a robot that does not answer also
// hides the robots after it and all the lines.
void fill_pall_debug_page() {
  if (!memo) return;
  memo->Lines->Clear();
  memo_add(memo, date_time_text(now_date_time()));
  memo_add_two(memo, T(PD_Title), get_item_field_value(&Plint_Setup_Application, "Installation:", 0) ?: "");
  for (int r = 0; r < num_robot_items; r++)
    if (!list_robot(r)) return;
  const int lines = line_hook_count();
  for (int l = 0; l < lines; l++)
    if (!list_line(l)) return;
}

void print_pall_debug_page() {
  if (!memo) return;
  print_begin(poPortrait);
  print_font_size(10);
  print_lines(memo->Lines, 0, 100, 2);
  print_end();
}

// The result points into a static string, so it holds until the next call; copy it to keep it
// longer.
const char* information_folder() {
  static std::string folder;
  const char* drive = get_item_field_value(&Plint_Setup_Application, "Backup_Drive:", 0);
  folder = drive_folder(drive && drive[0] ? drive : "c", "");
  // A relative drive lies in the working folder.
  if (folder[0] != '/') folder = std::string(WORKING_DIRECTORY) + "/" + folder;
  return folder.c_str();
}

int save_pall_debug_page() {
  char date[TEXT_SIZE], path[TEXT_SIZE];
  str_set(date, date_text(now_date_time()), TEXT_SIZE);
  // The stored number has to be loaded before the name is built, or a restarted program would
  // count from 0 again. With 7 stored, this file is "Information [7]" and 8 is written back.
  if (times_saved == 0) read_times_saved();
  const char* folder = information_folder();
  // The drive of the file is a folder; it is made when missing.
  if (!dir_exist_qn(folder)) mkdir(folder, 0777);
  format_text(path, TEXT_SIZE, "%s/Information [%d] %s.txt", folder, times_saved, date);
  int result = 1;
  if (memo && save_lines_to_file(memo->Lines, path) == 0) {
    result = 0;
    show_msg_timed(T(PD_Saved_to_file), T(PD_Saved_to_file), path, saved_message_seconds);
  } else {
    char text[TEXT_SIZE];
    format_text(text, TEXT_SIZE, "Could NOT Save to File %s", path);
    trace_text(text);
    flash_message(text);
  }
  times_saved++;
  write_times_saved();
  return result;
}

void register_rec_menu() { add_menu_items("MGRP_rec", {"Rec L1"}, record_test_production); }

int record_test_production() {
  for (int line : {0, 1, 1, 2}) count_produced_if_enabled(line);
  write_production_day_file();
  return 0;
}
