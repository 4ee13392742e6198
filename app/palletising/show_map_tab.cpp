/*
 * Keeps one panel of controls in step with the robots, the lines and the graphics item's tables.
 * The build sets how many controls a row has and adds the screen, the fill places and styles them,
 * and the refresh then changes only texts, colours, values and the buttons' visibility. Controls
 * are found by row and index, and an index made of line, table length and table position ties a
 * control to its line. What a line or robot reports comes through the hooks. The first refresh
 * with the tab in front does the fill, so states show from the second run on.
 */
#include "app/palletising/show_map_tab.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/palletising/drop_procedure.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/pall_groups.h"
#include "app/plant_io/telegram_link.h"
#include "app/robot/item_locations.h"
#include "app/robot/robot_cell_items.h"
#include "app/screens/charts.h"
#include "app/screens/control_placement.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/front.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// Zero means that the map has not been filled yet. The count's parity also chooses the blink
// colour.
int show_map_runs = 0;

namespace {

// Also the size of the placement array in place_robot_columns, which relies on robots_shown
// keeping to this limit.
constexpr int MAX_MAP_ROBOTS = 10;
// A TColor holds red in its lowest byte and blue in its third: 0xFFFF is red with green, so
// yellow, and 16711680 is 0xFF0000, so blue.
constexpr TColor AQUA = 0xFFFF00, YELLOW = 0xFFFF, RED = 255, GREEN = 32768, BLUE = 16711680;
constexpr TColor ORANGE = 42495, LIGHT_GREEN = 9498256, COLUMN = 2763429, MAROON = 0x000080;
constexpr int ROW_FLAGS = 0x48000;

// The graphics item's tables and their kinds.
enum Info_Kind { INFO_PRODUCT, INFO_WARNING, INFO_SOURCED, INFO_PALLET_ID, INFO_ACTIVE };
// The values are positions in comm_texts, so both lists have to keep the same order:
// COMM_ROBOT_FAULT is 4 and picks "Takkala Robot".
enum Comm_Text { COMM_TIKKSHORET, COMM_OFF, COMM_NONE, COMM_OK, COMM_ROBOT_FAULT, COMM_ACTIVE, COMM_INACTIVE };

#define TEXT(t) {t, t, nullptr, nullptr, 0, {}}
sLangText warning_texts[2] = {TEXT("OK"), TEXT("Dropped_Box")};
sLangText alarm_texts[2] = {TEXT(""), TEXT("Gripper Alarm")};
sLangText comm_texts[7] = {TEXT("Tikkshoret"),    TEXT("Tikkshoret - Off"), TEXT("No Tikkshoret"),
                           TEXT("Tikkshoret OK"), TEXT("Takkala Robot"),    TEXT("line_active"),
                           TEXT("line_inactive")};
// The position is the kind number used in "Line_Numbers:" and has to agree with the counters array
// in refresh_lines: kind 2 is the incoming boxes in both.
sLangText counter_texts[4] = {TEXT("Boxs_On_Line"), TEXT("Pallet"), TEXT("Boxs_Incoming"),
                              TEXT("Boxs_Buffered")};
sLangText button_texts[1] = {TEXT("Handle_Alarm")};
#undef TEXT

// The entries stand in the order of Show_Map_Row, because show_map_control uses that enum as the
// index. The control counts, and the widths of the robot and chart rows, are set by
// build_show_map_tab.
sRow_Def map_rows[MAP_ROWS] = {
    {"Robots", CTL_PANEL, 0, ROW_FLAGS, 100, 100, nullptr, nullptr, 0},
    {"Segments", CTL_PANEL, 0, ROW_FLAGS, 90, 100, nullptr, nullptr, 0},
    {"Lines", CTL_PANEL, 0, ROW_FLAGS, 90, 100, nullptr, nullptr, 0},
    {"Charts", CTL_FLOW_CHART, 0, ROW_FLAGS, 90, 100, nullptr, nullptr, 0},
    {"Names", CTL_LABEL, 0, ROW_FLAGS, 10, 10, nullptr, nullptr, 0},
    {"Comms", CTL_LABEL, 0, ROW_FLAGS, 10, 10, nullptr, nullptr, 0},
    {"Alarms", CTL_LABEL, 0, ROW_FLAGS, 10, 10, nullptr, nullptr, 0},
    {"Counters", CTL_NUM_LABEL, 0, 0x10c000, 2.5, 10, nullptr, nullptr, 0},
    {"Infos", CTL_LABEL, 0, ROW_FLAGS, 10, 10, nullptr, nullptr, 0},
    {"Buttons", CTL_GLOW_BUTTON, 0, 0x10a000, 2, 30, nullptr, nullptr, 0},
};

// The button is known by the number its text begins with, so "1" traces "print ". A null text
// becomes -1 and traces nothing.
long show_map_screen_event(const char* text, long code, sUser*) {
  if (code != GUI_BUTTON) return 0;
  const char* words[3] = {"Update", "print ", "Save To File"};
  const int button = text ? std::atoi(text) : -1;
  if (button >= 0 && button < 3) tracef("%s", words[button]);
  return 0;
}

sPanel_Def map_panel_def = {"", 100, 100, 0, 0, map_rows, MAP_ROWS, show_map_event};
sScreen_Panel map_panels[10] = {};

// What the owners answer, or nothing when they did not register.
int line_mode(int line) { return hook_value(show_map_hooks.line_mode, "line_mode", 0, line); }

// With 12 robot items the first 10 are shown; the loops over robots in this tab take their end
// from here.
int robots_shown() { return std::min(num_robot_items, MAX_MAP_ROBOTS); }

// A null text counts as off, so a setting that is not there needs no test by the caller.
bool switched_on(const char* text) {
  return text && (strings_compare(text, "Yes") || strings_compare(text, "On") ||
                  strings_compare(text, "True"));
}

bool mirrored() { return switched_on(get_item_field_value(&pall_graphics_item, "Display_Right_To_Left:", 0)); }

// The kinds of the rows of a graphics table (the number of each row's first cell).
int table_kinds(const char* key, int* kinds, int most) {
  // A field that is not found, or a table without data, counts as 0 rows and gives a result of 0.
  const int field = find_item_field(&pall_graphics_item, key);
  s1P* table = field >= 0 ? item_slot(&pall_graphics_item, field) : nullptr;
  const int rows = table && table->blines.data ? num_in_buffer(&table->blines) : 0;
  int n = 0;
  // Rows beyond the limit are left out. A row that cannot be fetched is skipped and the later
  // kinds move up, so a kind's position can be lower than its row number.
  for (int r = 0; r < rows && n < most; r++)
    if (const auto* row = static_cast<const sBLine*>(position_in_buffer(&table->blines, r)))
      kinds[n++] = std::atoi(bline_cell(row, 0));
  return n;
}

// Bounds the kind lists here and, three times over, the placement array of place_line_controls.
constexpr int MAX_TABLE_ROWS = 20;
struct Tables {
  int info[MAX_TABLE_ROWS], numbers[MAX_TABLE_ROWS], buttons[MAX_TABLE_ROWS];
  int n, i, b;
};
// Reads the graphics item anew at each call. The index formula only holds while the tables have as
// many rows as when build_show_map_tab sized the control rows.
Tables tables() {
  Tables t{};
  t.n = table_kinds("Line_Information:", t.info, MAX_TABLE_ROWS);
  t.i = table_kinds("Line_Numbers:", t.numbers, MAX_TABLE_ROWS);
  t.b = table_kinds("Line_Buttons:", t.buttons, MAX_TABLE_ROWS);
  return t;
}

// Gives null when the control does not exist or is of another class, so callers test the result
// before they use it.
template <class T>
T* control(int row, int index) {
  return dynamic_cast<T*>(show_map_control(row, index));
}

// A null control is ignored, which lets callers pass on what show_map_control gave them without a
// test.
void set_text(TControl* c, const char* text, TColor colour) {
  if (!c) return;
  set_control_text(c, text);
  c->Color = colour;
}

// A missing item or field becomes an empty text, so comparing and copying do not have to deal with
// null.
const char* field_of(sUser* item, const char* key) {
  const char* value = item ? get_item_field_value(item, key, 0) : nullptr;
  return value ? value : "";
}

bool online() { return strings_compare(field_of(&Plint_Setup, "Online:"), "On"); }

// The communication label is touched only where the robot has a "Communication_Robot" variable.
// The alarm label is set for each robot shown: 0 clears it, 1 is the gripper alarm and any other
// value is shown as a robot fault.
void refresh_robots(TColor blink) {
  for (int r = 0; r < robots_shown(); r++) {
    if (sVar* comm = get_pnt_variable("Communication_Robot", r)) {
      TControl* label = show_map_control(MAP_ROW_COMMS, r);
      // With the link switched off only the text changes; the label keeps the colour it had.
      if (!online())
        set_control_text(label, comm_texts[COMM_OFF].text);
      else if (comm->value != 0)
        set_text(label, comm_texts[COMM_OK].text, GREEN);
      else
        set_text(label, comm_texts[COMM_NONE].text, blink);
    }
    // The default of 0 makes a hook that nobody set read as no alarm.
    const int alarm = hook_value(show_map_hooks.robot_alarm, "robot_alarm", 0, r);
    TControl* label = show_map_control(MAP_ROW_ALARMS, r);
    if (alarm == 0)
      set_text(label, "", GREEN);
    else if (alarm == 1)
      set_text(label, alarm_texts[1].text, blink);
    else
      set_text(label, comm_texts[COMM_ROBOT_FAULT].text, blink);
    // draw_robot_lines_chart sets the flag to 1 only after it has updated the chart. A chart it
    // had to give up on keeps its 0 and is tried again at the next run.
    if (robot_map_fresh[r] == 0) draw_robot_lines_chart(r);
  }
}

// Goes through the three tables for each line. A kind number without a case here leaves its
// control untouched, so a new kind in the graphics item needs code in this function and often in
// fill_show_map too.
void refresh_lines(TColor blink) {
  const Tables t = tables();
  for (int line = 0; line < pall_line_count(); line++) {
    // Asked once per line, so that the warning label and the alarm button of a line show the same
    // state within a run.
    const int warning = hook_value(show_map_hooks.line_warning, "line_warning", 0, line);
    for (int k = 0; k < t.n; k++) {
      TControl* label = show_map_control(MAP_ROW_INFOS, line * t.n + k);
      switch (t.info[k]) {
        case INFO_PRODUCT: set_control_text(label, pall_line_dogs[line].product_name); break;
        // 0 empties the label and 1 names the dropped box. With any other value the text stays as
        // it is and only the colour blinks.
        case INFO_WARNING:
          if (warning == 0)
            set_text(label, "", ORANGE);
          else if (warning == 1)
            set_text(label, warning_texts[1].text, blink);
          else if (label)
            label->Color = blink;
          break;
        case INFO_SOURCED: set_control_text(label, hook_value(show_map_hooks.sourced_from, "sourced_from", "", line)); break;
        case INFO_PALLET_ID: set_control_text(label, hook_value(show_map_hooks.pallet_id, "pallet_id", "", line)); break;
        case INFO_ACTIVE:
          if (line_mode(line) == 1)
            set_text(label, comm_texts[COMM_ACTIVE].text, LIGHT_GREEN);
          else
            set_text(label, comm_texts[COMM_INACTIVE].text, RED);
          break;
        default: break;
      }
    }
    // The button of kind 0 can be seen only while the line has a warning, whatever the warning's
    // value.
    for (int k = 0; k < t.b; k++)
      if (t.buttons[k] == 0)
        if (TControl* button = show_map_control(MAP_ROW_BUTTONS, line * t.b + k))
          button->Visible = warning != 0;
    // Filled from the hooks at each pass, so a hook registered after the tab was built is used
    // from the next run. Both arrays are indexed by kind, and the range test below protects them
    // from other numbers in the table.
    int (*const counters[4])(int) = {show_map_hooks.boxes_on_line, show_map_hooks.pallet,
                                      show_map_hooks.boxes_incoming, show_map_hooks.boxes_buffered};
    static const char* const counter_names[4] = {"boxes_on_line", "pallet", "boxes_incoming", "boxes_buffered"};
    for (int k = 0; k < t.i; k++)
      if (t.numbers[k] >= 0 && t.numbers[k] < 4)
        if (TNumLab* counter = control<TNumLab>(MAP_ROW_COUNTERS, line * t.i + k)) {
          counter->Value = hook_value(counters[t.numbers[k]], counter_names[t.numbers[k]], 0, line);
          counter->Repaint();
        }
  }
}

}  // namespace

sScreen show_map_screen = {"Show_Map", map_panels, 1, 1, show_map_screen_event, "", nullptr};
sShow_Map_Hooks show_map_hooks = {};

// An index is checked against the row's count and not against the array itself, so the counts must
// describe the controls that were built. The row's array may still be null before the screen
// exists.
TControl* show_map_control(int row, int index) {
  if (row < 0 || row >= MAP_ROWS || index < 0 || index >= map_rows[row].count) return nullptr;
  TControl** controls = map_panels[0].row_controls[row];
  return controls ? controls[index] : nullptr;
}

// Clearing tab_sheet lets build_show_map_tab run again, and the zero run count makes the first
// refresh fill the new map. The control pointers are dropped here without deleting the controls.
void forget_show_map_tab() {
  show_map_screen.tab_sheet = nullptr;
  map_panels[0] = sScreen_Panel{};
  show_map_runs = 0;
}

void build_show_map_tab() {
  // Built once: the tab and its task stay for the run.
  if (show_map_screen.tab_sheet) return;
  const int robots = robots_shown(), lines = pall_line_count();
  const Tables t = tables();
  // In the order of Show_Map_Row, where the counters come before the infos. With 4 lines and 3
  // rows in "Line_Numbers:" the counter row gets 12 controls.
  const int counts[MAP_ROWS] = {robots, lines, lines, robots, robots, robots, robots,
                                lines * t.i, lines * t.n, lines * t.b};
  // Has to happen before add_screen, since the panel definition handed over with the screen points
  // at map_rows.
  for (int r = 0; r < MAP_ROWS; r++) map_rows[r].count = counts[r];
  // Guards the division; four robots get columns and charts of 25 percent.
  if (robots > 0) {
    map_rows[MAP_ROW_ROBOTS].width_percent = 100.0 / robots;
    map_rows[MAP_ROW_CHARTS].width_percent = 100.0 / robots;
  }
  tracef("%s:%d:%d", "Show Nums", lines, t.i);
  map_panels[0].definition = &map_panel_def;
  map_panels[0].flags = LAY_PCT_AREA | LAY_FIXED;
  const int slot = add_screen(&show_map_screen);
  if (slot >= 0) {
    tracef("%s =%d", "$$$$XX  Show_Map Tab", slot);
    if (show_map_screen.tab_sheet) {
      show_map_screen.tab_sheet->TabVisible = true;
      // "Communication", in Hebrew where the language has no text.
      caption_screen_tab(&show_map_screen, "תקשורת");
    }
  }
  fill_line_heads();
  translate_map_texts();
  // The screen engine's every arrangement (a new window size, a language
  // change, "Adjust") gives its panels their plain look again and knows
  // nothing of the map's own placement: a map once filled is filled again,
  // and its flow charts drawn again (their boxes are placed in pixels of the
  // chart's size, from the side the reading direction begins at).
  add_placement_fn([] {
    // A map that was not filled yet is left alone: the first refresh will fill it.
    if (show_map_runs == 0) return;
    fill_line_heads();
    translate_map_texts();
    fill_show_map();
    // fill_show_map sets only the colour and visibility of the charts, so their boxes and links
    // have to be drawn separately.
    for (int r = 0; r < robots_shown(); r++) draw_robot_lines_chart(r);
  });
  // The map is filled as soon as its tab comes in front the first time, not
  // a second later by the task: until then it shows its bare panels.
  add_page_change_fn([] {
    // refresh_show_map checks itself that this tab is the one in front, so a change to another
    // page does nothing. Once the map is filled, the task alone advances the run count.
    if (show_map_runs == 0) refresh_show_map();
  });
  register_plant_task("pr_Show_Map", 1000, refresh_show_map);
}

void fill_line_heads() {
  for (int line = 0; line < pall_line_count(); line++) {
    sUser* item = get_pall_line(line);
    const struct {
      int row;
      TColor colour;
      const char* key;
    } heads[] = {{MAP_ROW_SEGMENTS, AQUA, "input_segment_title:"}, {MAP_ROW_LINES, YELLOW, "Line_Title:"}};
    for (const auto& h : heads) {
      TPanel* panel = control<TPanel>(h.row, line);
      if (!panel) continue;
      panel->Font.Size = 14;
      panel->Color = h.colour;
      // A line without its item gets only the font size and colour; title and raised edge need the
      // item.
      if (!item) continue;
      if (h.row == MAP_ROW_LINES) panel->Visible = true;
      set_control_text(panel, field_of(item, h.key));
      panel->BevelOuter = bvRaised;
    }
  }
}

// The texts point into the language table: translated again after a change.
void translate_map_texts() {
  // The numbers are the lengths of the arrays; a text added to one of them needs its number raised
  // here as well.
  toto_list("MAP_INFO", warning_texts, 2);
  toto_list("MAP_INFO", alarm_texts, 2);
  toto_list("MAP_INFO", comm_texts, 7);
  toto_list("MAP_INFO", counter_texts, 4);
  toto_list("MAP_INFO", button_texts, 1);
}

void place_robot_columns() {
  const int robots = robots_shown();
  // Without robots there is nothing to place, and the width below would divide by zero.
  if (robots <= 0) return;
  sControl_Place entries[MAX_MAP_ROBOTS] = {};
  const float width = 100.0f / robots;
  for (int i = 0; i < robots; i++) {
    // With four robots the width is 25, so robot 0 starts at 0 percent, or at 75 when the item
    // asks for right to left.
    const int place = mirrored() ? robots - 1 - i : i;
    entries[i] = {MAP_ROW_ROBOTS, i, place * width, 0, width, 100, nullptr, 0, 0, nullptr};
  }
  place_panel_controls(0, nullptr, &map_panels[0], entries, robots);
}

// Divides a robot's column by height, in percent: name from 0, communication from 5, alarm from
// 10, input segments from 20, chart from 30 and line panels from 50 to the bottom. The chart lies
// between segments and lines because its links join the two.
void place_robot_lines(int robot) {
  TPanel* column = control<TPanel>(MAP_ROW_ROBOTS, robot);
  if (!column) return;
  // Lines over the limit are not placed. That keeps the array large enough: three labels, the
  // chart and two panels for each line.
  const int c = std::min(robot_line_count[robot], MAX_LINES_PER_ROBOT);
  sControl_Place entries[4 + 2 * MAX_LINES_PER_ROBOT] = {};
  int n = 0;
  // The name sits on top of the column; its font follows the column's height
  // until the fill sets it.
  entries[n++] = {MAP_ROW_ROBOT_NAMES, robot, 0, 0, 100, 10, nullptr, 2, PLACE_ALIGN_TOP, nullptr};
  entries[n++] = {MAP_ROW_COMMS, robot, 0, 5, 100, 5, nullptr, 2, 0, nullptr};
  entries[n++] = {MAP_ROW_ALARMS, robot, 0, 10, 100, 5, nullptr, 2, 0, nullptr};
  entries[n++] = {MAP_ROW_CHARTS, robot, 0, 30, 100, 20, nullptr, 2, 0, nullptr};
  int earlier = 0;
  for (int r = 0; r < robot; r++) earlier += robot_line_count[r];
  for (int j = 0; j < c; j++) {
    const int line = robot_lines[robot][j];
    // Of three lines the first stands at 0 percent, or mirrored in slot 2 at about 66.7. Segment
    // and line panel share the slot, so they stay above one another.
    const int b = mirrored() ? c - 1 - j : j;
    const float width = 100.0f / c;
    entries[n++] = {MAP_ROW_SEGMENTS, line, b * width, 20, width, 10, nullptr, 0, 0, nullptr};
    entries[n++] = {MAP_ROW_LINES, line, b * width, 50, width, 50, nullptr, 0, 0, nullptr};
  }
  tracef("%s %d %d %d", " Robot Lines ", robot, earlier, c);
  place_panel_controls(0, column, &map_panels[0], entries, n);
}

// Stacks the line's controls from the top in steps of 11 percent, infos first, then counters, then
// buttons. The position runs on through all three groups: after 3 infos and 4 counters the first
// button is at 77 percent. Nine controls take up 99 percent.
void place_line_controls(int line) {
  TPanel* panel = control<TPanel>(MAP_ROW_LINES, line);
  if (!panel) return;
  const Tables t = tables();
  sControl_Place entries[3 * MAX_TABLE_ROWS] = {};
  int n = 0;
  const struct {
    int row, count;
  } runs[] = {{MAP_ROW_INFOS, t.n}, {MAP_ROW_COUNTERS, t.i}, {MAP_ROW_BUTTONS, t.b}};
  for (const auto& run : runs)
    for (int k = 0; k < run.count; k++, n++)
      entries[n] = {run.row, line * run.count + k, 0, 11.0f * n, 100, 11, nullptr, 0, 0, nullptr};
  place_panel_controls(0, panel, &map_panels[0], entries, n);
}

// Works from the outside in: the lines of each robot, the columns, what stands in a column, and
// last the controls in the line panels. The labels get starting texts and colours that stay until
// the next run of refresh_show_map writes the real states.
void fill_show_map() {
  build_line_robot_table();
  place_robot_columns();
  const bool rtl = is_rtl_language(&Plint_Lang);
  for (int r = 0; r < robots_shown(); r++) {
    place_robot_lines(r);
    if (TPanel* column = control<TPanel>(MAP_ROW_ROBOTS, r)) {
      set_control_text(column, "");
      column->Color = COLUMN;
    }
    const struct {
      int row, size;
      TColor colour;
      const char* text;
    } labels[] = {{MAP_ROW_ROBOT_NAMES, 14, RED, field_of(&robot_items[r], "Robot_Title:")},
                  {MAP_ROW_COMMS, 12, GREEN, comm_texts[COMM_TIKKSHORET].text},
                  {MAP_ROW_ALARMS, 12, BLUE, "?"}};
    for (const auto& l : labels)
      if (TLabel* label = control<TLabel>(l.row, r)) {
        // The name stands at the top of its place, whose lower half the
        // state label below covers.
        if (l.row == MAP_ROW_ROBOT_NAMES) label->Layout = tlTop;
        label->Font.Size = l.size;
        label->Visible = true;
        // A transparent label would not paint its Color, and the states are shown by that colour.
        label->Transparent = false;
        set_text(label, l.text, l.colour);
      }
    if (TdxFlowChart* chart = control<TdxFlowChart>(MAP_ROW_CHARTS, r)) {
      chart->Color = MAROON;
      chart->Visible = true;
    }
  }
  const Tables t = tables();
  for (int line = 0; line < pall_line_count(); line++) {
    place_line_controls(line);
    for (int k = 0; k < t.n; k++)
      if (TLabel* label = control<TLabel>(MAP_ROW_INFOS, line * t.n + k)) {
        label->Font.Size = 14;
        label->Visible = true;
        label->Transparent = false;
        label->Font.Color = clBlack;
        set_text(label, "", ORANGE);
      }
    for (int k = 0; k < t.i; k++) {
      TNumLab* counter = control<TNumLab>(MAP_ROW_COUNTERS, line * t.i + k);
      // A kind outside 0 to 3 has no caption; refresh_lines passes over its value in the same way.
      if (!counter || t.numbers[k] < 0 || t.numbers[k] > 3) continue;
      const char* caption = counter_texts[t.numbers[k]].text;
      // The caption stands on the side where reading begins, and the other side is emptied so that
      // a change of language leaves no old caption behind.
      counter->RightText = String(rtl ? caption : "");
      counter->LeftText = String(rtl ? "" : caption);
      counter->Font.Size = 10;
      // Uses the width the counter has after place_line_controls, so this must come later. A
      // counter 120 wide keeps 60 for its caption; the space on the left is 60 as well, or 0 when
      // read from right to left.
      counter->LabelWidth = counter->Width / 2;
      counter->LeftSpace = rtl ? 0 : counter->Width / 2;
      counter->LeftTextAlignment = rtl ? taRightJustify : taLeftJustify;
      counter->RightTextAlignment = rtl ? taRightJustify : taLeftJustify;
      counter->ColorOutBakG = ORANGE;
      counter->Precision = 0;
    }
    for (int k = 0; k < t.b; k++)
      if (t.buttons[k] == 0)
        if (TControl* button = show_map_control(MAP_ROW_BUTTONS, line * t.b + k))
          button->Caption = String(button_texts[0].text);
  }
}

// Does nothing unless the tab is the active page, so the run count and the blinking stand still
// while another tab is in front.
int refresh_show_map() {
  if (!front || !show_map_screen.tab_sheet || front->Atabs->ActivePage() != show_map_screen.tab_sheet)
    return 0;
  // Taken before the count goes up: the second run sees 1 and gets red, the third sees 2 and gets
  // yellow.
  const TColor blink = show_map_runs % 2 ? RED : YELLOW;
  show_map_runs++;
  if (show_map_runs == 1) {
    // The window may have been placed again since the tab was built.
    fill_line_heads();
    fill_show_map();
    return 0;
  }
  refresh_robots(blink);
  refresh_lines(blink);
  return 0;
}

// Draws two boxes per line, the input segment above and the line below, and a link from the
// segment that feeds an active line. It reads the robot's line list, so that list must have been
// built before.
void draw_robot_lines_chart(int robot) {
  if (robot < 0 || robot >= MAX_ROBOTS) return;
  const int c = std::min(robot_line_count[robot], MAX_LINES_PER_ROBOT);
  if (c <= 0) return;
  tracef("%s =%d =%d", " Obs etc", 2 * c, c);
  // Whole numbers in percent of the chart: four lines give steps of 25, boxes 20 wide and 26 high.
  const int d = 100 / c, g = d * 4 / 5, height = 33 * 4 / 5;
  sFlow_Item items[2 * MAX_LINES_PER_ROBOT] = {};
  sFlow_Link links[MAX_LINES_PER_ROBOT] = {};
  int link_count = 0;
  for (int i = 0; i < c; i++) {
    const int line = robot_lines[robot][i];
    sUser* item = get_pall_line(line);
    // One line without its item gives up the whole chart before it is touched.
    if (item == nullptr) return;
    // The line's columns stand mirrored by the item's setting and again by
    // a language read right to left (the panels' placement mirrors them);
    // the chart's boxes are drawn from the chart's left edge, so they take
    // the same turn to stay over their own line's column.
    int x = g / 2 + d * i + 3;
    // With four lines x is 13, 38, 63 and 88, and turned it is 84, 59, 34 and 9. When the setting
    // and the language both mirror, the two turns cancel out and x stays.
    if (mirrored() != is_rtl_language(&Plint_Lang)) x = 97 - x;
    // Segments take the even places and line boxes the odd ones; the links below name their ends
    // by these places.
    sFlow_Item& segment = items[2 * i];
    segment = {x, 16, g, height, static_cast<int32_t>(AQUA), 3, {}, {}, 0};
    str_set(segment.text, field_of(item, "input_segment_title:"), sizeof segment.text);
    str_set(segment.text2, segment.text, sizeof segment.text2);
    sFlow_Item& box = items[2 * i + 1];
    box = {x, 82, g, height, static_cast<int32_t>(YELLOW), 3, {}, {}, 0};
    str_set(box.text, field_of(item, "Line_Title:"), sizeof box.text);
    // Links need an active line and a known source whose slot is on the chart. A source in slot 2
    // that feeds the line in slot 0 joins item 4 to item 1.
    const int source = source_to_pall_line(line);
    if (line_mode(line) == 1 && source >= 0 && source < MAX_PALL_LINES &&
        line_robot_slot[source] >= 0 && line_robot_slot[source] < c)
      links[link_count++] = {2 * line_robot_slot[source], 2 * i + 1, 10, 2, 0xFFFF, 5};
  }
  TdxFlowChart* chart = control<TdxFlowChart>(MAP_ROW_CHARTS, robot);
  if (!chart) return;
  const sFlow_Look look{0};
  update_flow_chart(chart, FLOW_REBUILD, &look, items, 2 * c, links, link_count);
  robot_map_fresh[robot] = 1;
}

// GUI_BUTTON is tested as a bit here, so other bits may be set in the code. The event's group
// index is the row of the pressed control, and only the button row is acted on.
long show_map_event(const char* name, long code, sUser* event) {
  if (!(code & GUI_BUTTON)) return 0;
  tracef("%s %s", "Pressed", name ? name : "");
  if (!event || event->group_index != MAP_ROW_BUTTONS) return 0;
  tracef("%s", "Flex_buts");
  const Tables t = tables();
  // Without button rows the division below would be by zero.
  if (t.b <= 0) return 0;
  const int line = event->event_index / t.b, k = event->event_index % t.b;
  if (t.buttons[k] == 0) {
    tracef("%s", "Dropped Procedure");
    hook_call(show_map_hooks.drop_procedure, "drop_procedure", line);
  }
  return 0;
}
