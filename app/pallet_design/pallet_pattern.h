// Pallet patterns (store group 41) and pallet bases (group 36): their field
// lists and event callbacks, and the start-up registration of the pallet
// design's groups.
#pragma once

#include "app/store/store_groups.h"
#include "shared/store_item.h"


// Fields of a pattern item, in slot order; layout k (1-based) is the k-th
// "Layout:" table, in slot PAT_FIELD_LAYOUTS_BEFORE + k.
constexpr int PAT_FIELD_BASE = 0;
constexpr int PAT_FIELD_BOX_SIDE_X = 1;
constexpr int PAT_FIELD_BOX_SIDE_Y = 2;
constexpr int PAT_FIELD_BOX_SIDE_Z = 3;
constexpr int PAT_FIELD_BOX_LIP_Z = 7;
constexpr int PAT_FIELD_USE_PAPER = 10;
constexpr int PAT_FIELD_PALL_LAYERS = 11;
constexpr int PAT_FIELD_DISPLAY_COLOR = 13;
constexpr int PAT_FIELD_ROBOT_ADJUST = 24;
constexpr int PAT_FIELD_VARS = 26;
constexpr int PAT_FIELD_LAYERS = 27;
constexpr int PAT_FIELD_ONLY_ON = 28;
constexpr int PAT_FIELD_LAYOUT = 29;
constexpr int PAT_FIELD_COUNT = 30;
constexpr int PAT_FIELD_LAYOUTS_BEFORE = 28;

// Cells of a "Layers:" row.
constexpr int LAYERS_COL_LABEL = 0;
constexpr int LAYERS_COL_SAME_AS = 1;
constexpr int LAYERS_COL_EXTRA_X = 2;
constexpr int LAYERS_COL_EXTRA_Y = 3;
constexpr int LAYERS_COL_EXTRA_Z = 4;

// Fields of a pallet base item.
constexpr int BASE_FIELD_SIDE_X = 1;
constexpr int BASE_FIELD_SIDE_Y = 2;
constexpr int BASE_FIELD_PAPER_THICKNESS = 3;
constexpr int BASE_FIELD_ORIENT = 4;
constexpr int BASE_FIELD_BRING_BASE = 7;
constexpr int BASE_FIELD_COUNT = 8;

// Set-up versions of the pattern conversions.
constexpr double PATTERN_COLOUR_VERSION = 1.7074;
constexpr double PATTERN_TABLES_VERSION = 2.0764;

// At most this many "Vars:" rows are carried over when the teach page syncs
// them with the application's variable names.
constexpr int PATTERN_MAX_KEPT_VARS = 50;

extern sTitles Pallette_Fields[PAT_FIELD_COUNT];
extern sTitles Pall_Base_Fields[BASE_FIELD_COUNT];

// The "Layout:" table slot of layout k (1-based) of a pattern, or null.
s1P* pattern_layout_table(sUser* pattern, int k);
// The rows of a table slot (0 without row storage) and row r, or null.
int table_row_count(s1P* table);
sBLine* table_row(s1P* table, int r);
// A setting text that is "Yes", "On" or "True", ignoring case.
bool is_switch_on(const char* text);

// What the pattern callback asks of the palletising application (built
// above this layer, which installs the hooks at start-up): the current
// application item, and the item of palletising line n (0-based).
struct sPallet_App_Hooks {
  sUser* (*application)() = nullptr;
  sUser* (*line)(int n) = nullptr;
};
extern sPallet_App_Hooks pallet_app_hooks;

int random_below(int n);
long Pallette_Gui_FN(const char* text, long code, sUser* item);
long Pall_Base_Gui_FN(const char* text, long code, sUser* item);

// Gives the pattern, pallet base and paths groups their fields, callbacks and
// buttons; runs at start-up before the groups are loaded.
void register_pallet_design_groups();
