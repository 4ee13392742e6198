/*
 * Each function adds one menu with a single entry and passes its handler without calling it, so
 * registering opens no window and exports nothing.
 */
#include "app/store/store_menus.h"

#include "app/shell/development_menus.h"
#include "app/store/app_generator_window.h"
#include "app/store/line_copy.h"
#include "app/store/pattern_export.h"

void register_new_app_menu() { add_menu_items("New App Option", {"Open"}, show_app_generator); }

void development_sidur_list() { add_menu_items("SAVE_SIDUR_LIST", {"SAVE"}, export_pallets_csv); }

void development_pall_app() { add_menu_items("Pall Lines Copy", {"Edit Lines"}, show_copy_line_form); }
