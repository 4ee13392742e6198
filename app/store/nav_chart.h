// The navigation chart: the engineers' map of the configuration store on a
// tab of its own, one box per menu category along the top and below each a
// chain of boxes for its store groups; choosing a group's box opens the
// group in the object tab. Also the tabs that are built on their first
// showing and afterwards only shown and hidden, and the text buttons of the
// main window's button editors.
#pragma once

#include "app/screens/screens.h"
#include "platform/vcl/chart_controls.h"
#include "platform/vcl/edit_repository.h"
#include "shared/chat_viewer.h"
#include "shared/lang_text_record.h"

constexpr int OPERATOR_MENU_ENTRIES = 4;
constexpr int SETUP_MENU_ENTRIES = 18;

// The fixed menu tables of the chart: operator-related groups, then the
// application, hardware and alarm groups. The running application's own
// table comes through mlist_menu and num_in_mlist_menu.
extern sLayered_Menu operator_menu_table[OPERATOR_MENU_ENTRIES];
extern sLayered_Menu setup_menu_table[SETUP_MENU_ENTRIES];

// The navigation tab's page index in Atabs; 0 until it is built, negative
// when it could not be made.
extern int org_tab_index;
// The screen record "OrgTab" of the navigation tab.
extern sScreen org_screen;

// Shows (non-zero) or hides (0) the navigation tab, building it and its
// chart on the first showing.
void show_org_tab(int show);
// Builds a tab on its first showing with the builder, which writes the
// tab's page index into *tab_index, leaving the page in front that was in
// front; afterwards only shows or hides the tab. A negative index (no tab
// could be made) is left alone.
void show_dynamic_tab(int show, int* tab_index, int (*builder)());
// The builder of the navigation tab: the tab, then the chart. Always 0.
int build_nav_chart();
// Gives the screen the one-panel organisation-chart layout of the navigation
// tab, adds it and stores its page index (or -1) in *tab_index.
void make_org_tab(int* tab_index, sScreen* screen);
// The chart of a screen that make_org_tab built, or null.
TdxOrgChart* org_tab_chart(sScreen* screen);
// The system's chart look with nav_chart_selected and Grp_Images.
void setup_nav_chart(TdxOrgChart* chart);
// Walks the first count entries of one menu table: with count_only it counts
// the categories and the longest chain (category box included) into the
// two counters; otherwise it adds the table's boxes to the chart. A group
// is shown when its callback answers the menu query with 0. Always 0.
int fill_nav_chart(TdxOrgChart* chart, sLayered_Menu* table, int count, bool count_only,
                   int* categories, int* depth);
// Appends "../icons/<name>.bmp" to Grp_Images; its index, or -2 when there
// is no such file (or it is no picture).
int load_menu_icon(const char* name);
// The selection callback: a group box's data is its group number + 1 and
// opens that group in the object tab; a category box (0) does nothing.
int nav_chart_selected(int data);

// The chart of the navigation tab, or null while it is not built.
TdxOrgChart* nav_chart();
// A chart filled with fill_nav_chart beside the navigation chart (the
// Products tab's), given by the function that finds it: captioned with the
// navigation chart after every language change, and at once.
void caption_with_nav_chart(TdxOrgChart* (*chart)());
// The box of a group on the navigation chart, or null when it has none.
TdxOcNode* nav_chart_group_node(int group);
// Chooses a group's box as an engineer's click does (the selection change,
// then the click); 0, or -1 when the chart has no box for the group.
int choose_nav_chart_group(int group);

// Translates the block and makes the editor's buttons one text button per
// text of the block, captioned with the translation.
void fill_edit_buttons(TcxEditRepositoryButtonItem* editor, sLangBlock* block);
// The press of a button of the spare button editors: changes nothing. 0.
int current_object_tag(int button_index);
