// Screens built at run time: a screen is one page of the main window's page
// control Atabs, holding panels; a panel holds rows; a row is a run of
// controls of one kind. Owners describe their screens in static records,
// hand them to add_screen or open_screen and get the operator's actions on
// the controls as calls of the panel callbacks, in the shape of a group
// callback, with the engine's event item.
#pragma once

#include <cstdint>

#include "app/screens/control_factory.h"
#include "shared/lang_text_record.h"
#include "shared/matrix.h"
#include "shared/store_item.h"

constexpr int SCREEN_SLOTS = 50;
constexpr int NOW_TABS_SIZE = 8;
constexpr int PAGE_CONTROL_SLOTS = 16;
constexpr int TAG_INFO_START_CAPACITY = 300;
constexpr int PANEL_MAX_ROWS = 20;
constexpr int PANEL_MAX_SELECTORS = 20;

// Panel slot flag: the panel is a tab page of a page control.
constexpr int PANEL_TAB_PAGE = 0x8000000;
// Row flags the engine reads.
constexpr int ROW_GROUP_VERTICAL = 0x200000;
constexpr int ROW_GROUP_HORIZONTAL = 0x400000;
constexpr int ROW_SPLIT = 0x800000;
constexpr int ROW_PAGES_FILL = 0x1000000;
// The page-control number in bits 28 to 30 of panel and row flags.
inline int page_control_number(int flags) { return (flags >> 28) & 7; }

// The page-control number n as bits 28 to 30 of a panel's flags.
constexpr int page_control_flags(int n) { return (n & 7) << 28; }

// Builder pass flags. BUILD_PANELS_ONLY alone places the panels and leaves
// their rows as they are (the first pass of a re-arrangement).
constexpr int BUILD_CREATE = 0x1;
constexpr int BUILD_PANELS_ONLY = 0x2;
constexpr int BUILD_LOOK = 0x4;
constexpr int BUILD_PLACE = 0x8;

// Also known as `sScreen_Row_Def`.
struct sRow_Def {
  const char* name;
  int kind;
  int count;
  int flags;
  double height_percent;
  double width_percent;
  void* callback;      // drawing callback of charts and paint boxes (Graph_FN)
  sLangText* captions;  // one per control: tag = key, text = caption's language tag
  int group_height;     // written by the builder
};

// Also known as `sScreen_Panel_Def`.
struct sPanel_Def {
  char title[100];
  int height_percent;
  int width_percent;
  int selector_count;
  int has_status_light;
  sRow_Def* rows;
  int row_count;
  Group_Gui_FN callback;
};

struct sScreen_Panel {
  sPanel_Def* definition;
  int flags;
  // Made by the screen engine; a panel record names only the two above.
  TPanel* panel = nullptr;
  TPanel* content = nullptr;
  TLabel* title_label = nullptr;
  TPanel* selector_area = nullptr;
  TPanel* row_area = nullptr;
  TLUCombo* selector_combos[PANEL_MAX_SELECTORS] = {};
  TPanel* selector_states[PANEL_MAX_SELECTORS] = {};
  TShape* status_shape = nullptr;
  TPanel* group_panels[PANEL_MAX_ROWS] = {};
  TControl** row_controls[PANEL_MAX_ROWS] = {};
};

struct sScreen {
  const char* name;
  sScreen_Panel* panels;
  int panel_count;
  float height_percent;
  Group_Gui_FN callback;
  char title[100];
  TTabSheet* tab_sheet;
};

struct sTag_Info {
  sScreen* screen;
  int panel;
  int row;
  int index;
  int page_control;
};

struct sNow_Tabs {
  int entries[NOW_TABS_SIZE];
  int count;
};

extern sScreen* screens[SCREEN_SLOTS];
extern sNow_Tabs now_tabs;
extern TPageControl* page_controls[PAGE_CONTROL_SLOTS];
extern S0buffer tx_TagInfo;
extern sUser screen_event_item;
// The current pick-and-place job; all zero while the application has none.
extern sUser pp_job_item;

// The function a tree list's Tag holds: called with the data of the first
// selected node.
using Tree_Node_FN = int (*)(void* data);
// The function a tree-list column's Tag holds: the editor code of the
// column's cell of a node.
using Tree_Column_FN = int (*)(TcxTreeListColumn* column, int node);

// The standard tag of combo boxes, check boxes and images.
inline int standard_tag(int panel, int row, int index) {
  return (panel * 100 + row + 100) * 1000 + index;
}

int add_screen(sScreen* screen);
int open_screen(sScreen* screen);
// A screen added refreshes the texts of every window and screen
// (sfront_fresh_texts). Between a hold and its release it leaves that to one
// refresh at the release, which the start-up sequence uses for the many
// screens it adds; a refresh meanwhile counts for the screens added before it.
void hold_screen_texts();
void release_screen_texts();
// Forgets the page of a screen that made its panel slots itself (with
// check_jelly): the slots go with it, and the next build starts anew.
void forget_screen_with_own_panels(sScreen* screen);
// The position in now_tabs, or -1 when the screen has none yet.
int now_tab(int position);
int register_control_tag(sTag_Info info);
void route_control_event(int code, int index);
long route_grid_colour(intptr_t tag, int row, int column);
void route_grid_click(intptr_t tag, int row, int column);
void route_grid_cells_changed(intptr_t tag, int left, int top);
void route_flow_selection(TdxFlowChart* chart);
long route_selector_change(int panel, const char* text);
void route_page_change(intptr_t tag);
void adjust_or_save_screens(int mode);
// Screens that place some controls themselves, after the engine placed the
// rows, register the placing here: it runs again after every re-arrangement
// (a language of the other direction, a new window size, "Adjust").
void add_placement_fn(void (*fn)());

// Screens that act when the main window's page changes register here: each
// runs, in the order registered, before the change is routed (the object
// tab checks its unsaved edits, the communication map fills itself when it
// first comes in front).
void add_page_change_fn(void (*fn)());
void sfront_fresh_texts();
// Captions the screen's tab with the language's text of its name (group
// "Tab"), or with the fallback where the language has none.
void caption_screen_tab(sScreen* screen, const char* fallback);

// The panel builder.
int build_screen(int flags, sScreen* screen);
int place_panel(int flags, sScreen* screen, int panel, sPanel_Def* definition, int left, int top,
                int width, int height);
int build_panel_interior(int flags, sScreen* screen, int panel);
int arrange_group_rows(int flags, sScreen* screen, int group_count, TWinControl* area, int panel);
int arrange_rows(int flags, sScreen* screen, TWinControl* area, int panel, int first_row, int rows);
int build_row_controls(int flags, sScreen* screen, TWinControl* parent, int panel, int row,
                       sMatrix* cells);
int build_tab_page_panels(int flags, sScreen* screen, int first_panel, int panels);
