// The item files of a store group as the object tab changes them: a new
// object, a copy of the shown object, the shown object under a new name, the
// deletion of an object's files, a new sub-folder of the group's folder, and
// a camera snapshot stored as an object's picture.
#pragma once

#include "shared/store_item.h"

// Kinds of new_or_copy_object.
constexpr int OBJECT_NEW = 2;
constexpr int OBJECT_COPY = 5;
constexpr int OBJECT_RENAME = 6;

// Flashed for a name that is refused, and the name asked again.
constexpr const char* INVALID_NAME_MESSAGE = "You MUST Enter Valid Name First ! ";

// Asks for a name and writes a new, empty object (kind 2, no item), a copy of
// the item (5) or the item under the new name (6) into its folder, sends
// GUI_CREATED, then reloads the group and rebuilds the object tree. Cancel
// changes nothing; so does a failed write.
void new_or_copy_object(sAny_Group* group, sUser* item, int kind);

// Why the name cannot be given to an object, as the text to flash; null
// when it can. A name must be at least two characters, stay inside its
// folder (no "\", "/", ":", no leading "."), hold no control character, fit
// a file name and read back from the item file as it stands.
const char* object_name_problem(const char* name);

// Deletes "<folder>/<name>.txt" (the file the item was read from), then
// the item's ".bmp" and ".jpg" pictures in the folder where they exist; path
// (ITEM_TEXT_SIZE characters) receives the last path formed. Does not reload
// the group. An item name that would lead out of the folder deletes nothing.
void delete_item_files(sUser* item, char* path, const char* folder);

// Asks for a folder name and makes that folder under the folder node (or
// the group's root node) selected in the object tree; nothing while an item
// node or no node is selected.
void new_object_folder();

// Makes "<folder>/<name>"; the asking part of new_object_folder once the
// selected node's folder is known. 0 when the folder was made.
int ask_and_make_object_folder(const char* folder);

// Grabs a camera frame and stores it as "<group folder>/<name>.bmp". 0, or
// -1 when the camera choice was cancelled or the copy failed, or the cell
// has no cameras (traced once).
int snap_item_picture(sAny_Group* group, const char* name);
// The camera grab of the vision layer, which sets it at start-up: saves a
// frame and gives its path (900 characters); 0, or -1 when cancelled.
extern int (*camera_image_hook)(char* path);
