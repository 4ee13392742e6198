/*
 * Drives the teach window, in which a robot location is read, shown, squared up, tried out by
 * moves and handed back to the object editor. Opening it from the editor fills the grid and chart
 * first, then starts a small step machine that shows the form. A read keeps its frame and tool in
 * read_loc_machine until the position arrives, by driver call or serial reply, and then passes
 * through location_read_done. The result lands in teach_data.current, the shared value that
 * moving, aligning and storing start from.
 */
#include "app/robot/teach_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/robot/item_locations.h"
#include "app/robot/location_conversions.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_sequences.h"
#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/shell/window_texts.h"
#include "app/store/location_teach.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

// Set by the constructor and null before that, so the display functions test it before touching a
// control.
Tform_tmik* form_tmik = nullptr;
// Each machine is zeroed before it is started, which puts it back at step 0. read_loc_machine also
// carries the frame and tool of the read in progress.
sRobot_Machine teach_process_machine;
sRead_Loc_Machine read_loc_machine;
sRobot_Machine stop_robot_machine;

namespace {

// Row 0 holds the headings, so these rows go with the grid's RowCount of 4 and its one fixed row.
constexpr int GRID_ROW_LOCATION = 1, GRID_ROW_FRAME = 2, GRID_ROW_TOOL = 3;
// The row label, the name and six coordinates; the heading list and clear_location_row count on
// the same number.
constexpr int GRID_COLUMNS = 8;
constexpr int TOP_AREA_HEIGHT = 235;

// One text for each step number, in the order of the enum below: "Set Teach Screen on" is entry 8,
// the same as ON_SCREEN. A step added to one must be added to the other.
sLangText ondara_states[] = {{"Send tikkit", "Send tikkit"}, {"Wait 1", "Wait 1"},
                             {"Wait 2", "Wait 2"},           {"Wait 3", "Wait 3"},
                             {"Wait 4", "Wait 4"},           {"Wait 5", "Wait 5"},
                             {"Wait 6", "Wait 6"},           {"Wait 7", "Wait 7"},
                             {"Set Teach Screen on", "Set Teach Screen on"},
                             {"END", "END"},                 {"error", "error"}};
// Steps 1 to 7 and ON_ERROR have no case in teach_process_step; its default branch sends them
// straight to ON_END.
enum { ON_SEND = 0, ON_SCREEN = 8, ON_END = 9, ON_ERROR = 10, ON_STATES = 11 };

sLangText read_loc_states[] = {{"Plan ", "Plan "},
                               {"Ask Robot ", "Ask Robot "},
                               {"Rob Msg Wait ", "Rob Msg Wait "},
                               {"END", "END"},
                               {"error", "error"}};
sLangText stop_robot_states[] = {{"Plan ", "Plan "},
                                 {"Send Frame", "Send Frame"},
                                 {"Rob Msg Wait ", "Rob Msg Wait "},
                                 {"END", "END"},
                                 {"error", "error"}};
// Shared by read_loc_states and stop_robot_states, so both tables must keep these five entries in
// this order.
enum { RL_PLAN, RL_ASK, RL_WAIT, RL_END, RL_ERROR, RL_STATES };

// Goes from step 0 to ON_SCREEN to ON_END for as long as robot_machine_state lets the loop run.
// The cast requires that d is the sDog of an sRobot_Machine, as it is for the machines started
// here.
long teach_process_step(sDog* d) {
  auto* m = reinterpret_cast<sRobot_Machine*>(d);
  while (robot_machine_state(m)) {
    switch (d->step) {
      case ON_SEND:
        d->step = ON_SCREEN;
        break;
      case ON_SCREEN:
        if (form_tmik) form_tmik->Show();
        d->step = ON_END;
        break;
      case ON_END:
        d->active = 0;
        return 0;
      default:
        d->step = ON_END;
        break;
    }
  }
  return 0;
}

// "Read Loc" and "Stop Robot" are one shape: a preparation, one command,
// the awaited reply, then END; a reply that does not come leads to "error".
struct sAsk_Robot {
  // Called without a null test, as is answered; failed alone may be null.
  void (*plan)();
  int command;
  const char* reply;
  // Runs as soon as the reply has been taken, so it can still pick out the reply's words.
  void (*answered)();
  void (*failed)();
};

// Runs one question to the robot, with everything that differs between the two uses taken from
// ask. While the reply is outstanding it returns with the step unchanged, so the next call resumes
// at RL_WAIT instead of sending the command again.
long ask_robot_step(sDog* d, const sAsk_Robot& ask) {
  auto* m = reinterpret_cast<sRobot_Machine*>(d);
  while (robot_machine_state(m)) {
    switch (d->step) {
      case RL_PLAN:
        ask.plan();
        d->step = RL_ASK;
        break;
      case RL_ASK:
        send_robot_command_plain(ask.command);
        robot_machine_sent(m);
        d->step = RL_WAIT;
        break;
      case RL_WAIT: {
        // Zero means still waiting, a positive result means the reply came, and a negative one
        // leads to RL_ERROR.
        const int got = await_robot_reply(m, ask.reply, robot_reply_limit_ms());
        if (got == 0) return 0;
        if (got > 0) ask.answered();
        d->step = got > 0 ? RL_END : RL_ERROR;
        break;
      }
      case RL_END:
        d->active = 0;
        return 0;
      case RL_ERROR:
        // The error mark stays set when the machine goes on to RL_END, which clears active after a
        // failure as well as after a success.
        d->error = -1;
        robot_trace("ERROR");
        if (ask.failed) ask.failed();
        d->step = RL_END;
        break;
    }
  }
  return 0;
}

const sAsk_Robot read_location_ask = {
    [] { reset_robot_serial_link(); }, ROBOT_CMD_HERE, "HERE",
    [] { location_read_done(reply_to_position()); },
    [] { show_teach_message(clRed, "No Position From Robot"); }};

const sAsk_Robot switch_mode_ask = {
    stop_robot_and_wait, ROBOT_CMD_TEACH_RUN, "OK",
    [] {
      // The caption offers the change of mode, not the present state: a word 3 of 1 gives "Set
      // Robot Run Mode", a 0 gives "Set Robot Teach Mode".
      const int n = atol_text(reply_word(3));
      robot_trace("RECE STATE ", n);
      if (form_tmik) {
        form_tmik->but_teach->Caption = n ? "Set Robot Run Mode" : "Set Robot Teach Mode";
        form_tmik->but_teach->Repaint();
      }
      robot_trace("STOP FINITO ok");
    },
    nullptr};

// A step function receives just the sDog, so these two bind the shared routine to its question.
long read_loc_step(sDog* d) { return ask_robot_step(d, read_location_ask); }
long stop_robot_step(sDog* d) { return ask_robot_step(d, switch_mode_ask); }

void show_location_row(int row, const char* label, const char* name, sMatrix m) {
  if (!form_tmik) return;
  TAdvStringGrid* g = form_tmik->gridloc;
  // Must come before the values are read, because RX, RY and RZ are taken from the matrix's world
  // column.
  fill_rotations(&m);
  // With the grid 745 wide and 8 columns this is 745 / 10 - 5 = 69. The name column gets 207, and
  // all columns together take 690, which leaves room for the grid lines.
  const int width = g->Width / (g->ColCount + 2) - 5;
  // The default goes first: in the VCL, setting it resets the individual column widths, so the
  // wider name column would be lost in the other order.
  g->DefaultColWidth = width;
  g->ColWidths[1] = 3 * width;
  // The row's heading in the language.
  g->Cells[0][row] = window_text(form_tmik, (std::string("gridloc_") + label).c_str(), label);
  g->Cells[1][row] = String(name ? name : "");
  const double values[6] = {m.elements[0][3], m.elements[1][3], m.elements[2][3],
                            m.elements[0][MATRIX_WORLD_COLUMN], m.elements[1][MATRIX_WORLD_COLUMN],
                            m.elements[2][MATRIX_WORLD_COLUMN]};
  for (int i = 0; i < 6; i++) {
    char text[40];
    std::snprintf(text, sizeof text, "%8.3f", values[i]);
    g->Cells[2 + i][row] = String(text);
  }
}

// Blanks the label in column 0 too, so a location without a frame or tool shows an empty row
// rather than old numbers.
void clear_location_row(int row) {
  if (!form_tmik) return;
  for (int c = 0; c < GRID_COLUMNS; c++) form_tmik->gridloc->Cells[c][row] = String("");
}

// A top view of the location on the chart: its place and the direction of
// its x axis, with the location's name (drawn when the cell set-up's drawing
// of load positions is not hooked).
void draw_location(TRChart* chart, sMatrix m) {
  // Clearing and showing happen for an invalid location too, which leaves an empty chart instead
  // of the previous drawing.
  chart->ClearGraf();
  if (m.valid) {
    const double x = m.elements[0][3], y = m.elements[1][3];
    // Equal scales on both axes, so the drawing is not distorted.
    const double span = 100;
    // A chart of 240 by 105 gives 0.4375: the x range is 600 and the y range 262.5, so both axes
    // have 2.5 units to a pixel. The test avoids a division by zero on a chart without width.
    const double aspect = chart->Width > 0 ? static_cast<double>(chart->Height) / chart->Width : 1;
    chart->Scale1X.RangeLow = x - 3 * span;
    chart->Scale1X.RangeHigh = x + 3 * span;
    chart->Scale1Y.RangeLow = y - 3 * span * aspect;
    chart->Scale1Y.RangeHigh = y + 3 * span * aspect;
    chart->Ellipse(x - span / 4, y - span / 4, x + span / 4, y + span / 4);
    // The first matrix column is the direction of the x axis. The line is 100 units long when that
    // axis lies flat and gets shorter as it tilts out of the plane.
    chart->Line(x, y, x + span * m.elements[0][0], y + span * m.elements[1][0]);
    chart->Text(x + span / 4, y - span / 4, String(teach_data.location_name));
  }
  chart->ShowGraf();
}

// The form owns the button, while left and top count from the parent panel.
TButton* button(Tform_tmik* f, TWinControl* parent, const char* name, const char* caption,
                int left, int top, TNotifyEvent click) {
  TButton* b = make_control<TButton>(f, parent, name);
  b->Caption = caption;
  b->SetBounds(left, top, 150, 30);
  b->OnClick = std::move(click);
  return b;
}

// Hands the title label back through label, which must not be null. The title strip is 20 high, so
// the panels' buttons start at 28.
TPanel* titled_panel(Tform_tmik* f, const char* name, const char* title, TColor title_colour,
                     int left, int top, int width, int height, TLabel** label) {
  TPanel* p = make_control<TPanel>(f, f, name);
  p->SetBounds(left, top, width, height);
  TLabel* l = make_control<TLabel>(f, p, (std::string(name) + "_title").c_str());
  l->Caption = title;
  l->Color = title_colour;
  l->Font.Color = clWhite;
  l->SetBounds(0, 0, width, 20);
  *label = l;
  return p;
}

// The location grid's headings in the current language; the names of the
// coordinates read alike in every language.
void caption_location_grid() {
  if (form_tmik) form_tmik->gridloc->Cells[1][0] = window_text(form_tmik, "gridloc_Name", "Name");
}

// The teach window opens from the object editor's location field.
int teach_from_editor(sAny_Group* group, sUser* item, s1P* slot) {
  // A refused location (told on the message line) opens no window.
  if (teach_item_location(group, item, slot) != 0) return 0;
  // Runs before the process starts, so the window already holds the location when it appears.
  show_location_frame_tool(teach_data.current);
  open_teach_process();
  return 0;
}

// The value itself is not needed: its initialiser installs the editor's hook during static
// initialisation, before any window exists.
const bool editor_hooked = [] {
  teach_window_hook = teach_from_editor;
  return true;
}();

}  // namespace

Tform_tmik::Tform_tmik(TComponent* AOwner) : TForm(AOwner) {
  // Set before anything else because translate_window, at the end of the constructor, is given
  // caption_location_grid, which works through this pointer.
  form_tmik = this;
  Name = "form_tmik";
  Caption = "Teach Location Process";
  FormStyle = fsStayOnTop;
  SetBounds(0, 0, 755, 557);
  pan_loc_top_left = make_control<TPanel>(this, this, "pan_loc_top_left");
  pan_loc_top_left->SetBounds(0, 0, 755, TOP_AREA_HEIGHT);
  // The grid spans the top so that its numbers fit; the chart and the
  // message share the rest of the top area.
  gridloc = make_control<TAdvStringGrid>(this, pan_loc_top_left, "gridloc");
  gridloc->SetBounds(5, 5, 745, 105);
  gridloc->ColCount = GRID_COLUMNS;
  gridloc->RowCount = 4;
  gridloc->FixedRows = 1;
  const char* heads[GRID_COLUMNS] = {"", "Name", "X", "Y", "Z", "RX", "RY", "RZ"};
  for (int c = 0; c < GRID_COLUMNS; c++) gridloc->Cells[c][0] = String(heads[c]);
  pan_graphics = make_control<TPanel>(this, pan_loc_top_left, "pan_graphics");
  pan_graphics->SetBounds(5, 115, 250, TOP_AREA_HEIGHT - 120);
  RChart1 = make_control<TRChart>(this, pan_graphics, "RChart1");
  // Stays hidden until show_location_frame_tool sizes it and draws a location.
  RChart1->Visible = false;
  Message = make_control<TPanel>(this, pan_loc_top_left, "Message");
  Message->SetBounds(265, 140, 485, 60);
  Message->Caption = "Location Read OK";
  Message->Color = clLime;
  Message->Font.Size = 18;
  Message->Visible = false;

  const int top = TOP_AREA_HEIGHT + 10;
  Panel1 = titled_panel(this, "Panel1", "Teach New", clBlue, 5, top, 180, 110, &title1);
  Panel1->Hint = "Teach New Ops";
  but_teach = button(this, Panel1, "but_teach", "Teach Mode", 15, 28,
                     [](TObject*) { toggle_robot_mode(); });
  // The robot, frame and tool are looked up at the click, so the read uses those of the location
  // being taught at that moment.
  but_read = button(this, Panel1, "but_read", "Read", 15, 68, [](TObject*) {
    teach_read_location(teach_data.robot, teach_data.frame, teach_data.tool);
  });
  Panel2 = titled_panel(this, "Panel2", "Automatic Movements", clBlue, 190, top, 180, 230,
                        &title2);
  but_Send_To = button(this, Panel2, "but_Send_To", "Move to Location", 15, 28,
                       [](TObject*) { teach_move(MOVE_TO_LOCATION); });
  but_to_loc_open = button(this, Panel2, "but_to_loc_open", "To Loc (Open)", 15, 68,
                           [](TObject*) { teach_move(MOVE_TO_LOC_OPEN); });
  but_to_loc_closed = button(this, Panel2, "but_to_loc_closed", "To Loc (Closed)", 15, 108,
                             [](TObject*) { teach_move(MOVE_TO_LOC_CLOSED); });
  but_move_and_touch = button(this, Panel2, "but_move_and_touch", "Move To Touch", 15, 148,
                              [](TObject*) { teach_move(MOVE_TO_TOUCH); });
  but_home = button(this, Panel2, "but_home", "Home", 15, 188, [](TObject*) { go_home(); });
  const TColor active_caption = static_cast<TColor>(0xFF000002);
  Panel3 = titled_panel(this, "Panel3", "Align", active_caption, 375, top, 180, 150, &title3);
  Button1 = button(this, Panel3, "Button1", "Z Axis", 15, 28, [](TObject*) { align_location(0); });
  Button2 = button(this, Panel3, "Button2", "0 RZ", 15, 68, [](TObject*) { align_location(1); });
  Button3 = button(this, Panel3, "Button3", "10 RZ", 15, 108, [](TObject*) { align_location(2); });
  Panel4 = titled_panel(this, "Panel4", "Gripper", active_caption, 560, top, 180, 110, &title4);
  But_Grip = button(this, Panel4, "But_Grip", "Grip", 15, 28, [this](TObject* s) {
    But_GripClick(s);
  });
  but_Drop = button(this, Panel4, "but_Drop", "Drop", 15, 68, [this](TObject* s) {
    but_dropClick(s);
  });
  but_OK = button(this, this, "but_OK", "OK", 440, 510, [this](TObject* s) { but_OKClick(s); });
  but_Cancel = button(this, this, "but_Cancel", "Cancel", 595, 510,
                      [](TObject*) { form_tmik->Hide(); });
  Visible = false;
  // Comes last, when the controls whose texts it may change have been made.
  translate_window(this, caption_location_grid);
}

void Tform_tmik::But_GripClick(TObject*) { start_tool_sequence(1); }
void Tform_tmik::but_dropClick(TObject*) { start_tool_sequence(0); }
// OK hands the current location to the editor before hiding the window; Cancel just hides it.
void Tform_tmik::but_OKClick(TObject*) {
  teach_store_location();
  form_tmik->Hide();
}

// Hides the mode button for a Motoman, for which toggle_robot_mode does nothing. The form is not
// shown here but by the machine's ON_SCREEN step.
int open_teach_process() {
  if (form_tmik) form_tmik->but_teach->Visible = !robot0_is("Motoman");
  std::memset(static_cast<void*>(&teach_process_machine), 0, sizeof teach_process_machine);
  return start_robot_machine(&teach_process_machine, "Ondara", teach_process_step, ondara_states,
                             ON_STATES);
}

// Replaces the plain top view of draw_location when set; null selects draw_location.
void (*load_positions_drawing)(TRChart* chart, sMatrix location) = nullptr;

// Besides displaying the location this makes it the current one, so callers use it to change what
// is being taught.
void show_location_frame_tool(sMatrix location) {
  if (form_tmik) {
    TPanel* area = form_tmik->pan_graphics;
    TRChart* chart = form_tmik->RChart1;
    chart->Visible = true;
    // One panel of the whole area, inside a margin of a fiftieth of its width.
    const int spacing = area->Width / 50;
    // An area 250 by 115 has a margin of 5 and so a chart of 240 by 105. The size must be set
    // before drawing, since draw_location derives its scales from it.
    chart->SetBounds(spacing, spacing, area->Width - 2 * spacing, area->Height - 2 * spacing);
    if (load_positions_drawing) load_positions_drawing(chart, location);
    else draw_location(chart, location);
    show_location_row(GRID_ROW_LOCATION, "Location", teach_data.location_name, location);
    if (teach_data.frame.valid)
      show_location_row(GRID_ROW_FRAME, "Frame", teach_data.frame_name, teach_data.frame);
    else
      clear_location_row(GRID_ROW_FRAME);
    if (teach_data.tool.valid)
      show_location_row(GRID_ROW_TOOL, "Tool", teach_data.tool_name, teach_data.tool);
    else
      clear_location_row(GRID_ROW_TOOL);
  }
  // Outside the window test, so the location is taken over even when there is no form to show it.
  teach_data.current = location;
}

// A Motoman is read by a direct driver call and the result is shown before this returns. Other
// makes start the serial machine, and their position arrives later through read_location_ask.
int teach_read_location(int robot, sMatrix frame, sMatrix tool) {
  std::memset(static_cast<void*>(&read_loc_machine), 0, sizeof read_loc_machine);
  // Stored after the clearing, which would wipe them, and before either kind of read, because
  // location_read_done takes both from here.
  read_loc_machine.frame = frame;
  read_loc_machine.tool = tool;
  if (robot0_is("Motoman")) {
    sMatrix position{};
    if (robot_read_location(&robot_driver_table, robot, &position) == 0) location_read_done(position);
    robot_trace("Read Mo ");
    return 1;
  }
  return start_robot_machine(&read_loc_machine, "Read Loc", read_loc_step, read_loc_states,
                             RL_STATES);
}

namespace {

// Word n of the taken reply as a number; false when the reply has no word n
// or the word is not a number as a whole (a reply cut short or garbled on
// the line, whose missing or broken words would read as 0).
bool reply_number(int n, double* value) {
  const char* word = reply_word(n);
  char* end = nullptr;
  *value = std::strtod(word, &end);
  // "12.5" passes; an empty word, "12.5x" with its leftover letter, and "inf" or "nan" are
  // refused.
  return word[0] && end != word && *end == 0 && std::isfinite(*value);
}

}  // namespace

// Builds the position from the words of the reply just taken, starting at word 2. An unsupported
// make or a bad word gives a matrix with valid at 0, which location_read_done reports instead of
// showing.
sMatrix reply_to_position() {
  sMatrix m = matrix_create("Robot Pos", nullptr, nullptr, 4, 4);
  const bool adept = robot0_is("Adept");
  if (!adept && !robot0_is("Toshiba")) {
    // Which words carry this make's orientation is not known: a location
    // without its rotation would send the robot to a wrong pose later.
    robot_trace("Rotation Not Known", robot0_type());
    m.valid = 0;
    return m;
  }
  // X, Y, Z, then three Euler angles (Adept) or RZ (Toshiba).
  double v[6] = {};
  // An Adept reply is read from words 2 to 7, a Toshiba reply from words 2 to 5.
  const int count = adept ? 6 : 4;
  for (int i = 0; i < count; i++) {
    if (!reply_number(2 + i, &v[i])) {
      robot_trace("Position Word Invalid", 2 + i);
      m.valid = 0;
      return m;
    }
  }
  m.elements[0][3] = v[0];
  m.elements[1][3] = v[1];
  m.elements[2][3] = v[2];
  // The Adept branch adds the rotation to the place set above. The Toshiba branch replaces the
  // whole matrix, so it passes X, Y and Z again, with RX fixed at 180, RY at 0 and the fourth
  // number as RZ.
  if (adept) matrix_fill_rotation_Euler_ZYZ(&m, v[3], v[4], v[5]);
  else m = matrix_make_transform_from_coords("TX", v[0], v[1], v[2], 180, 0, v[3]);
  return m;
}

// Common end of both ways of reading. An invalid position returns early and leaves
// teach_data.current as it was.
void location_read_done(sMatrix position) {
  trace_robot_matrix("Read", position);
  trace_robot_matrix("Work Frame", read_loc_machine.frame);
  if (!position.valid) {
    show_teach_message(clRed, "Location Not Read");
    return;
  }
  // Starts as the raw position, which is what gets shown if the frame and tool check does not
  // alter it.
  sMatrix location = position;
  check_frame_and_tool(read_loc_machine.frame, read_loc_machine.tool, position, &location);
  show_location_frame_tool(location);
  show_teach_message(clLime, "Location Read OK");
}

// Asks for the mode change through a machine, so the button's caption changes when the reply
// arrives, not at the click.
int toggle_robot_mode() {
  if (robot0_is("Motoman")) return 0;
  std::memset(static_cast<void*>(&stop_robot_machine), 0, sizeof stop_robot_machine);
  return start_robot_machine(&stop_robot_machine, "Stop Robot", stop_robot_step,
                             stop_robot_states, RL_STATES);
}

int teach_move(int move_kind) {
  // A location that was never taught (or was broken by its frame or tool)
  // is no place to send the robot.
  const sMatrix target = teach_data.current.valid ? make_move_target() : sMatrix{};
  // Covers both cases: a current location that is invalid, for which no target is made, and a
  // target that came out invalid.
  if (!target.valid) {
    robot_trace("No Valid Location To Move");
    show_teach_message(clRed, "Location Not Taught");
    return 0;
  }
  return move_robot(sMatrix{}, target, move_kind);
}

// Keeps X, Y and Z and replaces part of the rotation. From RX 178, RY 2, RZ 44, type 0 gives 180,
// 0, 44; type 1 gives 178, 2, 0; type 2 gives 178, 2, 10. The robot does not move: the result
// becomes the current location, for a later move or store.
void align_location(int type) {
  const sMatrix m = get_current_location();
  log_matrix_rotations(m);
  const double x = m.elements[0][3], y = m.elements[1][3], z = m.elements[2][3];
  const double rx = m.elements[0][MATRIX_WORLD_COLUMN], ry = m.elements[1][MATRIX_WORLD_COLUMN],
               rz = m.elements[2][MATRIX_WORLD_COLUMN];
  sMatrix squared;
  if (type == 0) {
    squared = matrix_make_transform_from_coords("Rez", x, y, z, 180, 0, rz);
  } else {
    if (type == 1) {
      dll_tracef("%s =%6.8f", "Old Rot X", rx);
      dll_tracef("%s =%6.8f", "Old Rot Y", ry);
      dll_tracef("%s =%6.8f", "Old Rot Z", rz);
    }
    squared = matrix_make_transform_from_coords("Rez", x, y, z, rx, ry, type == 1 ? 0 : 10);
    log_matrix_rotations(squared);
  }
  // Carries the invalid mark over to the rebuilt matrix, so that aligning cannot turn an untaught
  // location into one teach_move accepts.
  if (!m.valid) squared.valid = 0;
  show_location_frame_tool(squared);
}

// Picks the grip steps for a non-zero argument and the release steps for 0. When the item yields
// no steps it returns 0 and starts nothing.
int start_tool_sequence(int grip) {
  // The sequence belongs to the tool of the location being taught.
  sIO_Sequence sequence{};
  str_set(sequence.path, grip ? "Tool:,Grip_Seq:" : "Tool:,Rele_Seq:", sizeof sequence.path);
  if (!get_sequence_steps(current_location_item, &sequence) || sequence.count <= 0) return 0;
  return start_sequence(SEQUENCE_SET, sequence.count, sequence.steps);
}

void teach_store_location() { send_loc_to_editor(&teach_data.current); }

// Returns only after the message has been up for the one-second wait, so callers do their other
// work first.
void show_teach_message(TColor colour, const char* text) {
  if (!form_tmik) return;
  TPanel* m = form_tmik->Message;
  m->Caption = text;
  m->Color = colour;
  m->Visible = true;
  // Draws the panel at once, so the text is on screen before the wait begins.
  m->Repaint();
  wait_seconds(1);
  m->Visible = false;
}
