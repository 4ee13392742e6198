// The generic pick-and-place application at run time: its run screen
// "RunTab" (the job list, pictures, labels, meters and the buttons "Start:",
// "Home:", "Eject:", "Rgo:"), the run states shown on the button row, the
// screen's events, the start-up with its job list and the job selection.
#pragma once

#include <cstdint>

#include "app/screens/screens.h"
#include "shared/chat_viewer.h"
#include "shared/lang_text_record.h"
#include "shared/store_item.h"

// The run screen and its one panel "Pick_and_Place".
extern sScreen RunTab;
extern sPanel_Def generic_run_panel;
// The button row of the panel: "Start:", "Home:", "Eject:", "Rgo:".
constexpr int GENERIC_BUTTON_ROW = 3;
constexpr int GENERIC_BUTTONS = 4;

// The run state last shown on "Start:": 0 none, 1 running ("STOP"),
// 2 stopped ("RUN"), 3 job chosen ("INI:").
extern int32_t generic_status;
// A stopped run continues on "Start:" only while this is non-zero; nothing
// in the program sets it.
extern int32_t pp_continue_allowed;
// The current part: the generic application keeps a second copy of the
// chosen job here.
extern sUser pp_part_item;

// The run stamp of the current run: "Date:", "Time_Start:", "Time_End:",
// "Mana:", "Part:", "Items:", "Shelves:", "generics:" (slots 0 to 7). Kept in
// memory only.
extern sUser generic_run_stamp;
constexpr int RUN_STAMP_FIELDS = 8;

// The engineering menu of the application (15 entries) and its texts of
// the group "X_PICK_PLACE" (9 entries).
constexpr int GENERIC_MENU_ENTRIES = 15;
constexpr int PICK_PLACE_TEXTS = 9;
extern sLayered_Menu generic_app_menu[GENERIC_MENU_ENTRIES];
extern sLangText pick_place_texts[PICK_PLACE_TEXTS];

// Marks "Home:", "Eject:" and "Rgo:" not available while running is
// non-zero, else available; "Start:" is always marked available. Only the
// look changes: the buttons stay enabled.
void set_generic_buttons_enabled(int running);
// Shows status 0 to 3 on "Start:" of panel 0 (text of the group
// "xgeneric", colour, visibility, hint) and remembers it. 0 always.
int32_t show_generic_status(int32_t panel, int32_t status);
int generic_state_running();
int generic_state_stopped();
int generic_state_continue();

// The panel's event callback: a job choice (0x100) or a button press (0x80).
long generic_screen_fn(const char* text, long code, sUser* item);
// Makes the "generics" item of that name (letter case ignored) the current
// job and part and shows "INI:": 1 when found, else 0.
int select_generic_job(const char* name);
