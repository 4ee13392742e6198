// The palletising configuration groups: the field lists of products, the
// palletising application, its graphics, locations, lines, categories,
// generator options, line switching and robot speeds; the callbacks of the
// groups that have no behaviour elsewhere; the yes/no option lists; and the
// look-ups of a line's pattern and product.
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "app/store/store_groups.h"
#include "shared/store_item.h"
#include "shared/watchdog.h"
#include <cstdint>



// Fields of the palletising application item read by their numbers.
constexpr int PALL_APP_FIELD_GRAPHICS = 0;
constexpr int PALL_APP_FIELD_DIVERSION = 1;
constexpr int PALL_APP_FIELD_EXTERNAL_SELECTION = 2;
constexpr int PALL_APP_FIELD_LINES = 3;
constexpr int PALL_APP_FIELD_ADJUST_MAX_XY = 11;
constexpr int PALL_APP_FIELD_ADJUST_MAX_Z = 12;
constexpr int PALL_APP_FIELD_FRAMES = 33;
// Columns of its "Frames:" table.
constexpr int FRAMES_COLUMN_NAME = 0;
constexpr int FRAMES_COLUMN_HANDLING = 1;
constexpr int FRAMES_COLUMN_STAGE = 2;
constexpr int FRAMES_COLUMN_INDEX = 3;
// Fields of a line item.
constexpr int PALL_LINE_FIELD_ROBOT = 3;
constexpr int PALL_LINE_FIELD_CONVEYORS = 9;

// Per line the record of its watchdog "Monitor Pall": the scheduler's
// header, then the line's run-time data that the rest of the runtime reads
// (the product and pattern the operator chose, the run-time folder, the
// line and its robot).
struct sPall_Line_Dog : sDog {
  int32_t pending_counter;  // robot_data_counter the panel was last refreshed for
  char run_time_folder[900];
  char product_name[900];
  char pattern_name[900];
  int32_t line_index;
  int32_t robot_index;
  // The product and elevator text the plant PLC is given, and the stage
  // samples counted down as they arrive.
  char product_display[13];
  int32_t stage_counter;
};
extern sPall_Line_Dog pall_line_dogs[MAX_PALL_LINES];

// Per line its adjusted copy of the pattern (the Adjust Layers window).
extern sUser pall_line_copies[MAX_PALL_LINES];

// Gives the groups 31 to 35 and 37 to 40 their fields (and the product
// group its button), then links the yes/no option lists.
void register_pall_groups();
// Sets Types_Yes_No on every yes/no field of the palletising groups and of
// the pallet base and history groups that have their fields; changes
// nothing on a group without them. Returns the list.
sLangText* set_pall_yes_no_options();

long One_Pall_App_Gui_FN(const char* text, long code, sUser* item);
long One_Pall_Line_Gui_FN(const char* text, long code, sUser* item);
long Pall_Locations_Gui_FN(const char* text, long code, sUser* item);
long Pall_Cats_Gui_FN(const char* text, long code, sUser* item);
long Pall_Optimise_Gui_FN(const char* text, long code, sUser* item);

// The pattern of line (0..29): the stored pattern named by the line's
// pattern_name, or the line's adjusted copy while that copy has the same
// name and file date. Null when there is none.
sUser* get_line_pallette(int line);
// The stored pattern alone, never the adjusted copy.
sUser* get_line_pallette_item(int line);
// The line's product while the application selects by products, else null.
sUser* get_line_product(int line);
// The text after the first comma and the blanks and tabs behind it, looking
// at most 20 characters; without a comma among them, the text after those
// 20 characters (or its end).
const char* skip_number_prefix(const char* text);
