// The pictures of store items: a JPEG or bitmap file named after the item in
// its group's folder, shown in a picture control; and the import of a
// picture file the engineer picks into a folder under a given name.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "shared/store_item.h"

// The file chooser of all imports, "Graphic Files|*.jpg;*.bmp;*.ico;*.jpeg".
TOpenDialog* picture_open_dialog();

// 1 with the path of the item's "jpg" (else "bmp") picture in path (900
// characters); 0 when there is none, path then holding the "bmp" path tried
// last (empty when the group or name is unusable).
int find_item_picture(char* path, int group, const char* name);

// Loads the item's picture into the control and shows it (1), or hides the
// control (0).
int show_item_picture(TAdvPicture* picture, int group, const char* name);

// The picture button of the object tab: imports into the item's group folder.
void import_object_picture(sAny_Group* group, const char* name);
void import_group_file(sAny_Group* group, const char* name);
// Imports a chosen file into the folder as "<folder>/<name>.<extension of the
// chosen file>". Cancel, a path without an extension or a destination that is
// the chosen file itself copy nothing; the current folder is kept.
void import_us_file(const char* folder, const char* name);
