// The commands of the object tab: its two panel callbacks (buttons, grid
// changes, page flips, colour queries; declared with the tab), saving the
// shown object from the tab's grids, deleting it, and its picture. Every
// command acts on the current entry of the tab's history.
#pragma once

#include "app/store/object_tab.h"

// Reads the details grid and the shown table pages back into the current
// item, lets the group derive its values (GUI_CALC), writes the item file,
// reloads the group and rebuilds the tree; the save button turns green.
// When the file cannot be written the item and the grids keep the edits,
// nothing is reloaded and the button stays red. Nothing without an item.
// Always 0. Other windows that wrote their results into the tab's pages
// save through it.
int save_current_object();

// Asks "Delete <name>"; on Yes the group gets GUI_DELETE with a copy of the
// item, then the item's files go and the group is reloaded.
void delete_object();

// Imports a picture file the user picks as the current item's picture and
// shows it.
void change_object_picture();
