// Loading a store group's items from the item files in its folder.
#pragma once

#include <cstdio>

#include "app/store/folder_listing.h"
#include "shared/store_item.h"
#include "shared/variables.h"

// Reloads every item of the group from its folder, in the order of the
// sorted folder listing; returns the group callback's answer to
// GUI_GROUP_LOADED. Item addresses taken before are invalid afterwards.
int load_group_items(sAny_Group* group, int number);

// Appends the item files of the folder (or of its sub-folder) to the
// listing, and the sub-folders when the group keeps them.
void list_group_files(sAny_Group* group, const char* folder, const char* sub_folder);

// Parses one opened item file; when it holds an item section the item is
// added to the group's ring and the callback gets GUI_LOADED. An item with
// more slots than an item holds is refused with a warning.
void load_item_from_file(sAny_Group* group, int number, const sFolder_Entry* entry, FILE* file);

// Whether the store loads a file of that name as an item file: a name of
// the store's entries holding ".txt" in any letter case.
bool is_item_file_name(const char* name);

// The item's name from its file name: cut at the last "." after the first
// character.
void item_name_from_file(char* name, const char* file_name);

// Watched copies of variables (the drawings fill it, the robot monitor
// compares it with the live variables).
extern S0buffer Vars_Watch;
void clear_watched_variables();
// Nothing is added once 700 are watched.
void watch_variable(const sVar* variable);

// "$Run_Mode" (index 0) as an integer, 0 when it does not exist.
int get_run_mode();
