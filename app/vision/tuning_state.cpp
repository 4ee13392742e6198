// The camera tuning tab's state and how its controls are found.
#include "app/vision/tuning_state.h"

#include "app/screens/screens.h"

sTuning_Tab_State tuning_tab_state;
int tuning_tab_built = 0;

namespace {

// The control of the tab's screen at panel, row and index, or null.
TControl* tab_control(int panel, int row, int index) {
  // The built flag comes first because slot 0 passes the range test below, although in this state
  // it means that there is no tab.
  if (!tuning_tab_built) return nullptr;
  const int slot = tuning_tab_state.screen_slot;
  if (slot < 0 || slot >= SCREEN_SLOTS || !screens[slot]) return nullptr;
  sScreen* screen = screens[slot];
  if (!screen->panels || panel < 0 || panel >= screen->panel_count) return nullptr;
  const sScreen_Panel& p = screen->panels[panel];
  // The row indexes both the definition's rows and row_controls, so it must stay below row_count
  // and PANEL_MAX_ROWS alike.
  if (!p.definition || row < 0 || row >= p.definition->row_count || row >= PANEL_MAX_ROWS) return nullptr;
  if (index < 0 || index >= p.definition->rows[row].count || !p.row_controls[row]) return nullptr;
  return p.row_controls[row][index];
}

template <class T>
T* tab_control_as(int panel, int row, int index) {
  // The cast gives null for a missing control and for one of another class, so callers need a
  // single null test.
  return dynamic_cast<T*>(tab_control(panel, row, index));
}

}  // namespace

TPageControl* tuning_page_control(int which) {
  // Each page control is the only one in its row, so which serves as the row.
  return which == 0 || which == 1 ? tab_control_as<TPageControl>(tuning_tab_state.frame_panel, which, 0) : nullptr;
}

TImage* tuning_picture() { return tab_control_as<TImage>(tuning_tab_state.picture_panel, 0, 0); }

TAdvStringGrid* tuning_parameter_grid() {
  return tab_control_as<TAdvStringGrid>(tuning_tab_state.capture_panel, 0, 0);
}

TNumLab* tuning_value_label(int i) { return tab_control_as<TNumLab>(tuning_tab_state.capture_panel, 1, i); }

TAdvGlowButton* tuning_button(int i) {
  return tab_control_as<TAdvGlowButton>(tuning_tab_state.capture_panel, 2, i);
}

// The pointer leads into the tab's state, to an array of one entry; callers pass 1 as its length.
int* tuning_camera_parameters(int camera) {
  if (camera == 0) return tuning_tab_state.camera_0_parameters;
  if (camera == 1) return tuning_tab_state.camera_1_parameters;
  return nullptr;
}
