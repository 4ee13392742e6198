// First bodies of the object tab's panel callbacks and of the group
// recalculation, until the tab's commands take them over: colour answers
// and the red save button on a grid change.
#include "app/screens/screens.h"
#include "app/store/object_tab.h"
#include "shared/library_trace.h"

long object_tab_event(const char*, long code, sUser*) {
  if (code & GUI_COLOUR_QUERY) return 0xFF0000;
  if (code & GUI_ROW_SELECTED) return 0;
  if (code & GUI_OTHER_GRID_CHANGED) {
    trace_label("Other Grid Changed");
    highlight_save_button(1);
  }
  return 0;
}

long object_details_grid_event(const char*, long code, sUser*) {
  if (code & GUI_COLOUR_QUERY) return 0xF0FBFF;
  if (code & GUI_ROW_SELECTED) return 0;
  if (code & GUI_OTHER_GRID_CHANGED) {
    trace_label("Grid Changed");
    highlight_save_button(1);
  }
  return 0;
}

void object_group_calc() {
  sAny_Group* group = current_object_group();
  sUser* item = current_object_item();
  if (!group || !item) return;
  dll_trace_text("Grp Calc", item->Name);
  if (group->callback) group->callback(group->name, GUI_CALC, item);
}
