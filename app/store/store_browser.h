// The store browser: a tab of the main window listing the 58 store groups on
// the left and, for the group clicked there, one row per item on the right
// with a few of its values and, for most groups, whether any configuration
// object names the item ("y" or "n"). Its button deletes the files of the
// items that nothing uses and loads the group again.
#pragma once

#include "app/screens/screens.h"
#include "shared/store_item.h"

// The browser's screen "INFOTab" and its slot in the screen table (also its
// page index in Atabs); the slot is 0 until the browser is built.
extern sScreen info_screen;
extern int info_screen_slot;
// The group whose items the items grid shows; set by info_grid_event.
extern int browser_group;

// Panel rows and controls of the browser.
constexpr int INFO_ROW_GRIDS = 1;
constexpr int INFO_GROUP_LIST = 0;  // index in INFO_ROW_GRIDS
constexpr int INFO_ITEMS_GRID = 1;  // index in INFO_ROW_GRIDS
constexpr int INFO_ROW_BUTTON = 2;
constexpr int INFO_PURGE_BUTTON = 0;  // index in INFO_ROW_BUTTON

// Shows (non-zero) or hides (0) the browser's tab; the first showing builds
// the browser. Every showing lays it out again and empties the items grid.
void show_info_tab(int show);
// Forgets the browser's page and its controls: they belong to the main
// window that built them, and a new main window builds its own.
void forget_store_browser();
// Places the controls, sets fonts and row heights, fills the group list and
// cuts the items grid back to its header row.
void layout_info_tab();
// Places the group list, the items grid and the purge button in the panel.
// Also known as `place_info_controls`.
void layout_browser_panel();
// Row r (1 to 58) names group r - 1 by its title; row 0 is the header.
void fill_group_list(TAdvStringGrid* grid);
// The items grid with only its header row (8 columns).
void reset_item_grid(TAdvStringGrid* grid);
// One row per item of the group (oldest first, from row 1) in the layout of
// the group; shows the purge button exactly when the layout has a usage
// column. Nothing for a number outside 0..57.
void fill_group_browser(TAdvStringGrid* grid, int group);
// "y" when some field value or table cell of some item of some group names
// the item, else "n".
const char* item_name_used(const char* name);
// True when what runs names the item though no stored item does (a line's
// chosen product and pattern); set by the module that runs them.
extern bool (*running_names_item)(const char* name);
// 0 for the groups without usage marks of their own kind (0, 1, 4, 5, 6, 32,
// 41, 49), 1 for every other number.
int is_plain_group(int group);
// The column of the usage mark in the items grid for the group, -1 when its
// layout has none.
int usage_column_of(int group);

long info_screen_event(const char* text, long code, sUser* item);
// The events of the browser's panel: a click on the group list fills the
// items grid, the purge button purges the shown group.
long info_grid_event(const char* text, long code, sUser* item);

// Deletes the files of the items of browser_group that the items grid marks
// "n", after checking each again by name against the store as it is now and
// asking the user to confirm; then loads the group again. Returns the number
// of items whose files were deleted, -1 when the user said no.
int purge_marked_items();

// The browser's controls once built, else null.
TAdvStringGrid* info_group_list();
TAdvStringGrid* info_items_grid();
TAdvGlowButton* info_purge_button();
