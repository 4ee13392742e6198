// Run states of the tray pick-and-place application, held as the mode of the
// front page's Start button, and the front page's events. Window thread only.
#pragma once

#include "shared/store_item.h"

// The Start button's mode per panel of the front page (it has one): 0 none,
// 1 running ("STOP"), 2 stopped ("RUN"), 3 batch chosen ("INI:").
constexpr int TRAY_PANELS = 1;
extern int tray_start_mode[TRAY_PANELS];
// The mode captions, tags of the language group "xtray", by mode.
constexpr int TRAY_START_MODES = 4;
constexpr int TRAY_START_CAPTION_SIZE = 450;
extern char tray_start_captions[TRAY_START_MODES][TRAY_START_CAPTION_SIZE];

// The button row's look: "Start:" available; "Home:" and "Eject:" available
// only while not running; a later button follows the last of those made.
// Only the look changes. Nothing changes while the front page is not the
// first screen opened.
void set_tray_buttons_for_run(int running);
// Shows the mode on the Start button of the panel (caption and hint of its
// "xtray" text, yellow in mode 1, else blue, hidden in mode 0) and stores
// it; a panel other than 0, a mode outside 0 to 3 or a missing button change
// nothing. 0 always.
int set_tray_start_mode(int panel, int mode);

int tray_run();
int tray_stop();
int tray_continue();

// The front panel's callback: a batch choice (0x100) or a button press
// (0x80) with the button's tag.
long tray_gui_loop(const char* text, long code, sUser* item);
