#include "app/store/store_menus.h"

#include "app/shell/development_menus.h"
#include "app/store/app_generator_window.h"

void development_backup() { add_menu_items("MGRP_BACKUP", {}); }

void register_new_app_menu() { add_menu_items("New App Option", {"Open"}, show_app_generator); }

void development_any_data() { add_menu_items("ANY_DATA", {"ANY_DATA", "NEW setup"}); }

void development_sidur_list() { add_menu_items("SAVE_SIDUR_LIST", {"SAVE"}); }

void development_pall_app() { add_menu_items("Pall Lines Copy", {"Edit Lines"}); }
