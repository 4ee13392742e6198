/*
 * Handles the presses on the palletising front page, one event function per kind of column. A
 * handler turns the event's panel into a line, robot, camera or conveyor, and then does one of
 * three things: posts a request that a line or robot sequence carries out later, writes a robot
 * variable at once, or sets the step of the measurement sequence. Direct variable writes go
 * through one helper that can hold the robot around them. Shared per-line, per-robot and
 * per-camera tables carry the values, so these are set before the request or step that uses them.
 * The last functions serve set-up items and convert old button tables on loading.
 */
#include "app/palletising/pall_buttons.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/palletising/drop_procedure.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/mezure_data.h"
#include "app/palletising/camera_chart.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/plant_io/io_polling.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/screens/screens.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/auths.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"
#include "shared/variables.h"

namespace {

// The word also serves as a state: the on/off button compares robot 0's word with REQUEST_ON to
// decide what the next press asks for.
constexpr int REQUEST_ON = 75;
constexpr int REQUEST_OFF = 0;
constexpr int REQUEST_HOME_1 = 91;
constexpr int REQUEST_HOME_2 = 92;
// Needed for each speed change, from the general panel and from a robot's + and - buttons alike.
constexpr int ROBOT_SPEED_AUTH = 3;

sPass_To_Dll* table() { return &robot_driver_table; }

// The front screen of the page in front and its index among the screens.
sFront_Screen* screen_in_front() {
  // Null before the front page exists, and callers must also expect null for a page that has no
  // front screen.
  if (!front || !front->Atabs) return nullptr;
  return front_screen_of_page(front->Atabs->ActivePageIndex);
}


// Runs the write once, between hold on and hold off when the set-up asks for it. The setting is
// read once at the start, so a hold set here is also released even if the setting changes during
// the write. The result is that of the write, not of the hold calls.
template <typename Write>
int held_write(int robot, Write write) {
  const bool hold = robot_writes_held();
  if (hold) robot_hold(table(), robot, 1);
  const int result = write();
  if (hold) robot_hold(table(), robot, 0);
  return result;
}

// One write of a variable by its type text ("B", "I", "D"); -1 for another.
int write_typed(int robot, const char* type, int index, int value) {
  // The type is compared exactly, so "b" is refused with -1 just like an unknown letter.
  return held_write(robot, [&] {
    if (strcmp(type, "B") == 0) {
      trace_label("Write B");
      return robot_write_b(table(), robot, index, value);
    }
    if (strcmp(type, "I") == 0) {
      trace_label("Write I");
      return robot_write_i(table(), robot, index, value);
    }
    if (strcmp(type, "D") == 0) {
      trace_label("Write D");
      return robot_write_d(table(), robot, index, value);
    }
    return -1;
  });
}

// A missing field counts as off.
bool app_switch(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v && is_switch_on(v);
}

// Takes the state from the box on the screen, where a missing column or box counts as 0, and
// writes it to the robot variable its table row describes.
void check_box(int line, int robot, int b) {
  sLine_Column* column = line_column(line);
  const int state = column && b < column->check_count && column->checks[b] && column->checks[b]->Checked ? 1 : 0;
  const sBLine* row = graphics_row(GRAPHICS_FIELD_CHECKS, b);
  const char* type = bline_cell(row, CHECK_COL_TYPE);
  const int base = line_var_base(line);
  // A row without a type, or a line without a variable block, writes nothing. The number is
  // relative to the line: with base 200 and 5 in the cell it is 205 plus LINE_VAR_FIRST.
  if (row && type[0] && base >= 0) write_typed(robot, type, base + atoi(bline_cell(row, CHECK_COL_NUMBER)) + LINE_VAR_FIRST, state);
  trace_number("Checked", state);
  // Runs whether or not the write succeeded, so the boxes are read again after a refused write
  // too.
  read_line_check_boxes(line);
}

// One button serves four actions: the state the line shows at the moment of the press selects the
// request. Nothing is carried out here beyond posting it, and a state outside the four posts
// nothing.
void init_on_off(int line) {
  const int mode = line_button_state[line];
  trace_number("Pall_GBUT[nline]", mode);
  // The operator asks the robot now: a lost link is tried again at once.
  robot_link_retry_now(get_line_robot(line));
  switch (mode) {
    case LINE_MODE_STOP:
      trace_label("b1_STOP ");
      post_line_request(line, LINE_STEP_OFF_PRESSED);
      break;
    case LINE_MODE_RUN:
      trace_label("b1_RUN");
      post_line_request(line, LINE_STEP_ON_PRESSED);
      break;
    case LINE_MODE_INIT:
      trace_label("b1_INI Pressed");
      post_line_request(line, LINE_STEP_INIT_PRESSED);
      break;
    case LINE_MODE_EMPTY:
      trace_label("b1_LINE_IS_EMPTY");
      post_line_request(line, LINE_STEP_SET_EMPTY);
      break;
    default: break;
  }
}

void set_pall_hi() {
  trace_label("Pall Hi Pressed");
  char limits[TEXT_SIZE];
  const char* v = get_item_field_value(&pall_app_item, "Op_Can_Set_Pall_Z:", 0);
  // The limits are one text, low and high with a comma between: "-20,50" allows -20 to 50. The
  // field is copied first so that breakpars gets a buffer of its own, and a limit that is left out
  // counts as 0.
  str_set(limits, v ? v : "", sizeof limits);
  breakpars(limits, ',');
  const int low = npari > 0 ? atoi(pars[0]) : 0, high = npari > 1 ? atoi(pars[1]) : 0;
  ask_number("גובה משטח ?", &wood_extra_z, low, high);
  make_variable("Wood_Extra_Z", 0, wood_extra_z);
  write_misc_vars();
  refresh_line_infos(0);
}

// Asks for 1 up to the pattern's number of layers and writes the answer to the line's layer
// variable. A cancelled question writes nothing.
void set_num_layers(int line, int robot) {
  trace_label("Levels Pressed");
  sUser* pattern = &pall_line_patterns[line];
  // A copy and not a pointer, because the pattern's slot can be filled with another pattern while
  // the question is open; the name could then not be compared with the old one.
  char asked_for[sizeof pattern->Name];
  str_set(asked_for, pattern->Name, sizeof asked_for);
  const int layers = table_row_count(item_slot(pattern, PAT_FIELD_LAYERS));
  if (ask_number("How Many Levels", &levels_value, 1, layers) != 0) return;
  // The watchdogs run while the question is open: a product the external
  // selection changed meanwhile has another pattern, whose job the answer
  // was not asked for (and may have fewer layers than it says).
  if (std::strcmp(asked_for, pattern->Name) != 0 ||
      levels_value > table_row_count(item_slot(pattern, PAT_FIELD_LAYERS))) {
    tracef("%s =%d", "Levels Refused", line + 1);
    pall_info_text("How Many Levels", pall_msgs[PALL_MSG_FAILURE].tag);
    return;
  }
  const int base = line_var_base(line);
  if (base < 0) return;
  held_write(robot, [&] { return robot_write_d(table(), robot, base + LINE_D_LAYERS, levels_value); });
}

// Copies one of the application's variables, as it stands for this line, to the robot. The
// fraction is cut: 2.9 is written as 2. An unknown variable name ends the function without a
// write.
void set_robot_var(int line, int robot, const sBLine* row) {
  trace_label("Set Robot Var");
  const char* name = bline_cell(row, BUTTON_COL_VARIABLE);
  const char* type = bline_cell(row, BUTTON_COL_TYPE);
  const sVar* var = get_pnt_variable(name, line);
  if (var == nullptr) return;
  const int value = static_cast<int>(var->value);
  tracef("%s:%d:%d", name, line, value);
  const int base = line_var_base(line);
  if (type[0] && base >= 0) write_typed(robot, type, base + atoi(bline_cell(row, BUTTON_COL_NUMBER)) + LINE_VAR_FIRST, value);
  trace_number("Checked", value);
}

void set_width(int line, int robot) {
  trace_label("Width Pressed");
  if (ask_number("Additional (Percent)", &width_value, -10, 10) == 0) {
    const int base = line_var_base(line);
    int result = -1;
    if (base >= 0)
      result = held_write(robot, [&] {
        robot_write_i(table(), robot, base + LINE_I_WIDTH, width_value);
        return robot_write_i(table(), robot, base + LINE_I_GRIPPER_COMMAND, 2);
      });
    // The application's own copies follow only after a successful write; a line without a variable
    // block keeps result at -1 and so leaves them unchanged.
    if (result == 0) {
      if (pall_work) pall_work->lines[line].extra_gripper_opening = width_value;
      make_variable("Extra_Gripper_open_prc", line, width_value);
    }
  }
  // Redraws the pallet also after a cancelled question or a failed write.
  refresh_line_pallette(pall_line_dogs[line].pattern_name, line, 0);
}

// Sets the variable to 1 for one second and back to 0. Changing the variable alone does not reach
// the outputs, so they are updated after each change, and the press is finished only when the
// second has passed.
void pulse_out(int line, const char* function, const sBLine* row) {
  trace_pair("IO Pressed", function);
  const char* name = bline_cell(row, BUTTON_COL_VARIABLE);
  if (name[0] == 0) return;
  trace_pair("IO Pressed", name);
  set_variable(name, line, 1.0);
  update_outputs_from_variables();
  wait_ms(1000);
  set_variable(name, line, 0.0);
  update_outputs_from_variables();
}

void more_buttons(int line) {
  trace_label("More Pressed");
  // The page is the index of its first record, not a page number. With 20 records and 8 buttons a
  // column it goes 0, 8, 16 and then back to 0, since 24 is past the end.
  line_button_page[line] += line_function_button_count();
  if (line_button_page[line] < 0 || line_button_page[line] >= pall_function_button_count) line_button_page[line] = 0;
  show_line_function_buttons(line, line_button_page[line]);
  trace_number("NEW Slate", line_button_page[line]);
}

// Without "Ask_Num_Left:" the count is 100 and no question is asked; with it the operator gives 1
// to 5. The count is stored before the request is posted, and a cancelled question posts none.
void override_arriving(int line) {
  trace_label("OVERRIDE  Pressed");
  bool cancelled = false;
  if (app_switch("Ask_Num_Left:"))
    cancelled = ask_number("How Many", &line_override_count[line], 1, 5) != 0;
  else
    line_override_count[line] = 100;
  if (cancelled) {
    trace_label("CANCEL  Pressed");
    return;
  }
  trace_number("SELEC", line_override_count[line]);
  post_line_request(line, LINE_STEP_OVERRIDE);
}

void function_button(int line, int robot, int b) {
  // The button's place in the column is added to the page's first record: on page start 8, button
  // 3 is record 11. Buttons past the last record do nothing.
  const int record = line_button_page[line] + b;
  if (record < 0 || record >= pall_function_button_count) return;
  const button_entry& r = pall_function_buttons[record];
  // A row without a function is no button.
  if (r.function == nullptr) return;
  const char* f = r.function;
  trace_pair("*** But TexT ***", f);
  const sBLine* row = function_button_row(record);
  const char* warn = bline_cell(row, BUTTON_COL_WARN_DIR);
  // The row's warnings must be confirmed before any action, whatever its function; a non-zero
  // answer ends the press here.
  if (warn[0]) {
    trace_pair("Askin v", warn);
    if (ask_warnings(warn) != 0) {
      trace_label("Op Not Verfied");
      return;
    }
  }
  // Rows of another kind get their warnings asked but carry out nothing.
  if (r.kind != BUTTON_KIND_FUNCTION) return;
  trace_pair("Pall_App_Function_Buttons v", f);
  trace_pair("iden", f);
  // The table's text must equal the name exactly, case and blanks included. The tests are not
  // chained, so a new function needs only a line of its own with a name not used yet.
  auto is = [f](const char* name) { return strcmp(f, name) == 0; };
  if (is("Button INIT+ON+OFF")) init_on_off(line);
  if (is("Adj_On_Pall")) {
    trace_label("EJ  Pressed");
    post_line_request(line, LINE_STEP_ADJ_ON_PALL);
  }
  if (is("Set_Pall_Hi")) set_pall_hi();
  if (is("Set_Num_Layers")) set_num_layers(line, robot);
  if (is("Robot_Hold_Off")) {
    // The line's own robot: the button of one line's column never releases
    // another line's robot.
    trace_label("Hold Off");
    // The operator asks the robot now: a lost link is tried again at once.
    robot_link_retry_now(robot);
    robot_hold(table(), robot, 0);
  }
  if (is("Set_Robot_Var")) set_robot_var(line, robot, row);
  if (is("Set_Width")) set_width(line, robot);
  if (is("Feed_Boxs")) {
    trace_label("Button_Feed_Boxs Pressed");
    const int base = line_var_base(line);
    // Writes command 1 to the same variable in which the width button puts 2, so the later of the
    // two replaces the earlier if the robot has not yet taken it.
    if (base >= 0) held_write(robot, [&] { return robot_write_i(table(), robot, base + LINE_I_GRIPPER_COMMAND, 1); });
  }
  if (is("Robot_Top")) {
    trace_label("Button_Robot_Top Pressed");
    // Starts the job only after the operator has confirmed the "set top" warning, in addition to
    // any warning of the row itself.
    if (ask_warnings("set top") == 0) robot_start_job(table(), robot, "((TOP)).JBI");
  }
  if (is("Pulse_Out")) pulse_out(line, f, row);
  if (is("Log")) trace_label("Log  Pressed");
  if (is("Reset")) {
    trace_label("Reset  Pressed");
    post_line_request(line, LINE_STEP_RESET);
  }
  if (is("Home 1")) trace_label("Log  Pressed");
  for (int k = 0; k < 4; k++) trace_pair("PRESS", f);
  if (is("Button Pallete is Finnished")) {
    trace_label("EJ  Pressed");
    post_line_request(line, LINE_STEP_EJECT);
  }
  if (is("Dropped_Procedure")) {
    trace_label("Dropped Procedure");
    show_drop_procedure(line);
  }
  if (is("Button Override Arriving Signal")) override_arriving(line);
  if (is("++")) more_buttons(line);
  if (is("Line is Empty")) declare_line_content(line, "Line is Empty");
  if (is("Line_Has_Only_Wood_Base")) declare_line_content(line, "Line_Has_Only_Wood_Base");
  // Two texts are accepted for the same content, and both are passed on under the first name.
  if (is("Just_Base_And_Paper") || is("Line Has Wood Base And Paper")) declare_line_content(line, "Just_Base_And_Paper");
}

// Changes the speed in steps of 0.1 between 0.1 and 1.0: "+" at 0.95 gives 1.0, "-" at 0.15 gives
// 0.1. Robot_Speed itself is not changed here; the wanted value goes into a variable of its own
// and a request is posted for it.
void robot_speed(int robot, const char* text) {
  trace_label("+- Speed Pressed");
  if (!is_authorized_nth(ROBOT_SPEED_AUTH, 1)) return;
  const sVar* speed = get_pnt_variable("Robot_Speed", robot);
  if (speed == nullptr) return;
  double v = speed->value;
  if (strcmp(text, "+") == 0) v = v + 0.1 > 1.0 ? 1.0 : v + 0.1;
  if (strcmp(text, "-") == 0) v = v - 0.1 < 0.1 ? 0.1 : v - 0.1;
  // At a limit the value stays the same, so "+" at 1.0 posts nothing.
  if (v != speed->value) {
    make_variable("Op_Request_Robot_Speed", robot, v);
    post_robot_request(ROBOT_STEP_SPEED, robot);
  }
}

}  // namespace

// The word is stored before the request is posted, so the step that answers it finds the new
// value. A robot number outside the table changes no word.
int set_robot_request(int robot, int value) {
  trace_number("rOBOT", robot);
  if (robot >= 0 && robot < MAX_ROBOTS) robot_request_word[robot] = value;
  post_robot_request(ROBOT_STEP_SET_RUNMODE, robot);
  return 0;
}

// These buttons belong to no column, so they address robot 0, except the speed request, which goes
// to the first robot of the page in front.
long general_buttons_event(const char* text, long code, sUser*) {
  if (code != GUI_BUTTON || text == nullptr) return 0;
  if (strcmp(text, "UPDA") == 0) {
    trace_label("UPDA Pressed");
    post_robot_request(ROBOT_STEP_GET_DATA, 0);
  } else if (strcmp(text, "GINI") == 0) {
    trace_label("GINI Pressed");
    if (is_authorized_nth(ROBOT_SPEED_AUTH, 1)) {
      // The speed panel sets the speed of the page's first robot.
      const sFront_Screen* screen = screen_in_front();
      post_robot_request(ROBOT_STEP_SPEED, screen && screen->robot_count > 0 ? screen->robots[0] : 0);
    }
  } else if (strcmp(text, "REMOTE") == 0) {
    trace_label("REMOTE Pressed");
    post_robot_request(ROBOT_STEP_REMOTE, 0);
  } else if (strcmp(text, "HOME1") == 0) {
    trace_label("HOME1 Pressed");
    set_robot_request(0, REQUEST_HOME_1);
  } else if (strcmp(text, "HOME2") == 0) {
    trace_label("HOME2 Pressed");
    set_robot_request(0, REQUEST_HOME_2);
  } else if (strcmp(text, "ONOF:") == 0) {
    trace_label("ONOF Pressed");
    // Only the ON word leads to OFF. After a home request the word is 91, so the next press asks
    // for ON.
    if (robot_request_word[0] != REQUEST_ON) {
      trace_label("ON Pressed");
      set_robot_request(0, REQUEST_ON);
    } else {
      trace_label("OFF ");
      set_robot_request(0, REQUEST_OFF);
    }
  }
  return 0;
}

// The panel's distance from the page's first line panel is the column, and the screen's list gives
// the line: with the first panel at 4, panel 6 is column 2 and stands for screen->lines[2]. Panels
// outside the page's line columns are ignored.
long line_column_event(const char*, long code, sUser* event) {
  sFront_Screen* screen = screen_in_front();
  if (screen == nullptr || event == nullptr) return 0;
  const int column = event->event_panel - screen->area_first_line_panel;
  if (column < 0 || column >= screen->line_count) return 0;
  const int line = screen->lines[column];
  const int robot = get_line_robot(line);
  tracef("%s:%d:%d", "Line !! ", line, column);
  if (code == GUI_SELECTOR_CHANGED) {
    char text[900];
    // The chosen text is copied and its trailing blanks are cut before it is compared and used, so
    // a padded entry of the box counts as the same product.
    str_set(text, line_box_text(line, LINE_BOX_PRODUCT), sizeof text);
    rtrail(text);
    trace_pair("SELECTED @@", text);
    if (strcmp(text, line_product_choice[line]) != 0) str_set(line_product_choice[line], text, 900);
    select_line_product_and_slave(text, line);
    source_segments[line].selection_count = 0;
    return 1;
  }
  if (code != GUI_BUTTON) return 0;
  // The group is the row of the column and the index the button in it; a check box and a function
  // button can share an index, so the row decides.
  const int row = event->group_index, b = event->event_index;
  trace_number("Line #", line);
  trace_number("Pressed Row", row);
  trace_number("Pressed Button", b);
  if (row == LINE_ROW_CHECKS) check_box(line, robot, b);
  if (row == LINE_ROW_FUNCTIONS) function_button(line, robot, b);
  return 0;
}

long robot_column_event(const char* text, long code, sUser* event) {
  if (code != GUI_BUTTON || event == nullptr) return 0;
  sFront_Screen* screen = screen_in_front();
  if (screen == nullptr) return 0;
  const int column = event->event_panel - screen->area_first_robot_panel;
  if (column < 0 || column >= screen->robot_count) return 0;
  // The column's robot goes with each request it makes; a request of
  // another robot still waiting keeps its own.
  const int robot = screen->robots[column];
  const int row = event->group_index, b = event->event_index;
  trace_number("Pressed Row", row);
  trace_number("Pressed Button R", b);
  // Buttons of row 0 take their meaning from the set-up table, not from their caption. A record
  // without a function is skipped.
  if (row == 0 && b >= 0 && b < pall_robot_button_count && pall_robot_buttons[b].function) {
    const char* f = pall_robot_buttons[b].function;
    if (strcmp(f, "Home 1") == 0) {
      trace_pair("Button Home ", text);
      set_robot_request(robot, REQUEST_HOME_1);
    } else if (strcmp(f, "Cancel_Alarm") == 0) {
      trace_label("Button_Robot_Cancel_Alarm Pressed");
      const int result = held_write(robot, [&] { return robot_write_b(table(), robot, 16, 0); });
      // When the write fails the alarm bits are not read again, and the robot's error is returned
      // to the caller.
      if (result != 0) {
        trace_number("Fail 16 ", result);
        return result;
      }
      read_robot_alarm_bits(robot);
    } else if (strcmp(f, "Home 2") == 0) {
      trace_pair("Button Home ", text);
      set_robot_request(robot, REQUEST_HOME_2);
    } else if (strcmp(f, "Robot_Top") == 0) {
      trace_label("Button Button_Robot_Top ");
      if (ask_warnings("set top") == 0) robot_start_job(table(), robot, "((TOP)).JBI");
    }
  }
  // The fixed buttons are recognised by their text in whichever row they stand; a null text
  // matches none of them.
  const char* t = text ? text : "";
  trace_pair("But ", t);
  trace_number("nrobot  #", robot);
  if (strcmp(t, "+") == 0 || strcmp(t, "-") == 0) robot_speed(robot, t);
  if (strcmp(t, "REMOTE") == 0) {
    trace_label("REMOTE Pressed");
    post_robot_request(ROBOT_STEP_REMOTE, robot);
  }
  return 0;
}

// The column number is itself the camera number, counted from the first camera panel of the first
// front screen.
long camera_column_event(const char* text, long code, sUser* event) {
  if (code != GUI_BUTTON || event == nullptr || front_screen_count < 1) return 0;
  const int camera = event->event_panel - area_first_camera_panel[0];
  const int row = event->group_index, b = event->event_index;
  trace_pair("But ", text);
  trace_number("Cam  #", camera);
  trace_number("Pressed Row", row);
  trace_number("Pressed Button", b);
  // Must stay ahead of the branches below, which use the number as an index into the per-camera
  // tables.
  if (!is_table_camera(camera)) return 0;
  sPall_Owner_Hooks& h = pall_owner_hooks;
  if (row == 4 && b == 0) {
    trace_label("Live Pressed");
    // Toggles the picture: a camera that is live is asked to stop, another to start. Without the
    // hook that tells the state it is asked to start.
    if (h.camera_live_video) h.camera_live_video(camera, h.camera_live && h.camera_live(camera) ? 0 : 1);
  } else if (row == 4 && b == 1) {
    trace_label("FIND Pressed");
    mm_camera = camera;
    // The value changes with each press: 0 becomes -1 and anything else becomes 0.
    trigger_accepted[camera] = trigger_accepted[camera] == 0 ? -1 : 0;
    find_request[camera] = 1;
    camera_hold[camera] = 0;
    // The step is written last, after the camera, its request and its hold are set, so the
    // sequence finds them ready when it enters the step.
    mezure_dog.step = MEZ_MONITOR_LOOP_PREPARE_ANAL;
  } else if (row == 4 && b == 2) {
    trace_label("bt_Auto_Chuck Pressed");
    auto_chuck[camera] = auto_chuck[camera] ? 0 : 1;
    refresh_all_camera_columns();
  } else if (row == 5) {
    mm_camera = camera;
    // In this row the button's index is the palletising line, counted from 0, that the lot is sent
    // to by hand.
    mm_input_line = b;
    manual_route_pending[camera] = 1;
    camera_hold[camera] = 0;
    refresh_all_camera_columns();
    mezure_dog.step = MEZ_MMEZ_SET_OUT;
  }
  return 0;
}

long conveyor_column_event(const char* text, long code, sUser* event) {
  // Answered before the null tests, since a colour query needs neither an event nor a column. The
  // three colour parts are equal, a light grey.
  if (code == GUI_COLOUR_QUERY) return 0xdddddd;
  if (code != GUI_BUTTON || event == nullptr || front_screen_count < 1) return 0;
  const int conveyor = event->event_panel - area_first_conveyor_panel[0];
  const int b = event->event_index;
  trace_pair("But ", text);
  trace_number("nConveyor  #", conveyor);
  trace_number("Pressed Button", b);
  if (b == 0) {
    trace_label("bt_PURGE Pressed");
    // The last argument is the purge state: 1 for the first button, 0 for the second, which
    // returns the conveyor to automatic.
    hook_call(pall_owner_hooks.purge_exit_buffer, "purge_exit_buffer", conveyor, 1);
  } else if (b == 1) {
    trace_label("bt_Automatic Pressed");
    hook_call(pall_owner_hooks.purge_exit_buffer, "purge_exit_buffer", conveyor, 0);
  }
  return 0;
}

long chart_panel_event(const char*, long, sUser*) { return 0; }

// Serves two occasions: it converts an item of an old set-up version when it is loaded, and it
// supplies entries for combo boxes. Other codes return 0.
long One_Pall_Graphics_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_LOADED && item != nullptr && item->Setup_Version <= 1.9799) {
    // Each entry ties an old count key and its numbered keys to the table field that takes their
    // rows now.
    struct Old {
      const char* count;
      const char* key;
      int field;
    } olds[] = {{"Num_Buttons:", "Button[%d]:", GRAPHICS_FIELD_FUNCTION_BUTTONS},
                {"Num_Meters:", "Meter[%d]:", GRAPHICS_FIELD_FUNCTION_BUTTONS + 1},
                {"Num_Counters:", "Counter[%d]:", GRAPHICS_FIELD_FUNCTION_BUTTONS + 2}};
    bool converted = false;
    for (const Old& o : olds) {
      const char* count = getshoot(o.count);
      if (count == nullptr) continue;
      converted = true;
      const int n = atoi(count);
      tracef("%s =%d", item->Name, n);
      s1P* slot = item_slot(item, o.field);
      if (slot == nullptr) continue;
      // A table that has never held rows has no storage yet, and add_bline needs it.
      if (slot->blines.data == nullptr) init_s1p_buffers(slot);
      // The old keys count from 1: with "Num_Buttons:" 3 the keys are Button[1]: to Button[3]:.
      for (int i = 1; i <= n; i++) {
        char key[64];
        format_text(key, sizeof key, o.key, i);
        sBLine row;
        zero_bline(&row);
        // The old text served as caption and function at once, so it fills both columns. A key
        // that is missing still adds an empty row, which keeps the later rows at their numbers.
        if (const char* old = getshoot(key)) {
          add_twig_to_bline(&row, BUTTON_COL_CAPTION, old);
          add_twig_to_bline(&row, BUTTON_COL_FUNCTION, old);
        }
        add_bline(slot, &row);
      }
    }
    // An old item without the old keys has nothing to convert: its file
    // stays as it is.
    if (converted) Save_Any_Item(store_group(GRP_ONE_PALL_GRAPHICS), item);
    return 0;
  }
  if (code == GUI_COMBO_ITEM && text != nullptr) {
    if (strcmp(text, "Variable.") == 0) return Var_Combo_Prepare(nullptr, 0);
    if (strcmp(text, "tikk_def.") == 0 && item != nullptr) {
      constexpr int TIKKSHORET_FIELD = 19;
      s1P* slot = item_slot(item, TIKKSHORET_FIELD);
      const sBLine* row = slot ? table_row(slot, Dynamic_Combo_rr) : nullptr;
      if (row == nullptr) return 0;
      // The first cell of the row being edited selects the list: 0, or text that is no number,
      // offers the Modbus items, anything else the Ethernet items.
      const int group = atoi(bline_cell(row, 0)) == 0 ? GRP_MODBUS : GRP_ETHERNET;
      const sUser* entry = get_item_by_index(group, Dynamic_Combo_Num);
      if (entry == nullptr) return 0;
      // Puts the name of the entry asked for into the shared buffer and returns 1; an index
      // without an item has returned 0 above and left the buffer as it was.
      str_set(Dynamic_Combo_Item, entry->Name, 900);
      return 1;
    }
  }
  return 0;
}

long Pall_Speeds_Gui_FN(const char*, long, sUser*) { return 0; }
