// The object tab "ObjectTab": the main window's page on which engineers
// browse the items of one store group in a tree, see an item's picture and
// edit it in the details grid and its table pages. It keeps the history of
// what it showed ("tx_Menu_Obj"), whose newest entry is the current object.
#pragma once

#include "platform/vcl/screen_controls.h"
#include "shared/store_item.h"

constexpr int OBJECT_HISTORY_SIZE = 20;

// One history entry: the group shown, its number and the item shown (null
// when the tab shows the group only). The item's name and folder are kept
// so that the item is found again after its group was reloaded.
struct sObject_Entry {
  sAny_Group* group;
  int group_number;
  sUser* item;
  char item_name[ITEM_TEXT_SIZE];
  char item_folder[ITEM_TEXT_SIZE];
};

// "tx_Menu_Obj", oldest first; a full history drops its oldest entry.
extern S0buffer object_history;
// The newest entry of the history, or null while it is empty.
// Also known as `current_object`.
extern sObject_Entry* current_object_entry;

// The current group, its number (-1 without one) and the current item. The
// item is looked up again when its group was reloaded since it was stored
// (null when it is gone), so a caller never reaches a freed item ring.
sAny_Group* current_object_group();
int current_object_group_number();
sUser* current_object_item();
// Makes the item (or none) the current entry's item.
void set_current_object_item(sUser* item);

// Opens the tab on the group (show set): the history is emptied first when
// clear is set, the entry added and made current, the tab built on first
// use and the group shown; with show clear the tab's page is hidden. Both
// end with the save button green.
void open_object_tab(int show, int group_number, sUser* item, int clear);
// The current entry becomes the newest one; the number of entries.
int object_history_current();
// Drops the newest entry while more than one is held, then makes the newest
// one current.
void object_history_back();

// Shows the current entry's group: caption, tree, cleared details, hidden
// table pages and group buttons; then its item when it has one.
// Also known as `show_object_group`.
void refresh_object_tab();
// The chart on the object tab's first panel, on which group callbacks draw
// the item shown (they make it visible first); null before the tab is built.
TRChart* object_tab_chart();
// Rebuilds the tree from the group's items (after every reload).
void refresh_object_tree(sAny_Group* group);
inline void rebuild_object_tree(sAny_Group* group) { refresh_object_tree(group); }
// The tree's selection: an item node shows the item; the root or a folder
// node shows only the group's buttons and hides the details pages.
// Also known as `object_tree_selected`.
int object_tree_selection_changed(sUser* item);
// Makes the item the current object and shows it (buttons, picture,
// GUI_SELECTED to the group, details, green save button).
int select_object(sUser* item);
inline int show_object(sUser* item) { return select_object(item); }
// The item's picture in the tab, hidden when it has none.
void show_object_picture(sUser* item);
// "mt_Obj_Save" red (unsaved changes) when flag is set, green otherwise.
// Marks the save button red (1: edits not saved) or green (0).
// Also known as `Highlight_Save_Button`.
void highlight_save_button(int flag);
// 1 while the shown object has edits that are not saved.
extern int object_edits_unsaved;
// When the shown object has unsaved edits: asks whether to save them and
// saves them on yes; either way they count as dealt with.
void ask_to_save_object_edits();
// Visibility of the command buttons: "mt_Obj_New" always, "mt_folder_New"
// with bit 1 of mode, the item commands with bit 0.
void set_object_buttons(int mode);

// The screen's own event callback: nothing to do.
long object_tab_screen_event(const char* text, long code, sUser* item);
// The texts of the tab ("OBJ" block) in the current language.
int object_texts_refresh();
// One text of the tab by its tag: its translation, else its English text.
const char* object_text(const char* tag);

// The panel callbacks of the tab and of its details grid, and the group's
// recalculation of the current item (GUI_CALC); they live with the tab's
// commands.
long object_tab_event(const char* text, long code, sUser* item);
long object_details_grid_event(const char* text, long code, sUser* item);
void object_group_calc();

// The tab's screen slot: 0 until built (also a first slot), -1 when it
// could not be built.
int object_tab_screen_number();
// Forgets the tab and its history: the tab belongs to the main window that
// made it, and a new main window makes its own when the tab is next opened.
void forget_object_tab();
// The tab's controls, null until the tab is built.
TTabSheet* object_tab_page();
TcxTreeList* object_tree();
TAdvPicture* object_picture();
TLabel* object_title_label();
TPageControl* object_pages();
TAdvStringGrid* object_details_grid();
// A command or group button by its tag ("mt_Obj_Save", "mt_Obj_But1").
TAdvGlowButton* object_tab_button(const char* tag);

// Sets the four sides of the rectangle.
void init_rect(TRect* rect, int left, int top, int right, int bottom);
