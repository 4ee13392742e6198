// The folders of the store groups, the settings file that names the
// application-data folder, and the texts of a group definition.
#pragma once

#include <cstdio>

#include "shared/section_reader.h"
#include "shared/store_item.h"

// The application-data folder, relative to the working folder; "..\APP_DATA"
// unless zuv.ini names another.
extern char app_data_folder[ITEM_TEXT_SIZE];

// The reader of item files: its current line is fli, its lines come from
// read_item_line.
extern order_init item_reader;

// Reads "zuv.ini" of the current folder: the last line whose first word is
// "Application_Data" (any case) gives app_data_folder. A missing file changes
// nothing.
void read_zuv_ini();

// The working folder, "/" and the group's folder template with its leading
// "STUB" replaced by base; backslashes become "/". At most ITEM_TEXT_SIZE - 1
// characters.
void make_group_folder(char* out, const sAny_Group* group, const char* base);

int load_common_group(int number);
void copy_old_group_folder(int number);

// The next line of the item file, whole and without its line end, into the
// reader's line; 1 when a line was read, 0 at the end or on a read error.
int read_item_line(FILE* file);
// The reader's current line ("" before the first).
const char* item_line();

// The group's title and field texts in the current language, the group's
// name being the language block; returns the number of field definitions.
int translate_group_texts(sAny_Group* group);

// A path as the configuration writes it ("\" separators) with "/" in their place.
void to_slash_path(char* path);
