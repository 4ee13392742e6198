// Start-up of the store: the common groups first, then the set-up item, then
// every group in the folder of its application.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app/shell/main_loop.h"
#include "app/store/app_generator_window.h"
#include "app/store/group_folders.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_entries.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/library_trace.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

char application_folder[ITEM_TEXT_SIZE];

namespace {

// Groups that lived in the common folder before applications had folders of
// their own; a new application folder is seeded with their old items.
bool seeded_from_common_folder(int group) {
  switch (group) {
    case 8: case 9: case 10: case 11: case 12: case 13: case 50: case 51:
      return true;
    default:
      return false;
  }
}

}  // namespace

void assemble_groups() {
  // A fresh installation: the engineer makes its application in the Global
  // Options window; start-up goes on without waiting for it.
  if (!dir_exist_qn(APP_DIRECTORY)) {
    dll_trace_text("No Application Data Folder", APP_DIRECTORY);
    if (Application) show_app_generator();
  }
  read_zuv_ini();
  load_common_group(GRP_SETUPS);
  load_common_group(GRP_LANGUAGES);
  load_common_group(GRP_APPLICATIONS);
  // A load a stop signal cut short has not found the set-up: none is asked for.
  if (stop_signal_seen()) return;
  sUser* setup = get_item_by_name(GRP_SETUPS, startup_setup_name);
  if (setup == nullptr) {
    dll_trace_text("Startup File not found", startup_setup_name);
    ask_new_setup();
    return;
  }
  copy_pages(&Plint_Setup, setup, sizeof(sUser));
  repoint_item(&Plint_Setup);
  dll_trace_text("Startup File ", Plint_Setup.Name);
  set_group_folders_and_load();
}

int set_group_folders_and_load() {
  static char application[ITEM_TEXT_SIZE];
  bool application_folder_made = false;
  str_set(application, item_field_value(&Plint_Setup, 4), ITEM_TEXT_SIZE);
  rtrail(application);
  application_folder[0] = 0;
  if (application[0] != 0 && !is_safe_item_name(application)) {
    // The name would place the application's folder outside "Applications".
    dll_trace_text("APP DIR Refused", application);
  } else if (application[0] != 0) {
    format_text(application_folder, ITEM_TEXT_SIZE, "%s/Applications/%s", app_data_folder,
             application);
    to_slash_path(application_folder);
    dll_trace_text("APP DIR", application_folder);
    static char full[ITEM_TEXT_SIZE];
    if (application_folder[0] == '/')
      str_set(full, application_folder, ITEM_TEXT_SIZE);
    else
      format_text(full, ITEM_TEXT_SIZE, "%s/%s", WORKING_DIRECTORY, application_folder);
    if (!dir_exist_qn(full)) {
      mkdir(full, 0777);
      dll_trace_text("MADE DIR", full);
      application_folder_made = true;
    }
  }
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    sAny_Group* group = store_group(g);
    if (group == nullptr) continue;
    group->number = g;
    make_group_folder(group->folder, group, g <= GRP_SETUPS ? app_data_folder : application_folder);
    dll_trace_text("ITEM DIR", group->folder);
  }
  int loaded = 0;
  // After a stop signal the groups left are not loaded: the program is ending.
  for (int g = 0; g < NUM_STORE_GROUPS && !stop_signal_seen(); g++) {
    sAny_Group* group = store_group(g);
    if (group == nullptr) continue;
    dll_trace_text("RUN 2 DIR", group->folder);
    if (g == GRP_SETUPS) continue;
    if (seeded_from_common_folder(g)) {
      // The folder of an application started before is made again from
      // the common folder, and its items with it (none when that folder
      // has none): a cell whose "Robots" went would start with no robot.
      if (!application_folder_made && !dir_exist_qn(group->folder))
        report_store_file("Store Folder Missing - Made Again From The Common Folder", group->folder);
      copy_old_group_folder(g);
    }
    load_group_items(group, g);
    loaded++;
  }
  return loaded;
}

int translate_all_groups() {
  for (int g = 0; g < NUM_STORE_GROUPS; g++) translate_group_texts(store_group(g));
  return 0;
}
