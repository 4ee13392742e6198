// The store groups that the library itself defines (Languages, Names, PLC):
// built as constant data, so a group is whole before any static initialiser
// of the program enters it into its group table.
#pragma once

#include "shared/store_item.h"

// Items a library group's ring holds before it grows.
constexpr int LIBRARY_GROUP_ITEMS = 10;

constexpr sAny_Group library_group(const char* name, const char* folder_template,
                                   Group_Gui_FN callback, sTitles* fields, int field_count,
                                   sLangText* buttons = nullptr, int button_count = 0) {
  sAny_Group g{};
  for (int i = 0; name[i] != 0 && i < GROUP_NAME_SIZE - 1; i++) g.name[i] = name[i];
  for (int i = 0; folder_template[i] != 0 && i < GROUP_FOLDER_SIZE - 1; i++)
    g.folder_template[i] = folder_template[i];
  g.title = sLangText{name, name, "", "", 0, {}};
  g.callback = callback;
  g.fields = fields;
  g.field_count = field_count;
  g.buttons = buttons;
  g.button_count = button_count;
  g.items = heap_buffer(name, sizeof(sUser), LIBRARY_GROUP_ITEMS);
  return g;
}
