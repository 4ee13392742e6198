/*
 * Describes one screen of three panels in static row tables, hands it to the screen engine, and
 * turns button presses into changes of the statistics window. build_history_tab registers the
 * screen and keeps its slot number; presses then arrive at history_tab_event, which changes the
 * window's start, mode or subdivision and calls show_production_stats. The control getters look
 * their control up by panel and row on each call, so they give null before the build and after
 * forget_history_tab. A build after that reuses the panel array and makes a new set of controls.
 */
#include "app/pallet_design/history_tab.h"

#include "app/pallet_design/production_stats.h"
#include "app/screens/control_factory.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

// More slots than the screen needs: build_history_tab fills the first three.
constexpr int HISTORY_PANEL_SLOTS = 10;
constexpr int PANEL_MAIN = 0x40008;
constexpr int PANEL_PAGE = 0x28040008;
// Positions in main_rows, which row_control uses as indexes; they have to follow that table's
// order.
constexpr int ROW_LABEL = 0, ROW_PAGES = 1;

// history_tab_event and window_mode recognise a press by these strings, so a name changed here
// must change there too.
sLangText time_buttons[4] = {{"Hour", "Hour"}, {"Day", "Day"}, {"Week", "Week"}, {"Month", "Month"}};
sLangText subtime_box[1] = {{"subtime", "subtime"}};
sLangText move_buttons[2] = {{"Back", "Back"}, {"Forward", "Forward"}};
sLangText save_button[1] = {{"pf_Save", "pf_Save"}};
sLangText page_captions[2] = {{"ht_Chart", "ht_Chart"}, {"ht_Numbers", "ht_Numbers"}};

sRow_Def main_rows[6] = {
    {"window", CTL_LABEL, 1, 0x48800, 5, 99, nullptr, nullptr, 0},
    {"pages", CTL_PAGE_CONTROL, 1, 0x20048000, 77, 99, nullptr, nullptr, 0},
    {"time", CTL_GLOW_BUTTON, 4, 0x4a000, 8, 16, nullptr, time_buttons, 0},
    {"subtime", CTL_CHECK_BOX, 1, 0x4a000, 8, 16, nullptr, subtime_box, 0},
    {"move", CTL_GLOW_BUTTON, 2, 0x4a002, 8, 16, nullptr, move_buttons, 0},
    {"save", CTL_GLOW_BUTTON, 1, 0x4a000, 8, 15, nullptr, save_button, 0},
};
sRow_Def chart_rows[1] = {{"graph", CTL_CHART, 1, 0x48000, 95, 99, nullptr, nullptr, 0}};
sRow_Def tree_rows[1] = {{"table", CTL_TREE_LIST, 1, 0x48000, 100, 99, nullptr, nullptr, 0}};

// The table's page only traces what happens on it.
long history_table_event(const char* text, long code, sUser*) {
  tracef("%s %s =%ld", "History table", text ? text : "", code);
  return 0;
}

// The number after each row table is its length and must be kept equal to the array's size.
sPanel_Def main_panel = {"", 100, 100, 0, 0, main_rows, 6, history_tab_event};
sPanel_Def chart_panel = {"", 100, 100, 0, 0, chart_rows, 1, history_chart_event};
sPanel_Def tree_panel = {"", 100, 100, 0, 0, tree_rows, 1, history_table_event};

long history_screen_event(const char*, long, sUser*) { return 0; }

sScreen history_screen = {"Historys", nullptr, 3, 0, history_screen_event, "", nullptr};
// -1 while no tab is built; the getters test this, not the panel array, which outlives a forgotten
// tab.
int history_slot = -1;

TControl* row_control(int panel, int row) {
  if (history_slot < 0 || !history_screen.panels) return nullptr;
  TControl** controls = history_screen.panels[panel].row_controls[row];
  return controls ? controls[0] : nullptr;
}

// The date-time a month away, the day of the month kept.
double month_moved(double x, int months) {
  sDate_Words w = decode_date_time(x);
  int month = w.month - 1 + months;
  // With months of -1 or 1, as move_window passes: January back gives month -1, so the year drops
  // by one and the wrap below makes it 11, December. December forward gives 12, so the year rises
  // by one and the month wraps to 0, January.
  int year = w.year + (month < 0 ? -1 : month / 12);
  month = ((month % 12) + 12) % 12;
  w.year = static_cast<uint16_t>(year);
  w.month = static_cast<uint16_t>(month + 1);
  return encode_date_time(w);
}

void move_window(int direction) {
  double start = stats_start;
  switch (stats_mode) {
    case 0:
      if (direction > 0) {
        start += 1.0 / 12;
        tracef("%s =%6.8f", "Forward Time", start);
      } else {
        tracef("%s =%6.8f", "Back Time", start);
      }
      break;
    // Date-times count days, so a day's step is 1 and a week's is 7; a month has no fixed length
    // and goes through the calendar.
    case 1: start += direction; break;
    case 2: start += 7 * direction; break;
    case 3: start = month_moved(start, direction); break;
    default: break;
  }
  set_stats_window_start(start, stats_mode);
  show_production_stats();
}

// The mode of a window-length button, in the order the buttons are tested;
// -1 for another control.
int window_mode(const char* text) {
  const struct {
    const char* name;
    // The mode is the stats_mode value that move_window switches on, not the position in this
    // list.
    int mode;
  } modes[4] = {{"Day", 1}, {"Hour", 0}, {"Week", 2}, {"Month", 3}};
  for (const auto& m : modes)
    if (strings_compare(text, m.name)) return m.mode;
  return -1;
}

}  // namespace

namespace {

constexpr int ROW_SUBTIME = 3;

// The check box and the two pages' captions, in the language now chosen.
void caption_history_texts() {
  if (TControl* box = row_control(0, ROW_SUBTIME)) set_control_text(box, toto("Historys", "subtime").text);
  // The texts are fetched before the loop reads them; a page without a text shows its tag instead.
  toto_list("Pall", page_captions, 2);
  if (auto* pages = dynamic_cast<TPageControl*>(row_control(0, ROW_PAGES))) {
    for (int i = 0; i < 2 && i < pages->PageCount(); i++)
      pages->Pages(i)->Caption = page_captions[i].text ? page_captions[i].text : page_captions[i].tag;
  }
}

}  // namespace

void build_history_tab() {
  if (history_slot >= 0) return;  // built once, for the program's life
  void* storage = nullptr;
  // After forget_history_tab the array is still there with its definitions and flags, so a rebuild
  // skips this part.
  if (!history_screen.panels) {
    check_jelly("Historys", &storage, HISTORY_PANEL_SLOTS, sizeof(sScreen_Panel));
    history_screen.panels = static_cast<sScreen_Panel*>(storage);
    if (!history_screen.panels) return;
    history_screen.panels[0].definition = &main_panel;
    history_screen.panels[0].flags = PANEL_MAIN;
    history_screen.panels[1].definition = &chart_panel;
    history_screen.panels[1].flags = PANEL_PAGE;
    history_screen.panels[2].definition = &tree_panel;
    history_screen.panels[2].flags = PANEL_PAGE;
  }
  const int slot = add_screen(&history_screen);
  // The slot stays -1 on failure, so a later call tries again.
  if (slot < 0) return;
  history_slot = slot;
  trace_number("$$$$XX  History Tab", slot);
  for (int p = 0; p < history_screen.panel_count; p++)
    if (history_screen.panels[p].panel) history_screen.panels[p].panel->Visible = true;
  // The engine captions the glow buttons; the check box and the pages take
  // their texts here, now and again after every change of language.
  add_fresh_text_fn("history texts", caption_history_texts);
  const char* show = get_item_field_value(&Plint_Setup_Application, "Show_History:", 0);
  // Any non-empty value shows the tab, even "0"; an empty or absent one hides it.
  if (TTabSheet* page = history_tab_page()) page->TabVisible = show && show[0];
}

void forget_history_tab() {
  history_slot = -1;
  history_screen.tab_sheet = nullptr;
  for (int p = 0; history_screen.panels && p < history_screen.panel_count; p++) {
    sScreen_Panel& panel = history_screen.panels[p];
    // Keeps just the definition and flags; the other fields become zero, so no pointer to a
    // control of the old window remains.
    panel = sScreen_Panel{panel.definition, panel.flags};
  }
}

long history_tab_event(const char* text, long code, sUser*) {
  // Bit 0x80 of the code marks a press; other events and a null text are ignored.
  if (!(code & 0x80) || !text) return 0;
  trace_pair("Pressed", text);
  if (strings_compare(text, "subtime")) {
    stats_subdivide = !stats_subdivide;
    trace_pair("Flags Changed", text);
    show_production_stats();
  } else if (strings_compare(text, "Back")) {
    move_window(-1);
  } else if (strings_compare(text, "Forward")) {
    move_window(1);
  } else if (int mode = window_mode(text); mode >= 0) {
    // Hour is mode 0, so the condition above tests for at least 0 rather than for non-zero.
    stats_time_now(mode);
    show_production_stats();
  } else if (strings_compare(text, "pf_Save")) {
    save_stats_report();
  }
  return 0;
}

long history_chart_event(const char* text, long code, sUser*) {
  if (code & 0x80) trace_pair("Pressed DG", text);
  return 0;
}

// The casts give null as well when the row holds a control of another class. Each page panel has a
// single row, hence row 0.
TLabel* history_window_label() { return dynamic_cast<TLabel*>(row_control(0, ROW_LABEL)); }
TRChart* history_chart() { return dynamic_cast<TRChart*>(row_control(1, 0)); }
TcxTreeList* history_tree() { return dynamic_cast<TcxTreeList*>(row_control(2, 0)); }
TTabSheet* history_tab_page() { return history_slot < 0 ? nullptr : history_screen.tab_sheet; }
