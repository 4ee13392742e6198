// The tray pick-and-place application's front page "RunTab" (one panel
// "Pick_and_Place": the batch list, two pictures, two labels, six meters and
// the buttons "Start:", "Home:", "Eject:", "Rgo:"), its start-up with the
// list of the batches within their limits, and the choice of a batch with
// its part, tool, tray and meters.
#pragma once

#include "app/pick_place/generic_run.h"
#include "app/screens/screens.h"
#include "shared/chat_viewer.h"
#include "shared/lang_text_record.h"
#include "shared/store_item.h"

extern sScreen tray_screen;
extern sPanel_Def tray_front_panel;
constexpr int TRAY_ROWS = 4;
constexpr int TRAY_PICTURE_ROW = 0, TRAY_LABEL_ROW = 1, TRAY_METER_ROW = 2, TRAY_BUTTON_ROW = 3;
constexpr int TRAY_PICTURES = 2, TRAY_LABELS = 2, TRAY_METERS = 6, TRAY_BUTTONS = 4;
extern sRow_Def tray_front_rows[TRAY_ROWS];
extern sLangText tray_button_captions[TRAY_BUTTONS];

// The Start entry's default caption, which the start-up rewrites with the
// first three characters of the text of "Button INIT+ON+OFF": room for three
// UTF-8 characters of up to four bytes each and the terminator.
constexpr int TRAY_START_CHARACTERS = 3;
constexpr int TRAY_START_TEXT_SIZE = 4 * TRAY_START_CHARACTERS + 1;
extern char tray_start_text[TRAY_START_TEXT_SIZE];

// The texts of the group "X_PICK_PLACE": the same nine tags as the generic
// application's, one table.
extern sLangText (&tray_pp_texts)[PICK_PLACE_TEXTS];

// The engineering menu (14 entries; the batches are not in it).
constexpr int TRAY_MENU_ENTRIES = 14;
extern sLayered_Menu tray_app_menu[TRAY_MENU_ENTRIES];

// The current tray: the "trays" item that the current part's "Tray:" names.
extern sUser pp_tray_item;

// The trace tag of the line that names the chosen batch's tray.
constexpr const char* TRAY_TRACE_TAG = "TRAY";

// Copies at most n whole UTF-8 characters of the text into out (size bytes
// with its terminator; fewer characters where they do not fit).
void copy_first_characters(char* out, int size, const char* text, int n);

// Whether the batch is listed: both counts under their limits (a limit of 0
// is none); traces its name, limits and counts and the limit it reached.
bool tray_batch_within_limits(sUser* batch);

// Makes the "Batch" item of that name (letter case ignored) current with its
// part and the part's tray, shows the part's and tool's names and pictures,
// sets up the meters and readies "Start:" for initialising: 1 when the batch
// exists, else 0 ("Start:" shows "INI:" either way).
int select_tray_batch(const char* name);
