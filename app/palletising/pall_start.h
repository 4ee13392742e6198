// The development menus of the palletising runtime, and the calls of the
// module start-up and the front page into the line files, texts and panel
// controls that are still to come: each does nothing yet.
#pragma once

void register_pall_dev_menus();

// Loads the saved miscellaneous values (Misc_Vars.txt).
void load_misc_vars();
// Translates the palletising texts (messages, buttons, titles).
void refresh_pall_texts();
// Hides the choice boxes of a line that is a shadow slave.
void hide_line_choices(int line);
// Installs the product-list hook of a line's product choice.
void hook_line_product_list(int line);
// Resets the time base of the production statistics.
void reset_stats_now();
