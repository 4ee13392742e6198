// The development menus of the palletising runtime, and the calls of the
// module start-up and the front page into the line files and texts that are
// still to come: each does nothing yet.
#pragma once

void register_pall_dev_menus();

// Loads the saved miscellaneous values (Misc_Vars.txt).
void load_misc_vars();
// Translates the palletising texts (messages, buttons, titles).
void refresh_pall_texts();
// Resets the time base of the production statistics.
void reset_stats_now();
