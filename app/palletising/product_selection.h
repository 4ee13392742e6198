// Product selection: a palletising line produces one pattern at a time,
// chosen directly or (with "Use_Products_Selection:" "Yes") through a
// product. A choice names the line's product and pattern, records the
// choice and the line's other selection boxes in the line's Selected.txt
// (read back at start-up), takes the line's working copy of the pattern,
// recomputes its pallet plan, sets the line's product variables and leaves
// the line in mode 3, waiting for its initialisation.
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/pall_groups.h"
#include "shared/store_item.h"

// Per line the text last taken from its product box, and its
// "Product_Side_Z" after the product variables were set.
extern char line_product_choice[MAX_PALL_LINES][900];
extern double line_product_z[MAX_PALL_LINES];
// Per line its working copy of the pattern (the copy the Adjust Layers
// window adjusts).
inline sUser (&pall_line_patterns)[MAX_PALL_LINES] = pall_line_copies;
// The line's pallet plan in its work area; null while the work block does
// not exist or outside the lines.
sPall_Plan* line_pall_plan(int line);

// Set while the program itself puts texts into the boxes (start-up): a box
// that changes then reports no operator's choice.
extern bool selection_restoring;

// The selection box is configured for the application (see the box
// constants of the front registry).
bool selection_box_present(int box);
// The text of the line's box: the box's own while the line has a column
// with it, else the text last recorded for the line.
const char* line_box_text(int line, int box);

// 0, or -1 when no such product (or pattern) exists or the product gives
// the line no pattern: nothing changes then.
int select_line_product(int line, const char* name);
// The line's choice, then the same for its shadow slave. Always 0.
int select_line_product_and_slave(const char* name, int line);
// The same, with the line's own result (as select_line_product): the
// choice of the external product-selection link, which initialises the
// line and its slave next and must know whether the line's choice held.
int select_line_and_slave_product(int line, const char* name);
// Writes Selected.txt of the line for the item's name; 1, or 0 when the
// file could not be written (traced and shown on the message line).
// Also known as `save_line_selection`.
int write_selected_file(sUser* item, int line, int mode);
int write_selected_names(const char* name, int line, int mode);
// Restores the line's selection at start-up. 0.
// Also known as `restore_line_selection`.
int read_selected_file(int screen, int line);
// The line's product variables from the named pattern, or the line's
// current pattern when null.
void set_product_variables(const char* pattern_name, int line);
// The layers the line's robot stacks of the pattern: its layer count (fewer
// after Adjust Layers) held to its "Layers:" rows, as the pallet plan takes
// them, and in product mode at most the line's product's "Layers". Kept in
// the line's "Product_Layers" and shown on its info labels.
int product_layer_count(sUser* pattern, int line);
void set_product_layers(sUser* pattern, int line);
// Takes the line's current pattern into its working copy and plan and,
// with draw, draws it. 0; -1 without an open screen or a pattern.
int refresh_line_pallette(const char* name, int line, int draw);
// Draws the line's pattern again in its panel's chart, at the chart's size
// now (the front page was placed again); nothing without a plan.
void redraw_line_pattern(int line);
// Shows the line's info variables on its info labels.
void refresh_line_infos(int line);
void refresh_all_camera_columns();
int refresh_line_camera_columns(int line);
// Selected.txt of the line into path (TEXT_SIZE characters).
void make_selected_file_name(char* path, int line);
