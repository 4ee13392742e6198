#include "app/palletising/pall_start.h"

#include "app/pallet_design/pall_debug_page.h"
#include "app/shell/development_menus.h"

void register_pall_dev_menus() {
  add_menu_items("MGRP_Pall_Stats", {"Done Base", "Done Paper", "Done Box", "Add B+P+B   "});
  add_menu_items("MGRP_Pall_Debug", {"Generate_Jobs"});
  register_rec_menu();
}

void load_misc_vars() {}

void refresh_pall_texts() {}

void reset_stats_now() {}
