// Line switching and the external product selection. The "Pall_Switch"
// item that the application's "Diversion:" names says which line takes the
// things of a source conveyor ("Switch:", possibly only while a variable is
// non-zero) and which lines shadow a master line ("Shadows:"); without that
// item every look-up answers as if nothing were switched. The
// "External_Selection" panel of the front page switches the external
// product-selection program on and off; while it is on, the lines' own
// product choices are hidden.
#pragma once

#include "shared/store_item.h"

struct sScreen_Panel;

// The things a switching row stands for ("Thing:" of both tables).
constexpr int SWITCH_THING_WOOD = 0;
constexpr int SWITCH_THING_PAPER = 1;
constexpr int SWITCH_THING_PRODUCT = 2;

// The line a source (or a slave line) is recognised as for the thing: the
// "Shadows:" rows map a slave to its master in row order (a later row sees
// the changed line), then the last enabled "Switch:" row of that thing and
// conveyor gives its line; the source itself without a switching item.
int recognised_source_line(int source, int thing);
// The line item of that line, or null.
// Also known as `get_diverted_pall_line`.
sUser* recognised_source_line_item(int source, int thing);
// True with the slave of the first "Shadows:" row whose master is the line
// (the thing is not looked at); false without one or without switching.
// Also known as `get_slave_line`.
bool find_shadow_slave(int line, int* slave);
// True when some "Shadows:" row has the line as its slave.
bool is_shadow_slave(int line);

// The group callbacks of "Pall_Switch" (menu query by the set-up's
// "Use_Line_Switching:", the lists of lines, conveyors and variables) and
// of "external_selections" (0 for every event).
long Pall_Switch_Gui_FN(const char* text, long code, sUser* item);
long external_selections_Gui_FN(const char* text, long code, sUser* item);

// The "External_Selection" panel's events: white for the colour query;
// the press of its on/off button (row 0, button 0) toggles
// external_program_active, saves Misc_Vars.txt and applies it to the
// lines. 0.
long external_selection_panel_event(const char* text, long code, sUser* event);
// With an external selection configured: every line's choices shown when
// the line is not active (the line display hides them while the external
// program chooses), then the on/off state on the panel's button.
void apply_line_activity();
// "מופעל" (on) or "מופסק" (off) on the on/off button of the first area's
// "External_Selection" panel; nothing without that panel.
void show_external_program_state();
// The contents of an area's "External_Selection" panel once its page is
// built: the on/off state on the first area's button.
void fill_external_selection_panel(int area, sScreen_Panel* panel);

// The grid of the first area's "External_Selection" panel, where the
// external selection shows its codes; null without that panel.
class TStringGrid* external_selection_grid();
