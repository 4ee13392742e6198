/*
 * Holds the front page's control tables and answers lookups in them, with a screen index of -1
 * marking a line or robot column as absent, a state set before any page is built.
 */
#include "app/palletising/front_registry.h"

#include <cstring>

sLine_Column line_columns[MAX_PALL_LINES];
sRobot_Column robot_columns[MAX_ROBOTS];
sCamera_Column camera_columns[MAX_CAMERA_COLUMNS];
sFront_Screen front_screens[MAX_FRONT_SCREENS];
int front_screen_count = 0;
sFront_Page_Hooks front_page_hooks;

namespace {

// Before any page is built every column is absent.
const bool cleared = [] {
  clear_front_registry();
  return true;
}();

}  // namespace

void clear_front_registry() {
  (void)cleared;
  std::memset(static_cast<void*>(line_columns), 0, sizeof line_columns);
  std::memset(static_cast<void*>(robot_columns), 0, sizeof robot_columns);
  std::memset(static_cast<void*>(camera_columns), 0, sizeof camera_columns);
  std::memset(static_cast<void*>(front_screens), 0, sizeof front_screens);
  // The zero fill above is not enough here: 0 is a valid index into front_screens, so absence
  // needs -1.
  for (sLine_Column& c : line_columns) c.screen = -1;
  for (sRobot_Column& c : robot_columns) c.screen = -1;
  front_screen_count = 0;
}

sLine_Column* line_column(int line) {
  if (line < 0 || line >= MAX_PALL_LINES || line_columns[line].screen < 0) return nullptr;
  return &line_columns[line];
}

sFront_Screen* front_screen_of_page(int page) {
  // Only the first front_screen_count entries count; the zeroed ones behind them would wrongly
  // match page 0.
  for (int s = 0; s < front_screen_count; s++)
    if (front_screens[s].page == page) return &front_screens[s];
  return nullptr;
}

int get_robot_speed_controls(int robot, TTrackBar** bar, TLabel** label, TMeter** meter) {
  const bool shown = robot >= 0 && robot < MAX_ROBOTS && robot_columns[robot].screen >= 0;
  // Each output may be null, and is set to null when the robot has no column.
  if (bar) *bar = shown ? robot_columns[robot].speed_bar : nullptr;
  if (label) *label = shown ? robot_columns[robot].speed_label : nullptr;
  if (meter) *meter = shown ? robot_columns[robot].speed_meter : nullptr;
  return shown ? 0 : -1;
}
