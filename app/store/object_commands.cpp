#include "app/store/object_commands.h"

#include <cstring>

#include "app/shell/dialogs.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/item_pictures.h"
#include "app/store/object_files.h"
#include "app/store/object_grid.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

namespace {

constexpr int GROUP_BUTTONS = 5;

// The copy of the item being deleted that its group callback receives.
sUser doomed_item;

// The item commands that leave the tab on the group without an item.
void show_group_only() {
  set_current_object_item(nullptr);
  refresh_object_tab();
}

// Copy and rename take the grids' current values, also when unsaved.
void copy_or_rename_object(int kind) {
  if (current_object_item() == nullptr) return;
  read_object_grid();
  object_group_calc();
  if (sUser* item = current_object_item())  // the calculation may have reloaded the group
    new_or_copy_object(current_object_group(), item, kind);
  show_group_only();
}

// A press of the group's i-th button (1 to 5) sends the tag of that button.
void group_button(int i, const char* tag) {
  dll_trace_text("Pressed", tag);
  sAny_Group* group = current_object_group();
  if (group == nullptr || group->callback == nullptr || group->buttons == nullptr) return;
  if (i > group->button_count) return;
  group->callback(group->buttons[i - 1].tag, GUI_BUTTON, current_object_item());
}

// Runs the command of every tag the text matches, in a fixed order.
void run_object_command(const char* text) {
  for (int i = 1; i <= GROUP_BUTTONS; i++) {
    char tag[16];
    format_text(tag, sizeof tag, "mt_Obj_But%d", i);
    if (strings_compare(text, tag)) group_button(i, tag);
  }
  if (strings_compare(text, "mt_Obj_Save")) {
    dll_trace_text("mt_Obj_Save Pressed", "");
    save_current_object();
  }
  if (strings_compare(text, "mt_Obj_Del")) {
    dll_trace_text("Maybe Del", "");
    if (current_object_item()) {
      delete_object();
      show_group_only();  // also when the deletion was refused
    }
  }
  if (strings_compare(text, "mt_Obj_Copy")) copy_or_rename_object(OBJECT_COPY);
  if (strings_compare(text, "mt_Obj_Pic") && current_object_item()) change_object_picture();
  if (strings_compare(text, "mt_Obj_Rename")) copy_or_rename_object(OBJECT_RENAME);
  if (strings_compare(text, "mt_Obj_New"))
    new_or_copy_object(current_object_group(), nullptr, OBJECT_NEW);
  if (strings_compare(text, "mt_folder_New")) new_object_folder();
  if (strings_compare(text, "mt_Obj_Back")) {
    dll_trace_text("mt_Obj_Back Pressed", "");
    object_history_back();
    refresh_object_tab();
  }
}

}  // namespace

long object_tab_event(const char* text, long code, sUser*) {
  if (code & GUI_FLIP_PAGE) {
    dll_trace_int("Flip Page", 0);
    sAny_Group* group = current_object_group();
    if (group && group->callback) group->callback("", GUI_FLIP_PAGE, current_object_item());
  }
  if (code & GUI_BUTTON) run_object_command(text ? text : "");
  if (code & GUI_COLOUR_QUERY) return clBlue;
  if (code & GUI_ROW_SELECTED) return 0;
  if (code & GUI_OTHER_GRID_CHANGED) {
    dll_trace_text("Other Grid Changed", "");
    highlight_save_button(1);
  }
  return 0;
}

long object_details_grid_event(const char*, long code, sUser*) {
  if (code & GUI_COLOUR_QUERY) return clCream;
  if (code & GUI_ROW_SELECTED) return 0;
  if (code & GUI_OTHER_GRID_CHANGED) {
    dll_trace_text("Grid Changed", "");
    highlight_save_button(1);
  }
  return 0;
}

void object_group_calc() {
  sAny_Group* group = current_object_group();
  sUser* item = current_object_item();
  if (group == nullptr || item == nullptr) return;
  dll_trace_text("Grp Calc", item->Name);
  if (group->callback) group->callback(group->name, GUI_CALC, item);
}

int save_current_object() {
  sAny_Group* group = current_object_group();
  if (group == nullptr || current_object_item() == nullptr) return 0;
  read_object_grid();
  object_group_calc();
  sUser* item = current_object_item();
  if (item == nullptr) return 0;
  // A file that was not written must not be hidden by a reload that throws
  // the edits away and a green button that says they were saved.
  if (Save_Any_Item(group, item) != 0) {
    highlight_save_button(1);
    return 0;
  }
  load_group_items(group, current_object_group_number());
  rebuild_object_tree(group);
  highlight_save_button(0);
  return 0;
}

void delete_object() {
  sAny_Group* group = current_object_group();
  sUser* item = current_object_item();
  if (group == nullptr || item == nullptr) return;
  char folder[ITEM_TEXT_SIZE];
  make_full_item_path(folder, group, item);
  doomed_item = *item;
  repoint_item(&doomed_item);
  dll_trace_text("FILE NAME ", doomed_item.Name);
  char question[TEXT_SIZE];
  format_text(question, sizeof question, "Delete %s", doomed_item.Name);
  if (ask_yes_no(question) != 1) return;
  dll_trace_text("DELETE ", doomed_item.Name);
  // The callback releases what belongs to the item; it cannot stop this.
  if (group->callback) group->callback(doomed_item.Name, GUI_DELETE, &doomed_item);
  char path[ITEM_TEXT_SIZE];
  delete_item_files(&doomed_item, path, folder);
  load_group_items(group, group->number);
}

void change_object_picture() {
  sAny_Group* group = current_object_group();
  sUser* item = current_object_item();
  if (group == nullptr || item == nullptr) return;
  dll_trace_text("ImageIndex", "w4");
  char name[ITEM_TEXT_SIZE];
  str_set(name, item->Name, sizeof name);
  import_object_picture(group, name);
  if ((item = current_object_item())) show_object_picture(item);
}
